// Whole runs through the one library call the console and the page make:
// the batch, the sort and the figures asked for.
#include <benchmark/benchmark.h>

#include "run/run.h"

namespace {

// Args: target star, whether every figure is asked for (the comparison too),
// whether the ladder is (a batch per star on the way).
void BM_RunSimulation(benchmark::State& state) {
  RunRequest request;
  request.settings.level = 150;
  request.settings.stari = 12;
  request.settings.starf = static_cast<int>(state.range(0));
  request.settings.nojak = 2.5;
  request.seed = 1;
  request.threads = 1;
  if (state.range(1) != 0) {
    request.figures = {.exact = true,
                       .histogram = true,
                       .budget = 10.0,
                       .spares = {},
                       .breakdown = true,
                       .compare = true,
                       .chart = true};
  }
  request.figures.ladder = state.range(2) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(run_simulation(request));
}
BENCHMARK(BM_RunSimulation)
    ->ArgNames({"target", "every_figure", "ladder"})
    ->Args({17, 0, 0})
    ->Args({17, 1, 0})
    ->Args({25, 0, 0})
    ->Args({25, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
