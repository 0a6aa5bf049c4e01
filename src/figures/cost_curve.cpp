/*
 * Turns records sorted by one cost into chart points and answers share queries beyond the body
 * from the kept tail. curve_of samples evenly spaced ranks, sets body_end to the first sampled
 * point whose share reaches 0.99, then copies every cost strictly above it. cost_curve and
 * total_cost_curve differ only in the cost they pass. share_above and share_at_or_below count tail
 * entries above a cost, so they hold only from body_end up.
 */
#include "figures/cost_curve.h"

#include <algorithm>
#include <cassert>

#include "figures/report.h"

namespace {

constexpr double kBodyShare = 0.99;

template <class Cost>
CostCurve curve_of(int event, std::span<const TrialRecord> velt, std::size_t max_points,
                   Cost cost) {
  assert(!velt.empty() && max_points >= 2);
  CostCurve curve;
  curve.event = event;
  const std::size_t n = velt.size();
  const std::size_t points = std::min(n, max_points);
  for (std::size_t k = 0; k < points; ++k) {
    // Evenly spaced ranks from the cheapest to the costliest trial.
    const std::size_t i = points == 1 ? n - 1 : k * (n - 1) / (points - 1);
    curve.costs.push_back(cost(velt[i]));
    // Rank i has i + 1 trials at or below its cost, ties aside.
    curve.shares.push_back(static_cast<double>(i + 1) / static_cast<double>(n));
  }
  // The chart's axis reaches past body_end, so only the trials above it
  // need keeping to give the share at its edge exactly; they are at most
  // 1% of the batch.
  const auto body = std::lower_bound(curve.shares.begin(), curve.shares.end(), kBodyShare);
  curve.body_end = curve.costs[static_cast<std::size_t>(body - curve.shares.begin())];
  curve.trials = n;
  // The binary search needs velt sorted by this same cost; trials equal to body_end fall outside
  // the tail.
  const auto first_above = std::upper_bound(
      velt.begin(), velt.end(), curve.body_end,
      [&cost](double value, const TrialRecord& record) { return value < cost(record); });
  for (auto it = first_above; it != velt.end(); ++it) curve.tail.push_back(cost(*it));
  return curve;
}

}  // namespace

CostCurve cost_curve(int event, std::span<const TrialRecord> velt, std::size_t max_points) {
  return curve_of(event, velt, max_points, [](const TrialRecord& r) { return r.cost; });
}

CostCurve total_cost_curve(int event, std::span<const TrialRecord> velt, double replacement,
                           std::size_t max_points) {
  return curve_of(event, velt, max_points,
                  [replacement](const TrialRecord& r) { return total_cost(r, replacement); });
}

namespace {

std::size_t trials_above(const CostCurve& curve, double cost) {
  assert(cost >= curve.body_end && curve.trials > 0);
  // Every trial above a cost at or past body_end is in the tail, so counting tail entries greater
  // than cost gives the exact number.
  return static_cast<std::size_t>(curve.tail.end() -
                                  std::upper_bound(curve.tail.begin(), curve.tail.end(), cost));
}

}  // namespace

double share_above(const CostCurve& curve, double cost) {
  return static_cast<double>(trials_above(curve, cost)) / static_cast<double>(curve.trials);
}

double share_at_or_below(const CostCurve& curve, double cost) {
  // The complement of share_above over the same trials.
  return static_cast<double>(curve.trials - trials_above(curve, cost)) /
         static_cast<double>(curve.trials);
}
