#include "output/svg_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "model/events.h"
#include "model/settings.h"
#include "output/render.h"
#include "sampling/batch.h"
#include "support/sorted_records.h"
#include "support/xml_check.h"
#include "text/text_format.h"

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
    request.seed = 7;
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
          e.attributes.at("stroke") == "#e67e00") {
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

}  // namespace
