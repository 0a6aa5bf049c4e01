#include "figures/breakdown.h"

#include <cassert>

double no_destruction_share(std::span<const TrialRecord> velt) {
  assert(!velt.empty());
  std::size_t clean = 0;
  for (const TrialRecord& record : velt) clean += record.brk == 0;
  return static_cast<double>(clean) / static_cast<double>(velt.size());
}

Breakdown make_breakdown(const RunModel& model, const Tally& tally,
                         std::span<const TrialRecord> velt) {
  const auto n = static_cast<double>(velt.size());
  Breakdown breakdown;
  // Trials spend below the start too: drops, and the climb back from the
  // restart star after every destruction. A row for every star the chain
  // expects attempts at, so that the shares are of the whole attempt cost.
  double spent = 0.0;
  for (int s = 0; s < STAR_SLOTS; ++s) {
    spent += static_cast<double>(tally.attempts[s]) * model.tables.price[s];
  }
  for (int s = 0; s < STAR_SLOTS; ++s) {
    if (!(model.exact.attempts[s] > 0.0)) continue;
    BreakdownRow row;
    row.star = s;
    row.attempts = static_cast<double>(tally.attempts[s]) / n;
    row.attempts_exact = model.exact.attempts[s];
    row.destructions = static_cast<double>(tally.destructions[s]) / n;
    row.destructions_exact = model.exact.destructions[s];
    // Nothing spent (every price zero) leaves every share at zero.
    if (spent > 0.0)
      row.cost_share = static_cast<double>(tally.attempts[s]) * model.tables.price[s] / spent;
    breakdown.rows.push_back(row);
  }
  breakdown.no_destruction_exact = exact_no_destruction(model);
  breakdown.no_destruction_simulated = no_destruction_share(velt);
  return breakdown;
}
