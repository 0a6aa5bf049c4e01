// The report as one JSON object, for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/histogram.h"
#include "app/report.h"
#include "model/settings.h"

struct JsonRun {
  RunSettings settings;
  std::size_t trials = 0;
  std::uint64_t seed = 0;
  ReportFigures figures;
  std::optional<ExactBlock> exact;
  std::optional<Histogram> histogram;
};

// One line: the settings, the figures (amounts in 억, unrounded) and, when
// present, the exact block and the histogram (its bins as from, to and the
// share of trials from 0 to 1).
std::string format_json(const JsonRun& run);
