// The literal loop as first written: rand() % 100 on one stream, one thread.
// The baseline every faster engine is measured against in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "model/run_tables.h"
#include "support/reference_trial.h"

namespace {

void BM_LiteralAttempts(benchmark::State& state) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = 12;
  settings.starf = 17;
  const RunTables tables = make_tables(settings);
  std::srand(1);
  auto draw = [] { return std::rand() % 100; };
  Tally tally;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_reference_trial(settings, tables, tally, draw));
  }
  const auto attempts = static_cast<double>(tally.total_attempts());
  state.counters["attempts"] = benchmark::Counter(attempts, benchmark::Counter::kIsRate);
  state.counters["ns_per_attempt"] =
      benchmark::Counter(attempts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LiteralAttempts);

}  // namespace
