// The report as one JSON object, for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "figures/breakdown.h"
#include "figures/budget.h"
#include "figures/compare.h"
#include "figures/histogram.h"
#include "figures/report.h"
#include "model/settings.h"

struct JsonRun {
  RunSettings settings;
  std::size_t trials = 0;
  std::uint64_t seed = 0;
  ReportFigures figures;
  std::optional<ExactBlock> exact;
  std::optional<Histogram> histogram;
  std::optional<BudgetFigure> budget;
  std::optional<Breakdown> breakdown;
  std::vector<CompareRow> compare;  // empty unless asked for
};

// One line: the settings, the figures (amounts in 억, unrounded) and, when
// present, the exact block, the histogram (its bins as from, to and the share
// of trials from 0 to 1), the budget, the breakdown and the comparison.
std::string format_json(const JsonRun& run);
