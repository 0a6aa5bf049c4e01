// Points of the cumulative distribution of trial costs, for the chart: the
// asked event's attempt cost and, when replacements count, its total cost;
// with a comparison, every other event's.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "sampling/tally.h"

// One event's curve, cheapest first: points at evenly spaced ranks, and
// past the body of the distribution every trial, so that the share at any
// cost from body_end up is that of the records.
struct CostCurve {
  int event = 0;
  std::vector<double> costs;   // currency units, ascending
  std::vector<double> shares;  // share of trials at or below the cost, ascending
  // The cost of the first point at or above 99% of the trials.
  double body_end = 0.0;
  std::vector<double> tail;  // the costs above body_end, ascending
  std::size_t trials = 0;
};

// The share of the curve's trials costlier than cost, and the share at or
// below it: counts of its records over its trials. Requires cost >= body_end.
double share_above(const CostCurve& curve, double cost);
double share_at_or_below(const CostCurve& curve, double cost);

struct CostCurves {
  CostCurve main;  // the asked event's attempt cost
  // The asked event's total cost, replacements included; only when the
  // replacement value is not 0, where it differs from the attempt cost.
  std::optional<CostCurve> main_total;
  // Further events, with a comparison: their total cost when main_total is
  // there, their attempt cost otherwise.
  std::vector<CostCurve> others;
};

// At most max_points points of the distribution of sorted costs, always
// including the cheapest and the costliest trial. Requires velt non-empty
// and sorted by cost.
CostCurve cost_curve(int event, std::span<const TrialRecord> velt, std::size_t max_points = 400);

// The same for the total cost, each destruction at replacement (currency
// units). Requires velt non-empty and sorted by total cost (sort_totals).
CostCurve total_cost_curve(int event, std::span<const TrialRecord> velt, double replacement,
                           std::size_t max_points = 400);
