// The cost distribution as a self-contained SVG picture: the cumulative
// share of trials against the trial cost, with the report's positions and
// the mean marked, and optionally other events' curves and a budget line.
// When the replacement value is not 0 the total cost has a curve of its
// own, which the mean and the budget belong to; the positions stay on the
// attempt cost's. Laid out first as a value (chart_layout), then drawn.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/cost_curve.h"
#include "figures/report.h"
#include "run/run.h"

// The picture and its plot area, in SVG user units (pixels at 100% zoom).
struct ChartFrame {
  static constexpr double kWidth = 960;
  static constexpr double kHeight = 600;
  static constexpr double kLeft = 96;
  static constexpr double kRight = 900;
  static constexpr double kTop = 84;
  static constexpr double kBottom = 516;
};

// Below this width (CSS px) the page's chart is laid out for a phone: its own
// width, everything but the marks above or below the plot.
inline constexpr double kNarrowChartWidth = 600;

// The picture and its plot area at run time: ChartFrame's for the console
// and the page's wide layout, the shown width's for a narrow one.
struct ChartBox {
  double width = ChartFrame::kWidth;
  double height = ChartFrame::kHeight;
  double left = ChartFrame::kLeft;
  double right = ChartFrame::kRight;
  double top = ChartFrame::kTop;
  double bottom = ChartFrame::kBottom;
};

struct ChartInput {
  std::string title;             // plain text; escaped when written
  CostCurves curves;             // the asked event's and, with a comparison, the others
  double budget_share = 0.0;     // of the trials' total cost
  ReportFigures figures;         // the asked event's positions and mean
  std::optional<double> budget;  // in 억
  std::size_t trials = 0;
  // The CSS px the page shows the chart at; 0 for the console's picture.
  // Below kNarrowChartWidth the chart is laid out for that width, at or
  // above it as the console's with the page's colours and dark variant.
  double width = 0.0;
  // A set's chart: its axis title in place of the one a single item's
  // curves get (empty: that one), and lines the legend lists after the
  // curves without a sample (each item's mean).
  std::string axis_title;
  std::vector<std::string> legend_notes;
};

// The chart of a result that asked for one. Requires result.chart.
ChartInput chart_input(const RunResult& result);

struct ChartPoint {
  double x = 0.0;
  double y = 0.0;
};

// A label and where its text starts (or ends, when anchored at its end).
struct ChartLabel {
  std::string text;
  ChartPoint at;
  bool anchor_end = false;
  bool middle = false;  // centred on at instead
};

// A position of the report: its point on the curve, its label, and a line
// from the point to a label set apart from it.
struct ChartMark {
  ChartPoint point;
  ChartLabel label;
  std::optional<std::pair<ChartPoint, ChartPoint>> leader;
};

struct ChartLine {
  int event = 0;
  bool main = false;               // the asked event's
  bool total = false;              // of the total cost, replacements included; drawn solid
  bool dashed = false;             // the attempt cost's, when a total-cost curve stands beside it
  std::vector<ChartPoint> points;  // from the foot of the curve to where it leaves the axis
  // The page's dash pattern ("" solid): one of its own for every other
  // event of a comparison, so that curves differ by more than colour.
  std::string dash;
};

// One line of the legend: a sample of a curve and what it is.
struct ChartLegendEntry {
  int event = 0;
  bool dashed = false;
  std::string text;
  std::string dash;   // as its line's, on the page
  double y = 0.0;     // narrow: the baseline of its row above the plot
  bool note = false;  // text only, without a sample of a curve
};

// Everything the picture shows, in user units, before it is written.
struct ChartLayout {
  std::vector<double> ticks;  // currency units, from 0 to the end of the axis
  double step = 0.0;          // between ticks
  // The other events first, then the asked one's total cost, then its
  // attempt cost, which carries the marks, on top.
  std::vector<ChartLine> lines;
  double mean_x = 0.0;
  ChartLabel mean_label;
  std::optional<double> budget_x;
  ChartPoint budget_point;  // where the budget line meets the curve of the total cost
  ChartLabel budget_label;
  std::vector<ChartMark> marks;  // one per report position, on the attempt cost's curve
  // Events ascending, then the attempt cost's curve when it is dashed;
  // empty with one curve only.
  std::vector<ChartLegendEntry> legend;
  double beyond_share = 0.0;  // of the asked event's trials, costlier than the axis (total cost
                              // when it has a curve)
  std::string axis_title;

  ChartBox box;
  bool page = false;    // input.width > 0: the page's colours, dashes and dark variant
  bool narrow = false;  // input.width below kNarrowChartWidth
  // Narrow only: the rows above the plot (title, its subtitle, the mean's and
  // the budget's keys; the legend's rows are in legend), the axis title and
  // the note below it, and the ticks that get a label.
  std::vector<ChartLabel> title_lines;
  std::vector<ChartLabel> subtitle_lines;
  std::vector<ChartLabel> axis_title_lines;
  std::vector<ChartLabel> note_lines;
  std::vector<ChartLabel> tick_labels;
};

ChartLayout chart_layout(const ChartInput& input);

// Round tick values from 0 up to the first at or past end (currency
// units), evenly spaced by 1, 2 or 5 times a power of ten, four to eight
// of them; the last is the end of the axis. Requires end > 0.
std::vector<double> axis_ticks(double end);

// A tick label in the words of amount_text, with the decimals the step needs.
std::string tick_label(double units, double step);

// Text with the characters XML gives meaning to written as entities.
std::string xml_escape(std::string_view text);

// The whole SVG document.
std::string cost_chart_svg(const ChartInput& input);

// The colour of an event's curve, as the SVG writes it ("#rrggbb").
const char* curve_colour(int event);

// The width in CSS px a text takes at font_px, as the chart estimates it to
// keep its labels apart: a wide (Hangul) character 1 em, any other 0.6 em.
double text_width_px(std::string_view text, double font_px);
