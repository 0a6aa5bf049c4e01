// Per-attempt speed of the engines against the literal baseline, measured in
// the same run (see literal_bench.cpp), and the exact solve.
#include <benchmark/benchmark.h>

#include <vector>

#include "sampling/batch.h"
#include "sampling/direct_engine.h"
#include "model/run_tables.h"
#include "model/markov_chain.h"

namespace {

RunSettings settings_to(int starf) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = 12;
  settings.starf = starf;
  return settings;
}

void BM_DirectAttempts(benchmark::State& state) {
  const RunSettings settings = settings_to(17);
  const Tables tables = make_tables(settings);
  const DirectEngine engine(derive_transitions(tables, settings.stc, settings.event), tables,
                            settings.stari, settings.starf);
  std::vector<double> velt(1000);
  Rng rng(1);
  Counters counters;
  for (auto _ : state) {
    engine.run(rng, velt, counters);
    benchmark::DoNotOptimize(velt.data());
  }
  state.counters["ns_per_attempt"] =
      benchmark::Counter(static_cast<double>(counters.attempts),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectAttempts);

void BM_ExactSolve(benchmark::State& state) {
  const RunSettings settings = settings_to(static_cast<int>(state.range(0)));
  const Tables tables = make_tables(settings);
  for (auto _ : state) {
    const TransitionTable table = derive_transitions(tables, settings.stc, settings.event);
    benchmark::DoNotOptimize(solve_exact(table, tables, settings.stari, settings.starf));
  }
}
BENCHMARK(BM_ExactSolve)->Arg(17)->Arg(25)->Unit(benchmark::kMicrosecond);

// A whole 100,000-trial batch at level 150 from star 12, on one thread and
// on two. Args: target star, engine (0 direct, 1 path sampler), threads.
void BM_Batch(benchmark::State& state) {
  const RunSettings settings = settings_to(static_cast<int>(state.range(0)));
  const Tables tables = make_tables(settings);
  const TransitionTable table = derive_transitions(tables, settings.stc, settings.event);
  const BatchPlan plan{1, static_cast<unsigned>(state.range(2)),
                       state.range(1) == 0 ? EngineKind::kDirect : EngineKind::kPathSampler};
  std::vector<double> velt(TRIALS);
  for (auto _ : state) {
    Counters counters;
    run_batch(settings, tables, table, plan, velt, counters);
    benchmark::DoNotOptimize(counters);
  }
  state.counters["per_trial"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * TRIALS,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The direct engine is left out at 24 and 25, where one batch makes 2.7e10
// and 1.3e12 attempts (about 50 s and 40 min at its speed).
BENCHMARK(BM_Batch)
    ->ArgNames({"target", "engine", "threads"})
    ->Args({17, 0, 1})
    ->Args({17, 1, 1})
    ->Args({22, 0, 1})
    ->Args({22, 1, 1})
    ->Args({23, 0, 1})
    ->Args({23, 1, 1})
    ->Args({24, 1, 1})
    ->Args({25, 1, 1})
    ->Args({22, 0, 2})
    ->Args({25, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
