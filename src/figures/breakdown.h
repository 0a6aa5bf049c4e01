// Where a trial's attempts, destructions and cost go, star by star, exact
// from the chain beside the simulated figures; and the chance of reaching
// the target without a destruction.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "model/run_model.h"
#include "sampling/tally.h"

struct BreakdownRow {
  int star = 0;
  double attempts = 0.0;  // per trial, simulated
  double attempts_exact = 0.0;
  double destructions = 0.0;  // per trial, simulated
  double destructions_exact = 0.0;
  double cost_share = 0.0;  // of the whole simulated attempt cost, 0..1
};

struct Breakdown {
  std::vector<BreakdownRow> rows;  // every star the chain expects attempts at, ascending
  double no_destruction_exact = 1.0;
  double no_destruction_simulated = 1.0;
};

// The share of trials that made no destruction. Requires velt non-empty.
double no_destruction_share(std::span<const TrialRecord> velt);

// From the model and the batch it ran. Requires velt non-empty.
Breakdown make_breakdown(const RunModel& model, const Tally& tally,
                         std::span<const TrialRecord> velt);
