#include "figures/cost_curve.h"

#include <algorithm>
#include <cassert>

#include "figures/report.h"

namespace {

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
    curve.shares.push_back(static_cast<double>(i + 1) / static_cast<double>(n));
  }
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
