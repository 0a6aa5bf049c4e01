// Whole batches of 100,000 trials on one thread, level 150, event 0, start 12:
// the path sampler at targets 17 to 25, against the attempt-by-attempt loop on
// the same generator at 17, where the loop is still practical.
#include <benchmark/benchmark.h>

#include <vector>

#include "enhance_tables.h"
#include "path_sampler.h"
#include "trial_engine.h"

namespace {

// Every benchmark in this file shares level 150 and start star 12; only the target star comes from
// the benchmark argument.
RunSettings settings_for(int starf) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = 12;
  settings.starf = starf;
  return settings;
}

// Counts trials as TRIALS per iteration, so "per_trial" is the inverse rate, the time per trial;
// counters is never reset between iterations, so attempts_per_trial averages over every trial of
// every iteration.
void report(benchmark::State& state, const Counters& counters) {
  const auto trials = static_cast<double>(state.iterations()) * TRIALS;
  state.counters["trials"] = benchmark::Counter(trials, benchmark::Counter::kIsRate);
  state.counters["per_trial"] =
      benchmark::Counter(trials, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["attempts_per_trial"] = static_cast<double>(counters.attempts) / trials;
}

void BM_PathSamplerBatch(benchmark::State& state) {
  const RunSettings settings = settings_for(static_cast<int>(state.range(0)));
  const Tables tables = make_tables(settings);
  // The transitions are derived from the tables, stc and event once, outside the timed loop, so
  // only the sampler's runs are measured.
  PathSampler sampler(derive_transitions(tables, settings.stc, settings.event), tables,
                      settings.stari, settings.starf);
  std::vector<double> velt(TRIALS);
  // Seeded once and carried across iterations, so each batch continues the stream instead of
  // repeating the first batch.
  Rng rng(1);
  Counters counters;
  for (auto _ : state) {
    sampler.run(rng, velt, counters);
    benchmark::DoNotOptimize(velt.data());
  }
  report(state, counters);
}
BENCHMARK(BM_PathSamplerBatch)
    ->Arg(17)
    ->Arg(22)
    ->Arg(23)
    ->Arg(24)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond);

void BM_AttemptLoopBatch(benchmark::State& state) {
  const RunSettings settings = settings_for(static_cast<int>(state.range(0)));
  const Tables tables = make_tables(settings);
  std::vector<double> velt(TRIALS);
  Rng rng(1);
  Counters counters;
  for (auto _ : state) {
    // The attempt-by-attempt loop takes the settings and tables directly, with no derived
    // transitions.
    run_batch(settings, tables, rng, velt, counters);
    benchmark::DoNotOptimize(velt.data());
  }
  report(state, counters);
}
BENCHMARK(BM_AttemptLoopBatch)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace
