// Points of the cumulative distribution of trial costs, for the chart: the
// asked event's and, with a comparison, every other event's.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "sampling/tally.h"

// One event's curve, cheapest first.
struct CostCurve {
  int event = 0;
  std::vector<double> costs;   // currency units, ascending
  std::vector<double> shares;  // share of trials at or below the cost, ascending
};

struct CostCurves {
  CostCurve main;                 // the asked event's
  std::vector<CostCurve> others;  // further events, with a comparison
};

// At most max_points points of the distribution of sorted costs, always
// including the cheapest and the costliest trial. Requires velt non-empty
// and sorted by cost.
CostCurve cost_curve(int event, std::span<const TrialRecord> velt, std::size_t max_points = 400);
