// What a run and a set's run share around their batches: the observer told
// of each batch and of the whole run, and the failures a batch can meet.
#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "figures/budget.h"
#include "run/run.h"
#include "run/run_errors.h"
#include "sampling/batch.h"

// Runs batch(plan), one batch of trials expected to take seconds, telling
// the observer (which may be null) while it goes.
template <class Batch>
void observe_batch(BatchPlan plan, std::size_t trials, double seconds, RunObserver* observer,
                   Batch batch) {
  std::atomic<std::size_t> trials_done{0};
  plan.trials_done = &trials_done;
  if (!observer) {
    batch(plan);
    return;
  }
  observer->batch_started(trials_done, trials, seconds);
  struct EndOfBatch {
    RunObserver* observer;
    ~EndOfBatch() { observer->batch_ended(); }
  } end{observer};
  batch(plan);
}

// Runs run() between the observer's run_started(seconds) and run_ended(),
// turning a lack of memory for trials records or of threads into the
// failure and its message. Returns kNone when run() returned.
template <class Run>
RunFailure observe_run(RunObserver* observer, double seconds, std::size_t trials, unsigned threads,
                       std::string& message, Run run) {
  if (observer) observer->run_started(seconds);
  struct EndOfRun {
    RunObserver* observer;
    ~EndOfRun() {
      if (observer) observer->run_ended();
    }
  } end{observer};
  try {
    run();
  } catch (const std::bad_alloc&) {
    message = out_of_memory_message(trials);
    return RunFailure::kOutOfMemory;
  } catch (const std::system_error&) {
    message = out_of_threads_message(threads);
    return RunFailure::kOutOfThreads;
  }
  return RunFailure::kNone;
}

// sorted_budget_totals of records, or none when memory runs short for the
// copy: the run's figures do not need it, so the lack costs only the
// questions asked after the run.
inline std::vector<double> kept_totals(std::span<const TrialRecord> records, double nojak) {
  try {
    return sorted_budget_totals(records, nojak);
  } catch (const std::bad_alloc&) {
    return {};
  }
}
