// The cost distribution as a self-contained SVG picture: the cumulative
// share of trials against the trial cost, with the report's positions and
// the mean marked, and optionally other events' curves and a budget line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "figures/report.h"
#include "sampling/tally.h"

// Where the plot area sits in the picture, in SVG user units.
struct ChartFrame {
  static constexpr double kWidth = 960;
  static constexpr double kHeight = 600;
  static constexpr double kLeft = 96;
  static constexpr double kRight = 900;
  static constexpr double kTop = 84;
  static constexpr double kBottom = 516;
};

// One event's curve: points of its cumulative distribution, cheapest first.
struct ChartCurve {
  int event = 0;
  std::vector<double> costs;   // currency units, ascending
  std::vector<double> shares;  // share of trials at or below the cost, ascending
};

// At most max_points points of the distribution of sorted costs, always
// including the cheapest and the costliest trial. Requires velt non-empty
// and sorted by cost.
ChartCurve chart_curve(int event, std::span<const TrialRecord> velt, std::size_t max_points = 400);

struct ChartInput {
  std::string title;               // plain text; escaped when written
  ChartCurve main;                 // the asked event's curve
  ReportFigures figures;           // its positions and mean
  std::vector<ChartCurve> others;  // further events, with --compare
  std::optional<double> budget;    // in 억
  double budget_share = 0.0;
  std::size_t trials = 0;
};

// Round tick values from 0 up to the first at or past end (currency
// units), evenly spaced by 1, 2 or 5 times a power of ten, four to eight
// of them; the last is the end of the axis. Requires end > 0.
std::vector<double> axis_ticks(double end);

// The cost at the right end of the chart's axis (currency units): the last
// of the axis ticks, with room for the costliest percent of the trials, the
// mean and the budget.
double chart_axis_end(const ChartInput& input);

// A tick label in 억, or in 조 once the figures grow long.
std::string tick_label(double units, double step);

// Text with the characters XML gives meaning to written as entities.
std::string xml_escape(std::string_view text);

// The whole SVG document.
std::string cost_chart_svg(const ChartInput& input);

// The colour of an event's curve, as the SVG writes it ("#rrggbb").
const char* curve_colour(int event);
