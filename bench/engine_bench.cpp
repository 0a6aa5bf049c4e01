// Per-attempt speed of the engines against the literal baseline, measured in
// the same run (see literal_bench.cpp), and the exact solve.
#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "model/run_model.h"
#include "sampling/batch.h"
#include "sampling/direct_engine.h"
#include "sampling/path_sampler.h"

namespace {

RunSettings settings_to(int starf) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = 12;
  settings.starf = starf;
  return settings;
}

// The time per trial of batches of trials (TRIALS unless given), one batch an iteration.
void count_time_per_trial(benchmark::State& state, std::size_t trials = TRIALS) {
  state.counters["per_trial"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(trials),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DirectAttempts(benchmark::State& state) {
  const RunModel model = build_run_model(settings_to(17));
  const DirectEngine engine(model.transitions, model.tables, model.settings.stari,
                            model.settings.starf);
  std::vector<TrialRecord> velt(1000);
  Rng rng(1);
  Tally tally;
  for (auto _ : state) {
    engine.run(rng, velt, tally);
    benchmark::DoNotOptimize(velt.data());
  }
  state.counters["ns_per_attempt"] =
      benchmark::Counter(static_cast<double>(tally.total_attempts()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectAttempts);

// The whole model of a run: tables, transitions, the chain eliminated once
// and its exact figures.
void BM_ExactSolve(benchmark::State& state) {
  const RunSettings settings = settings_to(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(build_run_model(settings));
}
BENCHMARK(BM_ExactSolve)->Arg(17)->Arg(25)->Unit(benchmark::kMicrosecond);

// The path sampler alone on one thread, 10,000 trials from star 12 (or 24)
// an iteration, its lanes compiled for the baseline instruction set (unit 0)
// or for AVX2 (1, skipped where the processor lacks it). Args: start, target,
// unit.
void BM_PathSampler(benchmark::State& state) {
  RunSettings settings = settings_to(static_cast<int>(state.range(1)));
  settings.stari = static_cast<int>(state.range(0));
  const RunModel model = build_run_model(settings);
  const auto unit =
      state.range(2) == 0 ? PathSampler::VectorUnit::kBaseline : PathSampler::VectorUnit::kAvx2;
  if (!PathSampler::supports(unit)) {
    state.SkipWithError("no AVX2 here");
    return;
  }
  PathSampler sampler(model.chain->built, model.tables);
  sampler.use(unit);
  constexpr std::size_t kTrials = 10000;
  std::vector<TrialRecord> velt(kTrials);
  Rng rng(1);
  for (auto _ : state) {
    Tally tally;
    sampler.run(rng, velt, tally);
    benchmark::DoNotOptimize(tally);
  }
  count_time_per_trial(state, kTrials);
}
BENCHMARK(BM_PathSampler)
    ->ArgNames({"start", "target", "unit"})
    ->Args({12, 23, 0})
    ->Args({12, 23, 1})
    ->Args({24, 25, 0})
    ->Args({24, 25, 1})
    ->Unit(benchmark::kMillisecond);

// A whole 100,000-trial batch at level 150 from star 12, on one thread and
// on two. Args: target star, engine (0 direct, 1 path sampler), threads.
void BM_Batch(benchmark::State& state) {
  const RunModel model = build_run_model(settings_to(static_cast<int>(state.range(0))));
  const BatchPlan plan{1, static_cast<unsigned>(state.range(2)),
                       state.range(1) == 0 ? EngineKind::kDirect : EngineKind::kPathSampler};
  std::vector<TrialRecord> velt(TRIALS);
  for (auto _ : state) {
    Tally tally;
    run_batch(model, plan, velt, tally);
    benchmark::DoNotOptimize(tally);
  }
  count_time_per_trial(state);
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

// The direct batch that records the ladder's passages, against BM_Batch's
// plain direct batch to the same target. Args: target star.
void BM_BatchWithPassages(benchmark::State& state) {
  const RunModel model = build_run_model(settings_to(static_cast<int>(state.range(0))));
  const BatchPlan plan{1, 1, EngineKind::kDirect};
  const auto stars = static_cast<std::size_t>(model.settings.starf - model.settings.stari - 1);
  std::vector<TrialRecord> velt(TRIALS);
  std::vector<TrialRecord> records(stars * TRIALS);
  std::vector<std::span<TrialRecord>> passages;
  for (std::size_t k = 0; k < stars; ++k) {
    passages.push_back(std::span(records).subspan(k * TRIALS, TRIALS));
  }
  for (auto _ : state) {
    Tally tally;
    run_batch_with_passages(model, plan, velt, passages, tally);
    benchmark::DoNotOptimize(tally);
  }
  count_time_per_trial(state);
}
BENCHMARK(BM_BatchWithPassages)
    ->ArgNames({"target"})
    ->Arg(17)
    ->Arg(22)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Events 0 and 1 in one batch of two price columns, against BM_Batch's one
// column (a comparison runs both). Args: target star, engine, threads.
void BM_BatchTwoPrices(benchmark::State& state) {
  RunSettings settings = settings_to(static_cast<int>(state.range(0)));
  const RunModel model = build_run_model(settings);
  settings.event = 1;
  const RunModel other = build_run_model(settings);
  const BatchPlan plan{1, static_cast<unsigned>(state.range(2)),
                       state.range(1) == 0 ? EngineKind::kDirect : EngineKind::kPathSampler};
  std::vector<TrialRecord> velt(TRIALS), other_velt(TRIALS);
  for (auto _ : state) {
    Tally tally;
    run_batch(model, other, plan, velt, other_velt, tally);
    benchmark::DoNotOptimize(tally);
  }
  count_time_per_trial(state);
}
BENCHMARK(BM_BatchTwoPrices)
    ->ArgNames({"target", "engine", "threads"})
    ->Args({17, 0, 1})
    ->Args({22, 0, 1})
    ->Args({25, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
