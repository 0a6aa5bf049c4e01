// One run as a library call: from the settings and the figures asked for to
// every figure, with no input or output. The console and the page are faces
// over it; they parse, call run_simulation once and write what it returns.
//
// The domain's short names, as the public API uses them: stari and starf are
// the start and final (target) stars, velt the trial costs of a batch (its
// TrialRecords, sorted by cost once the batch ends, then by total cost for
// the figures of the total cost), brk a count of destructions, nojak the
// value of one replacement item in 억.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "figures/breakdown.h"
#include "figures/budget.h"
#include "figures/compare.h"
#include "figures/cost_curve.h"
#include "figures/histogram.h"
#include "figures/ladder.h"
#include "figures/report.h"
#include "figures/spares.h"
#include "model/settings.h"

// The figures beyond the report that a run computes.
struct FigureRequest {
  bool exact = false;
  bool histogram = false;
  std::optional<double> budget;        // in 억
  std::optional<std::int64_t> spares;  // spare items, >= 0
  bool breakdown = false;              // with the distribution of the destructions
  bool compare = false;
  bool chart = false;
  bool ladder = false;   // a row for every star from start + 1 to the target
  bool summary = false;  // the total cost's positions and the no-destruction share
};

struct RunRequest {
  RunSettings settings;  // in their domains, with discounts the event can take
  std::size_t trials = TRIALS;
  std::uint64_t seed = 0;
  unsigned threads = 1;
  FigureRequest figures;
  // Keep the trials' total costs (RunResult::budget_totals), so that any
  // budget can be asked of them after the run (budget_share_of_totals).
  bool keep_totals = false;
};

// The total cost (replacements included) in brief, for the page's first view.
struct TotalSummary {
  std::array<double, kReportPercentiles.size()> positions{};  // of the total cost
  double no_destruction = 0.0;                                // share of the trials, simulated
};

// Every figure asked for. Amounts in currency units.
struct RunResult {
  RunSettings settings;
  std::size_t trials = 0;
  std::uint64_t seed = 0;
  ReportFigures report;
  std::optional<ExactBlock> exact;
  std::optional<PositionIntervals> position_intervals;  // with exact
  std::optional<Histogram> histogram;
  std::optional<BudgetFigure> budget;
  std::optional<SparesFigure> spares;
  std::optional<Breakdown> breakdown;
  std::vector<DestructionCountRow> destruction_counts;  // with the breakdown
  std::vector<CompareRow> compare;                      // one row per event; empty unless asked for
  std::optional<CostCurves> chart;                      // the chart's curves, when asked for
  std::vector<LadderRow> ladder;                        // empty unless asked for
  std::optional<TotalSummary> totals;                   // with summary
  // With keep_totals: every trial's total cost in 억, ascending
  // (sorted_budget_totals); empty when memory ran short for the copy.
  std::vector<double> budget_totals;
};

enum class RunFailure {
  kNone,
  kTooManyAttempts,  // the batch's counts would overflow: fewer trials needed
  kOutOfMemory,
  kOutOfThreads,
  kBadPlan,  // the run's plan broke one of its rules (a fault of the program): nothing ran
};

struct RunOutcome {
  RunFailure failure = RunFailure::kNone;
  std::string message;  // Korean, when failure is not kNone
  RunResult result;     // complete only without a failure
};

// Told of the run and of every batch it makes (the comparison makes one per
// event, or one for two events whose trials are the same). Calls come from
// the thread that called run_simulation.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Once before the first batch: the expected seconds of all the run's
  // batches together, each as batch_started will give it.
  virtual void run_started(double /*expected_seconds*/) {}
  // Once after the last batch, also when the run fails; not called when it
  // fails before run_started.
  virtual void run_ended() {}
  // trials_done counts up to trials while the batch runs, from its threads;
  // it stays valid until batch_ended.
  virtual void batch_started(const std::atomic<std::size_t>& trials_done, std::size_t trials,
                             double expected_seconds) = 0;
  virtual void batch_ended() = 0;
  // Before the records of a batch are sorted, a step of its own that takes
  // a while for many trials.
  virtual void sorting_started() {}
};

// Runs the batch and every figure of the request, as its plan
// (run/run_plan.h) says. Requires trials > 0 and threads > 0.
RunOutcome run_simulation(const RunRequest& request, RunObserver* observer = nullptr);
