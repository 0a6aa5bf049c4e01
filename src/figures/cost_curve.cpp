#include "figures/cost_curve.h"

#include <algorithm>
#include <cassert>

CostCurve cost_curve(int event, std::span<const TrialRecord> velt, std::size_t max_points) {
  assert(!velt.empty() && max_points >= 2);
  CostCurve curve;
  curve.event = event;
  const std::size_t n = velt.size();
  const std::size_t points = std::min(n, max_points);
  for (std::size_t k = 0; k < points; ++k) {
    // Evenly spaced ranks from the cheapest to the costliest trial.
    const std::size_t i = points == 1 ? n - 1 : k * (n - 1) / (points - 1);
    curve.costs.push_back(velt[i].cost);
    curve.shares.push_back(static_cast<double>(i + 1) / static_cast<double>(n));
  }
  return curve;
}
