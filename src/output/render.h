// The formats a result is written in, and the one place that picks between
// them. Each format is one module: text_output, json_output, svg_chart.
#pragma once

#include <string>

#include "run/run.h"

// What standard output (or the page's result) carries.
enum class OutputFormat { kText, kJson };

// The twelve report lines and every figure after them, the histogram laid
// out for a terminal of columns.
std::string render_text(const RunResult& result, int columns);

// One JSON line with the settings and every figure.
std::string render_json(const RunResult& result);

// The chart as an SVG document. Requires result.chart.
std::string render_svg(const RunResult& result);

inline std::string render(const RunResult& result, OutputFormat format, int columns) {
  switch (format) {
    case OutputFormat::kJson:
      return render_json(result);
    case OutputFormat::kText:
      break;
  }
  return render_text(result, columns);
}
