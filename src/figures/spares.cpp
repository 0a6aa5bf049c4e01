/*
 * Gives the exact law of a trial's destruction count, built from two no-destruction chances of the
 * model, beside shares counted over the trial records. It yields the chance that a number of
 * spares suffices, and a table of counts that ends in a catch-all row.
 */
#include "figures/spares.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "figures/budget.h"

double DestructionLaw::at_least(std::int64_t k) const {
  assert(k >= 0);
  if (k == 0) return 1.0;
  // With h = 0.8 and r = 0.6, P(D >= 1) = 0.2 and P(D >= 2) = 0.2 * 0.4 = 0.08.
  return (1.0 - clean_start) * std::pow(1.0 - clean_restart, static_cast<double>(k - 1));
}

double DestructionLaw::exactly(std::int64_t k) const {
  assert(k >= 0);
  if (k == 0) return clean_start;
  return at_least(k) * clean_restart;
}

DestructionLaw destruction_law(const RunModel& model) {
  DestructionLaw law;
  law.clean_start = exact_no_destruction(model);
  // Without a destruction possible the restart is never reached.
  if (law.clean_start < 1.0) law.clean_restart = exact_no_destruction_from(model, kRestartStar);
  return law;
}

SparesFigure spares_figure(const DestructionLaw& law, std::span<const TrialRecord> velt,
                           std::int64_t count) {
  assert(!velt.empty() && count >= 0);
  std::size_t enough = 0;
  for (const TrialRecord& record : velt) enough += record.brk <= count;
  const ShareEstimate estimate = share_estimate(enough, velt.size());
  SparesFigure figure;
  figure.count = count;
  // P(D <= count) as the complement of P(D >= count + 1); count 0 gives clean_start.
  figure.exact = 1.0 - law.at_least(count + 1);
  figure.simulated = estimate.share;
  figure.standard_error = estimate.standard_error;
  figure.interval95 = estimate.interval95;
  return figure;
}

std::vector<DestructionCountRow> destruction_counts(const DestructionLaw& law,
                                                    std::span<const TrialRecord> velt) {
  assert(!velt.empty());
  std::int64_t rows = 1;
  double cumulative = law.exactly(0);
  while (cumulative < 0.99 && rows < kMaxDestructionRows) cumulative += law.exactly(rows++);
  std::vector<std::size_t> counts(static_cast<std::size_t>(rows) + 1, 0);
  for (const TrialRecord& record : velt) {
    // A trial with rows or more destructions lands in the last bucket, counts[rows].
    ++counts[static_cast<std::size_t>(std::min<std::int64_t>(record.brk, rows))];
  }
  const auto n = static_cast<double>(velt.size());
  std::vector<DestructionCountRow> out;
  for (std::int64_t k = 0; k < rows; ++k) {
    out.push_back(
        {k, law.exactly(k), static_cast<double>(counts[static_cast<std::size_t>(k)]) / n});
  }
  out.push_back({std::nullopt, law.at_least(rows), static_cast<double>(counts.back()) / n});
  return out;
}
