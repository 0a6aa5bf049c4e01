#include "output/svg_chart.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "model/events.h"
#include "model/settings.h"
#include "output/render.h"
#include "text/amount_text.h"
#include "text/text_format.h"

namespace {

using F = ChartFrame;

constexpr const char* kFontFamily =
    "'Malgun Gothic', 'Apple SD Gothic Neo', 'Noto Sans CJK KR', 'Noto Sans KR', sans-serif";
constexpr const char* kBudgetColour = "#e67e00";
constexpr const char* kMeanColour = "#444444";

// Positions of the report that get a mark, with their labels.
constexpr const char* kMarkLabels[kReportPercentiles.size()] = {
    "상위 1%", "상위 10%", "상위 25%", "중앙값", "하위 25%", "하위 10%", "하위 1%"};

// Labels near the right end go to the left of their line.
constexpr double kRightMargin = 180;

std::string number(double value) { return formatted("%.1f", value); }

std::string eok(double units) { return amount_text(units / kEok); }

struct Scale {
  double x_max = 1.0;  // currency units at the right end of the axis
  double x(double units) const {
    return F::kLeft + (F::kRight - F::kLeft) * std::min(units, x_max) / x_max;
  }
  static double y(double share) { return F::kBottom - (F::kBottom - F::kTop) * share; }
};

// Room on the right for the costliest quarter of the body of the
// distribution, and for the mean and the budget lines.
double axis_end(const ChartInput& input) {
  double end = 0.0;
  const auto room_for = [&](const CostCurve& curve) {
    if (!curve.costs.empty()) end = std::max(end, 1.25 * curve.body_end);
  };
  room_for(input.curves.main);
  if (input.curves.main_total) room_for(*input.curves.main_total);
  for (const CostCurve& curve : input.curves.others) room_for(curve);
  end = std::max({end, input.figures.mean * 1.05, input.figures.positions.back() * 1.1});
  if (input.budget) end = std::max(end, *input.budget * kEok * 1.05);
  return end > 0.0 ? end : kEok;  // all free: one 억 of axis around the zero
}

// The curve from its foot on the axis through its points; one that runs
// past the axis meets the right edge at the share of trials at or below it.
ChartLine line_of(const CostCurve& curve, const Scale& scale, bool main, bool total, bool dashed) {
  ChartLine line;
  line.event = curve.event;
  line.main = main;
  line.total = total;
  line.dashed = dashed;
  line.points.push_back({scale.x(curve.costs.empty() ? 0.0 : curve.costs.front()), Scale::y(0.0)});
  for (std::size_t k = 0; k < curve.costs.size(); ++k) {
    if (curve.costs[k] > scale.x_max) {
      line.points.push_back(
          {scale.x(scale.x_max), Scale::y(share_at_or_below(curve, scale.x_max))});
      break;
    }
    line.points.push_back({scale.x(curve.costs[k]), Scale::y(curve.shares[k])});
  }
  return line;
}

// Where a position's label goes. Below and to the right of a point of a
// rising curve there is only empty plot, and so above and to its left; a
// label goes below-right unless that runs into the axis or past the right end.
ChartMark mark_at(ChartPoint point, std::string label, const CostCurve& curve, const Scale& scale) {
  ChartMark mark;
  mark.point = point;
  const double x = point.x;
  const double y = point.y;
  const double width = 7.5 * display_width(label);
  mark.label.text = std::move(label);
  if (y + 22 <= F::kBottom && x + 7 + width <= F::kWidth - 8) {
    mark.label.at = {x + 7, y + 18};
  } else if (x - 7 - width >= F::kLeft + 4 && y - 22 >= F::kTop) {
    mark.label.at = {x - 7, y - 8};
    mark.label.anchor_end = true;
  } else {
    // Low and to the left: along the axis, right of where the curve has
    // risen above the label, with a line to its point.
    const double baseline = std::min(y + 18, F::kBottom - 6);
    const double top_share = (F::kBottom - (baseline - 14)) / (F::kBottom - F::kTop);
    const auto above = std::lower_bound(curve.shares.begin(), curve.shares.end(), top_share + 0.01);
    double start = x + 7;
    if (above != curve.shares.end()) {
      const auto at = static_cast<std::size_t>(above - curve.shares.begin());
      start = std::max(start, scale.x(curve.costs[at]) + 8);
    }
    if (start > x + 14) mark.leader = {{x + 4, y}, {start - 3, baseline - 4}};
    mark.label.at = {start, baseline};
  }
  return mark;
}

std::string text_element(double x, double y, std::string_view text, const char* extra = "") {
  return formatted("<text x=\"%.1f\" y=\"%.1f\"%s>", x, y, extra) + xml_escape(text) + "</text>\n";
}

// A label drawn over lines: a white outline under the glyphs keeps it legible.
std::string label_element(const ChartLabel& label, std::string extra = "") {
  if (label.anchor_end) extra = " text-anchor=\"end\"" + extra;
  extra +=
      " paint-order=\"stroke\" stroke=\"#ffffff\" stroke-width=\"4\" stroke-linejoin=\"round\"";
  return text_element(label.at.x, label.at.y, label.text, extra.c_str());
}

std::string path_data(const ChartLine& line) {
  std::string d = "M";
  for (std::size_t k = 0; k < line.points.size(); ++k) {
    if (k > 0) d += " L";
    d += number(line.points[k].x) + "," + number(line.points[k].y);
  }
  return d;
}

std::string chart_title(const RunSettings& s) {
  return "렙제 " + std::to_string(s.level) + ", " + std::to_string(s.stari) + "성 → " +
         std::to_string(s.starf) + "성, 노작값 " + amount_text(s.nojak) + ", 이벤트 " +
         std::to_string(s.event) + ": " + kEvents[s.event].label;
}

}  // namespace

ChartInput chart_input(const RunResult& result) {
  assert(result.chart);
  ChartInput input;
  input.title = chart_title(result.settings);
  input.curves = *result.chart;
  input.figures = result.report;
  input.trials = result.trials;
  if (result.budget) {
    input.budget = result.budget->amount;
    input.budget_share = result.budget->share;
  }
  return input;
}

ChartLayout chart_layout(const ChartInput& input) {
  ChartLayout layout;
  layout.ticks = axis_ticks(axis_end(input));
  layout.step = layout.ticks[1] - layout.ticks[0];
  Scale scale;
  scale.x_max = layout.ticks.back();

  // Other events first, so the asked one is drawn on top; its attempt cost
  // last, as it carries the marks. With a total-cost curve beside it, the
  // attempt cost's is dashed, and so is its legend sample.
  const bool totals = input.curves.main_total.has_value();
  for (const CostCurve& curve : input.curves.others)
    layout.lines.push_back(line_of(curve, scale, false, totals, false));
  if (totals) layout.lines.push_back(line_of(*input.curves.main_total, scale, true, true, false));
  layout.lines.push_back(line_of(input.curves.main, scale, true, false, totals));
  layout.axis_title = totals ? "시행 하나의 비용(실선: 노작값 포함 총비용, 점선: 강화 비용)"
                             : "시행 하나의 강화 비용(노작값 제외)";

  const auto beside = [](double x, double dy) {
    const bool end = x > F::kRight - kRightMargin;
    return ChartLabel{"", {end ? x - 6 : x + 6, F::kTop + dy}, end};
  };
  layout.mean_x = scale.x(input.figures.mean);
  layout.mean_label = beside(layout.mean_x, -8);
  layout.mean_label.text = "평균값 " + eok(input.figures.mean) + "(노작값 포함)";
  if (input.budget) {
    const double x = scale.x(*input.budget * kEok);
    layout.budget_x = x;
    // Away from the mean's line when the two stand close.
    const bool left = x > F::kRight - kRightMargin || (x < layout.mean_x && x - F::kLeft > 180);
    layout.budget_point = {x, Scale::y(input.budget_share)};
    layout.budget_label = {
        "예산 " + typed_amount_text(*input.budget) + ": " + percent(input.budget_share),
        {left ? x - 6 : x + 6, F::kTop + 16},
        left};
  }

  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    const ChartPoint point{scale.x(input.figures.positions[k]),
                           Scale::y(kReportPercentiles[k] / 100.0)};
    layout.marks.push_back(
        mark_at(point, std::string(kMarkLabels[k]) + " " + eok(input.figures.positions[k]),
                input.curves.main, scale));
  }

  const auto event_name = [](int event) {
    return "이벤트 " + std::to_string(event) + ": " + kEvents[event].label;
  };
  if (!input.curves.others.empty()) {
    std::vector<int> events = {input.curves.main.event};
    for (const CostCurve& curve : input.curves.others) events.push_back(curve.event);
    std::sort(events.begin(), events.end());
    for (int event : events) {
      layout.legend.push_back({event, false, event_name(event) + (totals ? " 총비용" : "")});
    }
    if (totals) {
      layout.legend.push_back(
          {input.curves.main.event, true,
           "이벤트 " + std::to_string(input.curves.main.event) + " 강화 비용(노작값 제외)"});
    }
  } else if (totals) {
    layout.legend.push_back({input.curves.main.event, false, "총비용(노작값 포함)"});
    layout.legend.push_back({input.curves.main.event, true, "강화 비용(노작값 제외)"});
  }

  const CostCurve& main = totals ? *input.curves.main_total : input.curves.main;
  if (!main.costs.empty()) layout.beyond_share = share_above(main, scale.x_max);
  return layout;
}

std::vector<double> axis_ticks(double end) {
  assert(end > 0.0);
  const double raw = end / 6.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw * (1 - 1e-12)) break;
  }
  std::vector<double> ticks = {0.0};
  for (double k = 1.0; ticks.back() < end * (1 - 1e-12); k += 1.0) ticks.push_back(k * step);
  return ticks;
}

std::string tick_label(double units, double step) {
  // Below 1조 as many decimals as the step needs; above, the units' words.
  const double step_eok = step / kEok;
  const int decimals =
      step_eok >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step_eok) - 1e-9));
  return amount_text(units / kEok, std::min(decimals, 6));
}

std::string xml_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const char* curve_colour(int event) {
  static constexpr const char* kColours[] = {"#1f5fbf", "#c0392b", "#1e8449",
                                             "#7d3c98", "#b7950b", "#117a65"};
  return kColours[static_cast<std::size_t>(event) % std::size(kColours)];
}

std::string cost_chart_svg(const ChartInput& input) {
  const ChartLayout layout = chart_layout(input);
  Scale scale;
  scale.x_max = layout.ticks.back();

  std::string svg = formatted(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"%s\" font-size=\"13\">\n",
      F::kWidth, F::kHeight, F::kWidth, F::kHeight, kFontFamily);
  svg +=
      formatted("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", F::kWidth, F::kHeight);
  svg += text_element(F::kWidth / 2, 30, input.title, " text-anchor=\"middle\" font-size=\"17\"");
  svg += text_element(F::kWidth / 2, 52,
                      "비용이 x 이하였던 시행의 비율(누적 분포), " +
                          grouped(static_cast<double>(input.trials), 0) + "회 시뮬레이션",
                      " text-anchor=\"middle\" fill=\"#555555\"");

  // Grid and axes.
  svg += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
  for (double t : layout.ticks) {
    svg += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", scale.x(t),
                     F::kTop, scale.x(t), F::kBottom);
  }
  for (int p = 0; p <= 100; p += 20) {
    svg += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", F::kLeft,
                     Scale::y(p / 100.0), F::kRight, Scale::y(p / 100.0));
  }
  svg += "</g>\n";
  svg +=
      formatted("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f\" fill=\"none\" stroke=\"#333333\"/>\n",
                F::kLeft, F::kTop, F::kLeft, F::kBottom, F::kRight, F::kBottom);
  for (double t : layout.ticks) {
    svg += text_element(scale.x(t), F::kBottom + 20, tick_label(t, layout.step),
                        " text-anchor=\"middle\"");
  }
  for (int p = 0; p <= 100; p += 20) {
    svg += text_element(F::kLeft - 8, Scale::y(p / 100.0) + 4, std::to_string(p) + "%",
                        " text-anchor=\"end\"");
  }
  svg += text_element((F::kLeft + F::kRight) / 2, F::kBottom + 46, layout.axis_title,
                      " text-anchor=\"middle\"");
  svg += text_element(24, (F::kTop + F::kBottom) / 2, "시행의 비율",
                      formatted(" text-anchor=\"middle\" transform=\"rotate(-90 24 %.1f)\"",
                                (F::kTop + F::kBottom) / 2)
                          .c_str());

  for (const ChartLine& line : layout.lines) {
    // The class says which cost a curve is of, for a reader of the file.
    svg +=
        "<path class=\"" + std::string(line.total ? "total-cost" : "attempt-cost") + "\" d=\"" +
        path_data(line) + "\" fill=\"none\" stroke=\"" + curve_colour(line.event) +
        (line.dashed ? "\" stroke-dasharray=\"7 4\"" : "\"") +
        (line.main ? " stroke-width=\"3\"/>\n" : " stroke-width=\"2\" stroke-opacity=\"0.85\"/>\n");
  }

  // The mean (replacements included) and the budget as vertical lines.
  const auto vertical = [](double x, const char* stroke, const char* dash) {
    return formatted(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.5\" "
        "stroke-dasharray=\"%s\"/>\n",
        x, F::kTop, x, F::kBottom, stroke, dash);
  };
  svg += vertical(layout.mean_x, kMeanColour, "6 4");
  svg += text_element(layout.mean_label.at.x, layout.mean_label.at.y, layout.mean_label.text,
                      (std::string(layout.mean_label.anchor_end ? " text-anchor=\"end\"" : "") +
                       " fill=\"" + kMeanColour + "\"")
                          .c_str());
  if (layout.budget_x) {
    svg += vertical(*layout.budget_x, kBudgetColour, "2 3");
    // Where it meets the total cost's curve, at the share its label gives.
    svg += formatted(
        "<rect class=\"budget-point\" x=\"%.1f\" y=\"%.1f\" width=\"8\" height=\"8\" "
        "fill=\"%s\" stroke=\"#ffffff\" stroke-width=\"1\"/>\n",
        layout.budget_point.x - 4, layout.budget_point.y - 4, kBudgetColour);
    svg += label_element(layout.budget_label, std::string(" fill=\"") + kBudgetColour + "\"");
  }

  const char* colour = curve_colour(input.curves.main.event);
  for (const ChartMark& mark : layout.marks) {
    svg += formatted(
        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4.5\" fill=\"%s\" stroke=\"#ffffff\" "
        "stroke-width=\"1.5\"/>\n",
        mark.point.x, mark.point.y, colour);
    if (mark.leader) {
      svg += formatted(
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999999\" "
          "stroke-width=\"1\"/>\n",
          mark.leader->first.x, mark.leader->first.y, mark.leader->second.x, mark.leader->second.y);
    }
    svg += label_element(mark.label);
  }

  // The legend, in the lower right, which rising curves leave empty.
  if (!layout.legend.empty()) {
    const double height = 22.0 * static_cast<double>(layout.legend.size()) + 10;
    int widest = 0;
    for (const ChartLegendEntry& entry : layout.legend) {
      widest = std::max(widest, display_width(entry.text));
    }
    const double width = std::max(190.0, 56.0 + 7.0 * widest);
    const double left = F::kRight - width - 10;
    double y = F::kBottom - height - 8 + 20;
    svg += formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#ffffff\" "
        "stroke=\"#cccccc\"/>\n",
        left, y - 16, width, height);
    for (const ChartLegendEntry& entry : layout.legend) {
      svg += formatted(
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
          "stroke-width=\"%d\"%s/>\n",
          left + 10, y, left + 38, y, curve_colour(entry.event),
          entry.event == input.curves.main.event ? 3 : 2,
          entry.dashed ? " stroke-dasharray=\"7 4\"" : "");
      svg += text_element(left + 46, y + 4, entry.text);
      y += 22;
    }
  }

  // Say so when costlier trials run past the right end.
  if (layout.beyond_share > 0.0) {
    svg += text_element(
        F::kRight, F::kHeight - 14,
        "오른쪽 끝보다 비싼 시행 " + percent(layout.beyond_share) + "는 끝까지 그리지 않았습니다",
        " text-anchor=\"end\" fill=\"#777777\" font-size=\"12\"");
  }
  return svg + "</svg>\n";
}

std::string render_svg(const RunResult& result) { return cost_chart_svg(chart_input(result)); }
