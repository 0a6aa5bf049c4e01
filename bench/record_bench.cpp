// Sorting a batch's records: the comparison sort the report used first
// against the radix sort, on the records of real batches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "model/run_model.h"
#include "sampling/batch.h"
#include "sampling/record_buffer.h"
#include "support/sort_by_cost.h"

namespace {

std::vector<TrialRecord> batch_records(int stari, int starf) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = stari;
  settings.starf = starf;
  const RunModel model = build_run_model(settings);
  std::vector<TrialRecord> records(TRIALS);
  Tally tally;
  run_batch(model, BatchPlan{1, 2, choose_engine(model)}, records, tally);
  return records;
}

// Args: start and target star; each iteration sorts a fresh copy.
void BM_SortComparison(benchmark::State& state) {
  const std::vector<TrialRecord> batch =
      batch_records(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<TrialRecord> records(batch.size());
  for (auto _ : state) {
    std::copy(batch.begin(), batch.end(), records.begin());
    std::sort(records.begin(), records.end(),
              [](const TrialRecord& a, const TrialRecord& b) { return a.cost < b.cost; });
    benchmark::DoNotOptimize(records.data());
  }
}

void BM_SortRadix(benchmark::State& state) {
  const std::vector<TrialRecord> batch =
      batch_records(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RecordBuffer buffer(batch.size());
  for (auto _ : state) {
    std::copy(batch.begin(), batch.end(), buffer.records().begin());
    sort_by_cost(buffer.records(), buffer.scratch());
    benchmark::DoNotOptimize(buffer.records().data());
  }
}

BENCHMARK(BM_SortComparison)->Args({12, 13})->Args({12, 17})->Args({24, 25});
BENCHMARK(BM_SortRadix)->Args({12, 13})->Args({12, 17})->Args({24, 25});

}  // namespace
