#include "output/svg_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "model/events.h"
#include "model/settings.h"
#include "output/render.h"
#include "sampling/batch.h"
#include "support/sorted_records.h"
#include "support/xml_check.h"
#include "text/text_format.h"
#include "web/web_entry.h"

namespace {

ChartInput input_for(const std::vector<TrialRecord>& velt, int event = 0) {
  ChartInput input;
  input.title = "렙제 150, 12성 → 17성";
  input.curves.main = cost_curve(event, velt);
  input.figures = compute_report(velt, Tally{}, 0.0);
  input.trials = velt.size();
  return input;
}

// A long right tail: trial i costs (i^2 / 10^6) 억, up to 25 억.
std::vector<TrialRecord> spread() {
  std::vector<double> costs;
  for (int i = 0; i < 5000; ++i) costs.push_back(i * i / 1e6);
  return sorted_records(costs);
}

std::vector<std::pair<double, double>> path_points(const std::string& d) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(d);
  std::string step;
  while (in >> step) {
    const std::size_t comma = step.find(',');
    points.emplace_back(std::stod(step.substr(1, comma - 1)), std::stod(step.substr(comma + 1)));
  }
  return points;
}

std::vector<XmlElement> elements_of(const std::string& svg) {
  std::string error;
  const auto elements = XmlCheck::parse(svg, &error);
  EXPECT_TRUE(elements) << error;
  return elements.value_or(std::vector<XmlElement>{});
}

double x_of(double units, double axis_end) {
  return ChartFrame::kLeft + (ChartFrame::kRight - ChartFrame::kLeft) * units / axis_end;
}

TEST(CostChart, DocumentsAreWellFormedAndCurvesRise) {
  struct Case {
    const char* name;
    std::vector<TrialRecord> velt;
  };
  const Case cases[] = {
      {"a wide spread", spread()},
      {"every trial free", sorted_records(std::vector<double>(100, 0.0))},
      {"one trial", sorted_records({3.5})},
      {"all costs equal", sorted_records(std::vector<double>(1000, 0.0079))},
  };
  for (const auto& c : cases) {
    ChartInput input = input_for(c.velt);
    input.budget = 1.0;
    input.budget_share = 0.5;
    input.curves.others.push_back(cost_curve(2, c.velt));
    const std::vector<XmlElement> elements = elements_of(cost_chart_svg(input));
    ASSERT_FALSE(elements.empty()) << c.name;
    EXPECT_EQ(elements[0].name, "svg") << c.name;
    EXPECT_EQ(elements[0].attributes.at("font-family").find("'Malgun Gothic'"), 0u) << c.name;
    int curves = 0;
    for (const XmlElement& e : elements) {
      EXPECT_NE(e.name, "script") << c.name;
      EXPECT_NE(e.name, "image") << c.name;
      if (e.name != "path" || e.attributes.at("fill") != "none" ||
          e.attributes.at("stroke") == "#333333") {
        continue;
      }
      ++curves;
      const auto points = path_points(e.attributes.at("d"));
      ASSERT_GE(points.size(), 2u) << c.name;
      for (std::size_t k = 1; k < points.size(); ++k) {
        EXPECT_GE(points[k].first, points[k - 1].first) << c.name << ", point " << k;
        EXPECT_LE(points[k].second, points[k - 1].second) << c.name << ", point " << k;
        EXPECT_LE(points[k].first, ChartFrame::kRight) << c.name;
        EXPECT_GE(points[k].second, ChartFrame::kTop) << c.name;
      }
    }
    EXPECT_EQ(curves, 2) << c.name;
  }
}

// The seven marks sit on the report's positions, at their shares of the trials.
TEST(CostChart, MarksSitAtTheReportedPositions) {
  const std::vector<TrialRecord> velt = spread();
  const ChartInput input = input_for(velt);
  const std::string svg = cost_chart_svg(input);
  const double axis_end = chart_layout(input).ticks.back();
  std::vector<const XmlElement*> marks;
  const std::vector<XmlElement> elements = elements_of(svg);
  for (const XmlElement& e : elements) {
    if (e.name == "circle") marks.push_back(&e);
  }
  ASSERT_EQ(marks.size(), kReportPercentiles.size());
  for (std::size_t k = 0; k < marks.size(); ++k) {
    const double share = kReportPercentiles[k] / 100.0;
    EXPECT_NEAR(std::stod(marks[k]->attributes.at("cx")),
                x_of(input.figures.positions[k], axis_end), 0.05)
        << kReportPercentiles[k] << "%";
    EXPECT_NEAR(std::stod(marks[k]->attributes.at("cy")),
                ChartFrame::kBottom - (ChartFrame::kBottom - ChartFrame::kTop) * share, 0.05)
        << kReportPercentiles[k] << "%";
  }
  // Labelled with the figures as the report prints them: position 50% of
  // 5,000 trials is trial 2,500, costing 6.25 억, and 99% is trial 4,950.
  EXPECT_NE(svg.find(">중앙값 6.25억<"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">하위 1% 24.50억<"), std::string::npos) << svg;
  // The whole body of the distribution, its mean and its 99% position are
  // inside the axis.
  EXPECT_GE(axis_end, input.figures.positions.back());
  EXPECT_GE(axis_end, input.figures.mean);
}

// A body of cheap trials and a few far costlier ones that run past the axis.
std::vector<TrialRecord> long_tail() {
  std::vector<double> costs;
  for (int i = 0; i < 995; ++i) costs.push_back(1.0 + i / 100.0);
  for (int i = 0; i < 5; ++i) costs.push_back(1000.0 + i);
  return sorted_records(costs);
}

// The budget and the mean stand at their amounts in 억 on the axis.
TEST(ChartLayout, BudgetAndMeanStandAtTheirAmounts) {
  ChartInput input = input_for(spread());
  input.budget = 3.0;
  input.budget_share = 0.4;
  const ChartLayout layout = chart_layout(input);
  const double end = layout.ticks.back();
  ASSERT_TRUE(layout.budget_x);
  EXPECT_NEAR(*layout.budget_x, x_of(3.0 * kEok, end), 1e-9);
  EXPECT_NEAR(layout.mean_x, x_of(input.figures.mean, end), 1e-9);
  EXPECT_EQ(layout.budget_label.text, "예산 3.00억: 40.00%");
  ASSERT_EQ(layout.marks.size(), kReportPercentiles.size());
  for (std::size_t k = 0; k < layout.marks.size(); ++k) {
    EXPECT_NEAR(layout.marks[k].point.x, x_of(input.figures.positions[k], end), 1e-9);
  }
}

// Past the axis the curve meets the edge at the share of trials at or below
// it, and the note gives the rest. The long tail's edge, 15억, falls between
// two of the 400 points, so the last point inside (994 of the 1,000
// trials) is not the share at the edge (995).
TEST(ChartLayout, TheCurveMeetsTheEdgeAtTheShareOfTrialsWithinIt) {
  const ChartInput input = input_for(long_tail());
  const ChartLayout layout = chart_layout(input);
  ASSERT_EQ(layout.ticks.back(), 15 * kEok);
  const ChartLine& line = layout.lines.back();
  ASSERT_TRUE(line.main);
  EXPECT_EQ(line.points.back().x, ChartFrame::kRight);
  EXPECT_NEAR(line.points.back().y,
              ChartFrame::kBottom - (ChartFrame::kBottom - ChartFrame::kTop) * 0.995, 1e-9);
  EXPECT_EQ(layout.beyond_share, 0.005);
  EXPECT_NE(cost_chart_svg(input).find("오른쪽 끝보다 비싼 시행 0.50%"), std::string::npos);
  EXPECT_EQ(chart_layout(input_for(spread())).beyond_share, 0.0) << "nothing past the axis";
}

// The same from a run's own records, drawn again with its seed: each of the
// asked event's curves meets the edge at the share of records at or below
// it, and the note gives the share of the total cost's above it, which the
// budget line counts too. With 2.5억 replacements at 12 -> 17 the points
// alone put 0.25% of the trials past an edge that 99.89% stay within.
TEST(ChartLayout, TheEdgeShareIsThatOfTheRunsRecords) {
  struct Case {
    const char* name;
    double nojak;
  };
  for (const Case c : {Case{"2.5억 replacements", 2.5}, Case{"no replacement value", 0.0}}) {
    RunRequest request;
    request.settings.level = 150;
    request.settings.stari = 12;
    request.settings.starf = 17;
    request.settings.nojak = c.nojak;
    request.seed = 12;
    request.threads = 2;
    request.figures.chart = true;
    request.figures.budget = 60.0;
    const RunOutcome outcome = run_simulation(request);
    ASSERT_EQ(outcome.failure, RunFailure::kNone) << c.name;
    const ChartLayout layout = chart_layout(chart_input(outcome.result));
    const double edge = layout.ticks.back();

    const RunModel model = build_run_model(request.settings);
    std::vector<TrialRecord> velt(request.trials);
    Tally tally;
    run_batch(model, BatchPlan{request.seed, 2, choose_engine(model)}, velt, tally);
    const double replacement = c.nojak * kEok;
    std::size_t costs_within = 0, totals_within = 0;
    for (const TrialRecord& r : velt) {
      costs_within += r.cost <= edge;
      totals_within += total_cost(r, replacement) <= edge;
    }
    const auto n = static_cast<double>(velt.size());
    ASSERT_LT(totals_within, velt.size()) << c.name << ": the case needs trials past the edge";
    const auto edge_y = [](double share) {
      return ChartFrame::kBottom - (ChartFrame::kBottom - ChartFrame::kTop) * share;
    };
    for (const ChartLine& line : layout.lines) {
      const double within = static_cast<double>(line.total ? totals_within : costs_within) / n;
      if (within == 1.0) continue;
      EXPECT_EQ(line.points.back().x, ChartFrame::kRight) << c.name;
      EXPECT_NEAR(line.points.back().y, edge_y(within), 1e-9) << c.name << ", total " << line.total;
    }
    const double beyond = static_cast<double>(velt.size() - totals_within) / n;
    EXPECT_EQ(layout.beyond_share, beyond) << c.name;
    EXPECT_LE(layout.beyond_share, 1.0 - outcome.result.budget->share) << c.name;
    EXPECT_NE(render_svg(outcome.result).find("오른쪽 끝보다 비싼 시행 " + percent(beyond)),
              std::string::npos)
        << c.name;
  }
}

// Each event of a comparison in the legend once, in order; the asked one
// drawn last, on top.
TEST(ChartLayout, EveryComparedEventHasALineAndALegendEntry) {
  const std::vector<TrialRecord> velt = spread();
  ChartInput input = input_for(velt, 2);
  for (int event = 0; event <= kMaxEvent; ++event) {
    if (event != 2) input.curves.others.push_back(cost_curve(event, velt));
  }
  const ChartLayout layout = chart_layout(input);
  ASSERT_EQ(layout.legend.size(), static_cast<std::size_t>(kEventCount));
  for (int event = 0; event <= kMaxEvent; ++event) {
    EXPECT_EQ(layout.legend[event].event, event);
    EXPECT_FALSE(layout.legend[event].dashed);
    EXPECT_EQ(layout.legend[event].text,
              "이벤트 " + std::to_string(event) + ": " + kEvents[event].label);
  }
  ASSERT_EQ(layout.lines.size(), static_cast<std::size_t>(kEventCount));
  EXPECT_EQ(layout.lines.back().event, 2);
  EXPECT_TRUE(layout.lines.back().main);
  EXPECT_TRUE(chart_layout(input_for(velt)).legend.empty());
}

// The share a curve's path reads at x, between the two points around it.
double share_at(const std::vector<std::pair<double, double>>& points, double x) {
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (points[k].first < x) continue;
    const auto [x0, y0] = points[k - 1];
    const auto [x1, y1] = points[k];
    const double y = x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
    return (ChartFrame::kBottom - y) / (ChartFrame::kBottom - ChartFrame::kTop);
  }
  return -1.0;
}

// The budget's share is of the total cost, replacements included: its line
// meets the total cost's curve at the share its label prints, read back from
// the picture's coordinates. With dear replacements the attempt cost's curve
// stands far higher there (at 12 -> 22 with 50억 replacements, near 97%
// where the budget covers about 56%).
TEST(CostChart, TheBudgetLineMeetsItsCurveAtThePrintedShare) {
  struct Case {
    const char* name;
    double nojak, budget;
    const char* curve;  // the class of the curve the budget belongs to
  };
  const Case cases[] = {
      {"dear replacements", 50.0, 500.0, "total-cost"},
      {"no replacement value: one curve", 0.0, 100.0, "attempt-cost"},
  };
  for (const auto& c : cases) {
    RunRequest request;
    request.settings.level = 150;
    request.settings.stari = 12;
    request.settings.starf = 22;
    request.settings.nojak = c.nojak;
    request.trials = 20000;
    request.seed = 5;
    request.threads = 2;
    request.figures.budget = c.budget;
    request.figures.chart = true;
    const RunOutcome outcome = run_simulation(request);
    ASSERT_EQ(outcome.failure, RunFailure::kNone) << c.name;
    const double share = outcome.result.budget->share;
    const std::string svg = render_svg(outcome.result);
    double budget_x = -1.0;
    std::vector<std::pair<double, double>> curve, attempt_curve;
    int total_curves = 0;
    for (const XmlElement& e : elements_of(svg)) {
      if (e.name == "line" && e.attributes.count("stroke-dasharray") &&
          e.attributes.at("stroke") == "#a35200") {
        budget_x = std::stod(e.attributes.at("x1"));
      }
      if (e.name != "path" || !e.attributes.count("class")) continue;
      const auto points = path_points(e.attributes.at("d"));
      if (e.attributes.at("class") == c.curve) curve = points;
      if (e.attributes.at("class") == "attempt-cost") attempt_curve = points;
      total_curves += e.attributes.at("class") == "total-cost";
    }
    ASSERT_GT(budget_x, ChartFrame::kLeft) << c.name;
    ASSERT_FALSE(curve.empty()) << c.name;
    EXPECT_EQ(total_curves, c.nojak > 0 ? 1 : 0) << c.name;
    // The curve has 400 points: between two of them the share moves by at
    // most 1/399, and coordinates are written to 0.1 of a unit.
    EXPECT_NEAR(share_at(curve, budget_x), share, 1.0 / 399 + 0.1 / 432) << c.name;
    EXPECT_NE(svg.find(": " + percent(share) + "<"), std::string::npos) << c.name;
    if (c.nojak > 0) {
      EXPECT_GT(share_at(attempt_curve, budget_x), share + 0.3) << c.name;
      EXPECT_NE(svg.find(">총비용(노작값 포함)<"), std::string::npos) << c.name;
      EXPECT_NE(svg.find(">강화 비용(노작값 제외)<"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(svg.find("총비용"), std::string::npos) << c.name << ": no legend for one curve";
    }
  }
}

// With a comparison and a replacement value, every event's curve is of its
// total cost, the legend says so, and the asked event's attempt cost keeps
// its dashed curve with the seven marks.
TEST(ChartLayout, ComparedCurvesAreOfTheTotalCostWhenReplacementsCount) {
  RunRequest request;
  request.settings.level = 150;
  request.settings.stari = 12;
  request.settings.starf = 17;
  request.settings.nojak = 20.0;
  request.trials = 3000;
  request.seed = 5;
  request.threads = 2;
  request.figures.compare = true;
  request.figures.chart = true;
  const RunOutcome outcome = run_simulation(request);
  ASSERT_EQ(outcome.failure, RunFailure::kNone);
  const ChartLayout layout = chart_layout(chart_input(outcome.result));
  ASSERT_EQ(layout.lines.size(), static_cast<std::size_t>(kEventCount) + 1);
  for (std::size_t k = 0; k + 1 < layout.lines.size(); ++k) {
    EXPECT_TRUE(layout.lines[k].total && !layout.lines[k].dashed) << k;
  }
  EXPECT_TRUE(layout.lines.back().main && layout.lines.back().dashed && !layout.lines.back().total);
  ASSERT_EQ(layout.legend.size(), static_cast<std::size_t>(kEventCount) + 1);
  for (int event = 0; event <= kMaxEvent; ++event) {
    EXPECT_EQ(layout.legend[event].text,
              "이벤트 " + std::to_string(event) + ": " + kEvents[event].label + " 총비용");
  }
  EXPECT_TRUE(layout.legend.back().dashed);
  EXPECT_EQ(layout.legend.back().text, "이벤트 0 강화 비용(노작값 제외)");
  const ChartLine& attempt = layout.lines.back();
  for (const ChartMark& mark : layout.marks) {
    bool on_curve = false;
    for (const ChartPoint& p : attempt.points) on_curve |= std::abs(p.x - mark.point.x) < 3.0;
    EXPECT_TRUE(on_curve) << mark.label.text;
  }
}

TEST(AxisTicks, AreRoundAndCoverTheRange) {
  for (double end : {1.0, 7.0, 9.99e7, 1e8, 2.5e9, 3.1e11, 5.2e12, 1.27e15, 4.4e21}) {
    const std::vector<double> ticks = axis_ticks(end);
    ASSERT_GE(ticks.size(), 4u) << end;
    EXPECT_LE(ticks.size(), 8u) << end;
    EXPECT_EQ(ticks.front(), 0.0) << end;
    EXPECT_GE(ticks.back(), end * (1 - 1e-12)) << end;
    EXPECT_LT(ticks[ticks.size() - 2], end) << "no tick past the one that covers " << end;
    const double step = ticks[1];
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                std::abs(mantissa - 5) < 1e-9)
        << end << ": step " << step;
    for (std::size_t k = 1; k < ticks.size(); ++k) {
      EXPECT_NEAR(ticks[k] - ticks[k - 1], step, 1e-9 * step) << end;
    }
  }
}

TEST(TickLabel, SaysAmountsInTheUnitsTheyReach) {
  struct Case {
    double units, step;
    const char* label;
  };
  const Case cases[] = {
      {0.0, 5e8, "0억"},         {2.5e9, 5e8, "25억"},
      {1.2e8, 2e7, "1.2억"},     {8e5, 2e5, "0.008억"},
      {2.5e11, 5e10, "2,500억"}, {1.5e12, 5e11, "1조 5,000억"},
      {2e15, 5e14, "2,000조"},   {5e15, 1e15, "5,000조"},
      {1.2e17, 2e16, "12경"},    {1.5e20, 5e19, "1해 5,000경"},
  };
  for (const auto& c : cases) EXPECT_EQ(tick_label(c.units, c.step), c.label) << c.label;
}

// Text that reaches the picture is escaped, so no input can add markup.
TEST(CostChart, EscapesText) {
  EXPECT_EQ(xml_escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
  ChartInput input = input_for(spread());
  input.title = "</text><script>alert(1)</script> & \"x\"";
  const std::string svg = cost_chart_svg(input);
  const std::vector<XmlElement> elements = elements_of(svg);
  bool found = false;
  for (const XmlElement& e : elements) {
    EXPECT_NE(e.name, "script");
    found |= e.name == "text" && e.text == input.title;
  }
  EXPECT_TRUE(found);
}

// The page's runs the layouts below are drawn from: a deep target whose
// budget stands far left of its costliest marks, a comparison with
// replacements and a budget past every curve, and one without replacements.
const std::vector<WebRun>& page_runs() {
  static const std::vector<WebRun> runs = [] {
    const std::vector<std::vector<std::string>> arguments = {
        {"--level", "150", "--start", "12", "--target", "25", "--nojak", "2.5", "--event", "0",
         "--seed", "7", "--budget", "500000", "--trials", "20000"},
        {"--level", "160", "--start", "10", "--target", "22", "--nojak", "10", "--event", "2",
         "--seed", "11", "--compare", "--budget", "1.5조", "--trials", "20000"},
        {"--level", "200", "--start", "15", "--target", "22", "--nojak", "0", "--event", "1",
         "--seed", "3", "--compare", "--trials", "20000"},
    };
    std::vector<WebRun> out;
    for (const auto& a : arguments) out.push_back(run_web(a));
    return out;
  }();
  return runs;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The console's picture (and the page's chart without a width) is byte for
// byte the console's --plot for the same arguments, as drawn before the
// layout took a width (in the colours it has drawn in since).
TEST(CostChart, TheConsolesPictureIsAsItWas) {
  struct Case {
    const char* file;
    std::size_t run;
  };
  for (const Case c : {Case{"deep_target.svg", 0}, Case{"compare_budget.svg", 1}}) {
    const WebRun& run = page_runs()[c.run];
    ASSERT_EQ(run.status, 0) << run.error;
    const std::string reference = file_text(std::string(ENHSIM_CHART_REFERENCES) + "/" + c.file);
    EXPECT_EQ(run.svg, reference) << c.file;
    EXPECT_EQ(chart_for_width(run, 0, ""), reference) << c.file;
  }
}

// A text's box as the layout must keep them apart: Hangul 1 em wide, any
// other character 0.6 em, from 0.8 em above the baseline to 0.2 em below.
struct TextBox {
  double x0, y0, x1, y1;
  std::string text;
};

double font_of(const XmlElement& e, double root_font) {
  return e.attributes.count("font-size") ? std::stod(e.attributes.at("font-size")) : root_font;
}

TextBox box_of(const XmlElement& e, double root_font) {
  const double font = font_of(e, root_font);
  int characters = 0;
  for (char ch : e.text) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  int hangul = 0;
  for (char ch : e.text) {
    // Hangul syllables, U+AC00..U+D7A3, start with the bytes EA..ED.
    const auto b = static_cast<unsigned char>(ch);
    hangul += b >= 0xEA && b <= 0xED;
  }
  const double width = font * (hangul + 0.6 * (characters - hangul));
  const std::string anchor =
      e.attributes.count("text-anchor") ? e.attributes.at("text-anchor") : "start";
  const double x = std::stod(e.attributes.at("x"));
  const double y = std::stod(e.attributes.at("y"));
  const double start = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
  if (e.attributes.count("transform")) {
    // rotate(-90 x y): the text runs upwards through (x, y), its ascent to the left.
    EXPECT_EQ(e.attributes.at("transform").rfind("rotate(-90 ", 0), 0u);
    return {x - 0.8 * font, y - (start + width - x), x + 0.2 * font, y + (x - start), e.text};
  }
  return {start, y - 0.8 * font, start + width, y + 0.2 * font, e.text};
}

bool overlap(const TextBox& a, const TextBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// On a phone every text is at least 11 px at the shown width, inside the
// picture and clear of every other, the budget's key and the marks' labels
// included, at every width from a small phone's up to the wide layout.
TEST(PhoneChart, TextsAreLegibleAndApart) {
  for (const WebRun& run : page_runs()) {
    ASSERT_EQ(run.status, 0) << run.error;
    for (const double width : {320.0, 390.0, 430.0, 599.0}) {
      const std::string svg = chart_for_width(run, width, "");
      const std::string name = run.command + " at " + std::to_string(width);
      const std::vector<XmlElement> elements = elements_of(svg);
      ASSERT_FALSE(elements.empty()) << name;
      const XmlElement& root = elements[0];
      const double root_font = std::stod(root.attributes.at("font-size"));
      EXPECT_EQ(std::stod(root.attributes.at("width")), width) << name;
      const double height = std::stod(root.attributes.at("height"));
      EXPECT_EQ(root.attributes.at("viewBox"),
                "0 0 " + formatted("%.0f", width) + " " + formatted("%.0f", height))
          << name;
      std::vector<TextBox> boxes;
      for (const XmlElement& e : elements) {
        if (e.name != "text") continue;
        EXPECT_GE(font_of(e, root_font), 11.0) << name << ": " << e.text;
        boxes.push_back(box_of(e, root_font));
        const TextBox& b = boxes.back();
        EXPECT_TRUE(b.x0 >= 0 && b.x1 <= width && b.y0 >= 0 && b.y1 <= height)
            << name << ": " << b.text << " runs out of the picture";
      }
      ASSERT_GE(boxes.size(), 20u) << name;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          EXPECT_FALSE(overlap(boxes[i], boxes[j]))
              << name << ": '" << boxes[i].text << "' and '" << boxes[j].text << "'";
        }
      }
    }
  }
}

// The budget's key and the seven marks are all there on a phone, above the
// plot's rows, and a tick goes without its label only where that label
// would come within 10 px of one kept before it.
TEST(PhoneChart, KeepsEveryMarkAndDropsOnlyCollidingTickLabels) {
  for (const WebRun& run : page_runs()) {
    ASSERT_EQ(run.status, 0) << run.error;
    for (const double width : {320.0, 390.0, 599.0}) {
      ChartInput input = chart_input(run.result);
      input.width = width;
      const ChartLayout layout = chart_layout(input);
      const std::string name = run.command + " at " + std::to_string(width);
      ASSERT_TRUE(layout.narrow) << name;
      EXPECT_EQ(layout.marks.size(), kReportPercentiles.size()) << name;
      ASSERT_FALSE(layout.tick_labels.empty()) << name;
      EXPECT_EQ(layout.tick_labels.front().text, "0억") << name;
      const ChartBox& box = layout.box;
      std::size_t kept = 0;
      double last_right = -1e9;
      for (const double t : layout.ticks) {
        const std::string text = tick_label(t, layout.step);
        const double x = box.left + (box.right - box.left) * t / layout.ticks.back();
        const double half = text_width_px(text, 11) / 2;
        if (kept < layout.tick_labels.size() && layout.tick_labels[kept].text == text) {
          EXPECT_NEAR(layout.tick_labels[kept].at.x, std::clamp(x, 2 + half, width - 2 - half),
                      1e-9)
              << name << ": " << text;
          last_right = layout.tick_labels[kept].at.x + half;
          ++kept;
        } else {
          EXPECT_LT(std::min(x, width - 2 - half) - half, last_right + 10) << name << ": " << text;
        }
      }
      EXPECT_EQ(kept, layout.tick_labels.size()) << name;
      if (run.result.budget) {
        EXPECT_EQ(layout.budget_label.text.rfind("예산 ", 0), 0u) << name;
        EXPECT_GT(layout.box.top, layout.budget_label.at.y) << name;
      }
      EXPECT_GT(layout.box.top, layout.mean_label.at.y) << name;
      for (const ChartLegendEntry& entry : layout.legend) EXPECT_LT(entry.y, layout.box.top);
    }
  }
}

// On the page the curves differ by more than colour: every event's path has
// a dash pattern of its own, and its legend sample the same one.
TEST(PageChart, EveryCurveHasItsOwnDash) {
  for (std::size_t r : {std::size_t{1}, std::size_t{2}}) {
    const WebRun& run = page_runs()[r];
    ASSERT_EQ(run.status, 0) << run.error;
    for (const double width : {390.0, 1000.0}) {
      std::set<std::string> dashes;
      int paths = 0;
      std::set<std::string> legend_dashes;
      for (const XmlElement& e : elements_of(chart_for_width(run, width, ""))) {
        const bool curve = e.name == "path" && e.attributes.count("class") &&
                           e.attributes.at("class").find("-cost") != std::string::npos;
        const std::string dash =
            e.attributes.count("stroke-dasharray") ? e.attributes.at("stroke-dasharray") : "";
        if (curve) {
          ++paths;
          dashes.insert(dash);
        }
        const bool sample = e.name == "line" && e.attributes.count("class") &&
                            e.attributes.at("class").size() == 2 &&
                            e.attributes.at("class")[0] == 'e';
        if (sample) legend_dashes.insert(dash);
      }
      EXPECT_GE(paths, kEventCount) << run.command << " at " << width;
      EXPECT_EQ(dashes.size(), static_cast<std::size_t>(paths)) << run.command << " at " << width;
      EXPECT_EQ(legend_dashes, dashes) << run.command << " at " << width;
    }
  }
}

double luminance(const std::string& hex) {
  EXPECT_EQ(hex.size(), 7u) << hex;
  double channel[3];
  for (int k = 0; k < 3; ++k) {
    const double c = std::stoi(hex.substr(1 + 2 * k, 2), nullptr, 16) / 255.0;
    channel[k] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
}

double contrast(const std::string& a, const std::string& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every colour the chart draws in stands out from its background: texts
// 4.5:1, lines and marks 3:1, in the console's picture and the page's, and
// in the page's dark variant, whose rules recolour the same classes.
TEST(PageChart, ColoursMeetTheirContrastLightAndDark) {
  for (const WebRun& run : page_runs()) {
    ASSERT_EQ(run.status, 0) << run.error;
    for (const double width : {0.0, 390.0, 1000.0}) {
      const std::string name = run.command + " at " + std::to_string(width);
      const std::vector<XmlElement> elements = elements_of(chart_for_width(run, width, ""));
      ASSERT_GE(elements.size(), 2u) << name;
      ASSERT_EQ(elements[1].name == "style" ? elements[2].name : elements[1].name, "rect") << name;
      const std::string background =
          (elements[1].name == "style" ? elements[2] : elements[1]).attributes.at("fill");
      std::string style;
      for (const XmlElement& e : elements) {
        if (e.name == "style") style = e.text;
      }
      ASSERT_EQ(background, "#ffffff") << name;
      for (const XmlElement& e : elements) {
        const bool text = e.name == "text";
        const char* key = text || e.name == "circle" ? "fill" : "stroke";
        if (!e.attributes.count(key) || e.name == "rect") continue;
        const std::string colour = e.attributes.at(key);
        EXPECT_GE(contrast(colour, background), text ? 4.5 : 3.0)
            << name << ": " << e.name << " " << colour << " " << e.text;
      }
      if (width == 0.0) {
        EXPECT_EQ(style, "") << "the console's picture has no dark variant";
        continue;
      }
      // The dark rules: ".enhsim-chart <selector>{fill:#...;stroke:#...}".
      ASSERT_NE(style.find("@media (prefers-color-scheme: dark)"), std::string::npos) << name;
      std::string dark_background;
      std::vector<std::pair<std::string, std::string>> rules;  // selector, declarations
      std::istringstream lines(style);
      for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find('{');
        if (line.rfind(".enhsim-chart ", 0) != 0 || open == std::string::npos) continue;
        rules.emplace_back(line.substr(14, open - 14), line.substr(open + 1));
        if (rules.back().first == ".bg") dark_background = line.substr(open + 6, 7);
      }
      ASSERT_EQ(dark_background.size(), 7u) << style;
      ASSERT_GE(rules.size(), 10u) << style;
      // Every event drawn is recoloured: a curve left in its light colour
      // would stand at well under 3:1 on the dark background.
      for (const XmlElement& e : elements) {
        if (!e.attributes.count("class")) continue;
        std::istringstream classes(e.attributes.at("class"));
        for (std::string event; classes >> event;) {
          if (event.size() < 2 || event[0] != 'e' || !std::isdigit(event[1])) continue;
          const std::string selector = (e.name == "circle" ? "circle." : ".") + event;
          EXPECT_TRUE(std::any_of(rules.begin(), rules.end(),
                                  [&](const auto& rule) { return rule.first == selector; }))
              << name << ": no dark rule for " << selector;
        }
      }
      for (const auto& [selector, declarations] : rules) {
        if (selector == ".bg" || selector == ".legend-box") continue;
        for (const char* property : {"fill:", "stroke:"}) {
          const std::size_t at = declarations.find(property);
          if (at == std::string::npos) continue;
          const std::string colour = declarations.substr(at + std::string(property).size(), 7);
          if (colour == dark_background) continue;  // outlines and halos
          const bool text = selector.rfind("text", 0) == 0;
          EXPECT_GE(contrast(colour, dark_background), text ? 4.5 : 3.0)
              << name << ": " << selector << " " << colour;
        }
      }
    }
  }
}

}  // namespace
