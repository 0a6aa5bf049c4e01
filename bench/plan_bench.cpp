// A set's run against the single runs of its items, timed alternately in
// the same loop so that both see the same machine; the counter "ratio" is
// the set's time over the singles' together (the aim: at most 1.10).
//
//   build/bench/enhsim_bench --benchmark_filter=BM_PlanOverSingles
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "run/plan_run.h"
#include "run/run.h"
#include "support/plan_items.h"

namespace {

// Arg 0: four pieces from 17 to 22 and a weapon from 12 to 21, all on the
// direct engine; arg 1: the same with a deep item that the path sampler runs.
std::vector<PlanItem> set_for(int which) {
  std::vector<PlanItem> items = {plan_item(150, 17, 22, 2.5, 0), plan_item(150, 17, 22, 2.5, 0),
                                 plan_item(150, 17, 22, 2.5, 0), plan_item(150, 17, 22, 2.5, 0),
                                 plan_item(160, 12, 21, 10.0, 1)};
  if (which == 1) items.push_back(plan_item(150, 22, 24, 1.0, 0));
  return items;
}

void BM_PlanOverSingles(benchmark::State& state) {
  PlanRequest plan;
  plan.items = set_for(static_cast<int>(state.range(0)));
  plan.seed = 1;
  plan.threads = 1;  // the ratio is of work done
  using Clock = std::chrono::steady_clock;
  Clock::duration set_time{};
  Clock::duration singles_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(run_item_plan(plan));
    const auto middle = Clock::now();
    for (std::size_t k = 0; k < plan.items.size(); ++k) {
      RunRequest single;
      single.settings = plan.items[k].settings;
      single.seed = plan_item_seed(plan.seed, k);
      single.threads = 1;
      benchmark::DoNotOptimize(run_simulation(single));
    }
    set_time += middle - start;
    singles_time += Clock::now() - middle;
  }
  state.counters["ratio"] = std::chrono::duration<double>(set_time).count() /
                            std::chrono::duration<double>(singles_time).count();
}
BENCHMARK(BM_PlanOverSingles)
    ->ArgName("deep")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
