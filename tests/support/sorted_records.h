// Sorted trial records of given costs in 억, for the figure and chart tests.
#pragma once

#include <vector>

#include "figures/report.h"
#include "model/settings.h"

inline std::vector<TrialRecord> sorted_records(const std::vector<double>& costs_eok) {
  std::vector<TrialRecord> velt;
  for (double c : costs_eok) velt.push_back({c * kEok, 0});
  sort_costs(velt);
  return velt;
}
