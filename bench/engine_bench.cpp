// Per-attempt speed of the engines against the literal baseline, measured in
// the same run (see literal_bench.cpp), and the exact solve.
#include <benchmark/benchmark.h>

#include <vector>

#include "direct_engine.h"
#include "enhance_tables.h"
#include "markov_chain.h"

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
  state.counters["ns_per_attempt"] = benchmark::Counter(
      static_cast<double>(counters.attempts),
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

}  // namespace
