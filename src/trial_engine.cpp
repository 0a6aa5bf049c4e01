/*
 * Runs one batch: each slot of velt gets the cost of one trial, drawn from rng.
 */
#include "trial_engine.h"

void run_batch(const RunSettings& settings, const Tables& tables, Rng& rng, std::span<double> velt,
               Counters& counters) {
  auto draw = [&rng] { return rng.percent(); };
  for (double& cost : velt) cost = run_trial(settings, tables, counters, draw);
}
