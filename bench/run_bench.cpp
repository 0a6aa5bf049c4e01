// Whole runs through the one library call the console and the page make:
// the batch, the sort and the figures asked for.
#include <benchmark/benchmark.h>

#include "run/run.h"

namespace {

// Args: start and target stars, the figures asked for (0: the report alone,
// 1: the comparison alone, 2: every figure, the comparison too), whether the
// ladder is. One thread, so the ratios of the cases are of work done.
void BM_RunSimulation(benchmark::State& state) {
  RunRequest request;
  request.settings.level = 150;
  request.settings.stari = static_cast<int>(state.range(0));
  request.settings.starf = static_cast<int>(state.range(1));
  request.settings.nojak = 2.5;
  request.seed = 1;
  request.threads = 1;
  if (state.range(2) == 1) request.figures.compare = true;
  if (state.range(2) == 2) {
    request.figures = {.exact = true,
                       .histogram = true,
                       .budget = 10.0,
                       .spares = {},
                       .breakdown = true,
                       .compare = true,
                       .chart = true};
  }
  request.figures.ladder = state.range(3) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(run_simulation(request));
}
BENCHMARK(BM_RunSimulation)
    ->ArgNames({"start", "target", "figures", "ladder"})
    ->Args({12, 17, 0, 0})
    ->Args({12, 17, 1, 0})
    ->Args({12, 17, 2, 0})
    ->Args({24, 25, 0, 0})
    ->Args({24, 25, 1, 0})
    ->Args({12, 25, 0, 0})
    ->Args({12, 25, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
