#include "figures/budget.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "figures/report.h"
#include "model/settings.h"

std::array<double, 2> wilson_interval95(std::size_t count, std::size_t n) {
  assert(n > 0 && count <= n);
  constexpr double z = 1.959963984540054;  // the normal's 97.5% point
  const auto trials = static_cast<double>(n);
  const double p = static_cast<double>(count) / trials;
  const double z2n = z * z / trials;
  const double centre = (p + z2n / 2) / (1 + z2n);
  const double half = z / (1 + z2n) * std::sqrt(p * (1 - p) / trials + z2n / (4 * trials));
  // At 0 and 1 the bound on that side is exact; rounding must not move it.
  return {count == 0 ? 0.0 : std::max(0.0, centre - half),
          count == n ? 1.0 : std::min(1.0, centre + half)};
}

ShareEstimate share_estimate(std::size_t count, std::size_t n) {
  assert(n > 0 && count <= n);
  const auto trials = static_cast<double>(n);
  ShareEstimate estimate;
  estimate.share = static_cast<double>(count) / trials;
  estimate.standard_error = std::sqrt(estimate.share * (1.0 - estimate.share) / trials);
  estimate.interval95 = wilson_interval95(count, n);
  return estimate;
}

namespace {

// Compared in 억, as the report prints costs, so that a budget equal to a
// printed position covers the trial at that position.
double total_eok(const TrialRecord& record, double replacement) {
  return total_cost(record, replacement) / kEok;
}

BudgetFigure figure_of(double budget, std::size_t covered, std::size_t trials) {
  const ShareEstimate estimate = share_estimate(covered, trials);
  BudgetFigure figure;
  figure.amount = budget;
  figure.share = estimate.share;
  figure.standard_error = estimate.standard_error;
  figure.interval95 = estimate.interval95;
  return figure;
}

}  // namespace

BudgetFigure budget_share(std::span<const TrialRecord> velt, double nojak, double budget) {
  assert(!velt.empty() && nojak >= 0.0 && budget >= 0.0);
  const double replacement = nojak * kEok;
  std::size_t covered = 0;
  for (const TrialRecord& record : velt) covered += total_eok(record, replacement) <= budget;
  return figure_of(budget, covered, velt.size());
}

std::vector<double> sorted_budget_totals(std::span<const TrialRecord> velt, double nojak) {
  assert(nojak >= 0.0);
  const double replacement = nojak * kEok;
  std::vector<double> totals;
  totals.reserve(velt.size());
  for (const TrialRecord& record : velt) totals.push_back(total_eok(record, replacement));
  // Records sorted by total cost give these in order already: dividing by
  // kEok keeps the order.
  if (!std::is_sorted(totals.begin(), totals.end())) std::sort(totals.begin(), totals.end());
  return totals;
}

BudgetFigure budget_share_of_totals(std::span<const double> sorted_totals, double budget) {
  assert(!sorted_totals.empty() && budget >= 0.0);
  const auto covered = std::upper_bound(sorted_totals.begin(), sorted_totals.end(), budget);
  return figure_of(budget, static_cast<std::size_t>(covered - sorted_totals.begin()),
                   sorted_totals.size());
}
