// The way to the target, star by star: what first reaching each star from
// the start costs. A trial pays, up to the moment it first stands at t, what
// a run with target t pays, so each row is such a run.
#pragma once

#include <optional>
#include <span>

#include "model/run_model.h"
#include "sampling/tally.h"

struct LadderRow {
  int star = 0;                       // t, the star first reached
  double mean = 0.0;                  // total cost with replacements, simulated; currency units
  double mean_exact = 0.0;            // the same from the chain
  double destructions = 0.0;          // per trial up to t, simulated
  double median = 0.0;                // of the total cost, simulated
  double p90 = 0.0;                   // 90% position of the total cost, simulated
  double no_destruction_exact = 0.0;  // the chance of reaching t without a destruction
};

// The row of a run whose target is the star (model.settings.starf), from the
// records of its trials sorted by total cost (sort_totals): a batch of its
// own, or what the trials of a run further had paid on first reaching the
// star. mean, when given, is the simulated mean the run has already (the
// report's, for the main batch); else the row sums velt. Requires velt
// non-empty.
LadderRow ladder_row(const RunModel& model, std::span<const TrialRecord> velt,
                     std::optional<double> mean = std::nullopt);
