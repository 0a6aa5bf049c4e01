#include "output/svg_chart.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "text/text_format.h"
#include "model/events.h"
#include "model/settings.h"

namespace {

// The picture's frame, in SVG user units (pixels at 100% zoom).
constexpr double kWidth = 960;
constexpr double kHeight = 600;
constexpr double kLeft = 96;  // plot area
constexpr double kRight = 900;
constexpr double kTop = 84;
constexpr double kBottom = 516;

constexpr const char* kFontFamily =
    "'Malgun Gothic', 'Apple SD Gothic Neo', 'Noto Sans CJK KR', 'Noto Sans KR', sans-serif";
constexpr const char* kBudgetColour = "#e67e00";
constexpr const char* kMeanColour = "#444444";

// Positions of the report that get a mark, with their labels.
constexpr const char* kMarkLabels[kReportPercentiles.size()] = {
    "상위 1%", "상위 10%", "상위 25%", "중앙값", "하위 25%", "하위 10%", "하위 1%"};

std::string number(double value) { return formatted("%.1f", value); }

// 10,000억 is 1조: once the axis steps by 1,000억 or more, its labels and
// the marks count 조, so they stay short.
bool counts_jo(double step) { return step / kEok >= 1000.0; }

std::string amount_text(double units, bool jo) {
  return jo ? grouped(units / kEok / 10000.0, 2) + "조" : grouped(units / kEok, 2) + "억";
}

struct Scale {
  double x_max = 1.0;  // currency units at the right end of the axis
  double x(double units) const { return kLeft + (kRight - kLeft) * std::min(units, x_max) / x_max; }
  static double y(double share) { return kBottom - (kBottom - kTop) * share; }
};

// Room on the right for the costliest quarter of the body of the
// distribution, and for the mean and the budget lines.
double axis_end(const ChartInput& input) {
  double end = 0.0;
  const auto room_for = [&](const ChartCurve& curve) {
    if (curve.costs.empty()) return;
    // The first point at or above 99% of the trials.
    auto it = std::lower_bound(curve.shares.begin(), curve.shares.end(), 0.99);
    if (it == curve.shares.end()) --it;
    end = std::max(end, 1.25 * curve.costs[static_cast<std::size_t>(it - curve.shares.begin())]);
  };
  room_for(input.main);
  for (const ChartCurve& curve : input.others) room_for(curve);
  end = std::max({end, input.figures.mean * 1.05, input.figures.positions.back() * 1.1});
  if (input.budget) end = std::max(end, *input.budget * kEok * 1.05);
  return end > 0.0 ? end : kEok;  // all free: one 억 of axis around the zero
}

std::string text_element(double x, double y, std::string_view text, const char* extra = "") {
  return formatted("<text x=\"%.1f\" y=\"%.1f\"%s>", x, y, extra) + xml_escape(text) + "</text>\n";
}

// A label drawn over lines: a white outline under the glyphs keeps it legible.
std::string label_element(double x, double y, std::string_view text, std::string extra = "") {
  extra +=
      " paint-order=\"stroke\" stroke=\"#ffffff\" stroke-width=\"4\" stroke-linejoin=\"round\"";
  return text_element(x, y, text, extra.c_str());
}

std::string curve_path(const ChartCurve& curve, const Scale& scale) {
  std::string d = "M";
  d += number(scale.x(curve.costs.empty() ? 0.0 : curve.costs.front()));
  d += ",";
  d += number(Scale::y(0.0));
  for (std::size_t k = 0; k < curve.costs.size(); ++k) {
    if (curve.costs[k] > scale.x_max) {
      // The tail beyond the axis: the curve runs to the right edge at the
      // share it had there.
      d += " L" + number(scale.x(scale.x_max)) + "," +
           number(Scale::y(k > 0 ? curve.shares[k - 1] : 0.0));
      break;
    }
    d += " L" + number(scale.x(curve.costs[k])) + "," + number(Scale::y(curve.shares[k]));
  }
  return d;
}

}  // namespace

ChartCurve chart_curve(int event, std::span<const TrialRecord> velt, std::size_t max_points) {
  assert(!velt.empty() && max_points >= 2);
  ChartCurve curve;
  curve.event = event;
  const std::size_t n = velt.size();
  const std::size_t points = std::min(n, max_points);
  for (std::size_t k = 0; k < points; ++k) {
    // Evenly spaced ranks from the cheapest to the costliest trial.
    const std::size_t i = points == 1 ? n - 1 : k * (n - 1) / (points - 1);
    curve.costs.push_back(velt[i].cost);
    curve.shares.push_back(static_cast<double>(i + 1) / static_cast<double>(n));
  }
  return curve;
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
  const double eok = units / kEok;
  const double step_eok = step / kEok;
  const bool jo = counts_jo(step);
  const double value = jo ? eok / 10000.0 : eok;
  const double unit_step = jo ? step_eok / 10000.0 : step_eok;
  const int decimals =
      unit_step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(unit_step) - 1e-9));
  return grouped(value, std::min(decimals, 6)) + (jo ? "조" : "억");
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

double chart_axis_end(const ChartInput& input) { return axis_ticks(axis_end(input)).back(); }

std::string cost_chart_svg(const ChartInput& input) {
  const std::vector<double> ticks = axis_ticks(axis_end(input));
  const double step = ticks[1] - ticks[0];
  const bool jo = counts_jo(step);
  Scale scale;
  scale.x_max = ticks.back();

  std::string svg = formatted(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"%s\" font-size=\"13\">\n",
      kWidth, kHeight, kWidth, kHeight, kFontFamily);
  svg += formatted("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", kWidth, kHeight);
  svg += text_element(kWidth / 2, 30, input.title, " text-anchor=\"middle\" font-size=\"17\"");
  svg += text_element(kWidth / 2, 52,
                      "비용이 x 이하였던 시행의 비율(누적 분포), " +
                          grouped(static_cast<double>(input.trials), 0) + "회 시뮬레이션",
                      " text-anchor=\"middle\" fill=\"#555555\"");

  // Grid and axes.
  svg += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
  for (double t : ticks) {
    svg += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", scale.x(t), kTop,
                     scale.x(t), kBottom);
  }
  for (int p = 0; p <= 100; p += 20) {
    svg += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", kLeft,
                     Scale::y(p / 100.0), kRight, Scale::y(p / 100.0));
  }
  svg += "</g>\n";
  svg +=
      formatted("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f\" fill=\"none\" stroke=\"#333333\"/>\n",
                kLeft, kTop, kLeft, kBottom, kRight, kBottom);
  for (double t : ticks) {
    svg += text_element(scale.x(t), kBottom + 20, tick_label(t, step), " text-anchor=\"middle\"");
  }
  for (int p = 0; p <= 100; p += 20) {
    svg += text_element(kLeft - 8, Scale::y(p / 100.0) + 4, std::to_string(p) + "%",
                        " text-anchor=\"end\"");
  }
  svg += text_element((kLeft + kRight) / 2, kBottom + 46, "시행 하나의 강화 비용(노작값 제외)",
                      " text-anchor=\"middle\"");
  svg += text_element(
      24, (kTop + kBottom) / 2, "시행의 비율",
      formatted(" text-anchor=\"middle\" transform=\"rotate(-90 24 %.1f)\"", (kTop + kBottom) / 2)
          .c_str());

  // Other events first, so the asked one is drawn on top.
  for (const ChartCurve& curve : input.others) {
    svg += "<path d=\"" + curve_path(curve, scale) + "\" fill=\"none\" stroke=\"" +
           curve_colour(curve.event) + "\" stroke-width=\"2\" stroke-opacity=\"0.85\"/>\n";
  }
  const char* colour = curve_colour(input.main.event);
  svg += "<path d=\"" + curve_path(input.main, scale) + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"3\"/>\n";

  // The mean (replacements included) and the budget as vertical lines.
  const auto vertical = [&](double units, const char* stroke, const char* dash) {
    return formatted(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.5\" "
        "stroke-dasharray=\"%s\"/>\n",
        scale.x(units), kTop, scale.x(units), kBottom, stroke, dash);
  };
  const auto anchor_for = [&](double x) { return x > kRight - 180 ? " text-anchor=\"end\"" : ""; };
  const auto beside = [&](double x) { return x > kRight - 180 ? x - 6 : x + 6; };
  const double mean_x = scale.x(input.figures.mean);
  svg += vertical(input.figures.mean, kMeanColour, "6 4");
  svg += text_element(beside(mean_x), kTop - 8,
                      "평균값 " + amount_text(input.figures.mean, jo) + "(노작값 포함)",
                      (std::string(anchor_for(mean_x)) + " fill=\"" + kMeanColour + "\"").c_str());
  if (input.budget) {
    const double x = scale.x(*input.budget * kEok);
    svg += vertical(*input.budget * kEok, kBudgetColour, "2 3");
    // Away from the mean's line when the two stand close.
    const bool left = x > kRight - 180 || (x < mean_x && x - kLeft > 180);
    svg += label_element(
        left ? x - 6 : x + 6, kTop + 16,
        "예산 " + amount_text(*input.budget * kEok, jo) + ": " + percent(input.budget_share),
        std::string(left ? " text-anchor=\"end\"" : "") + " fill=\"" + kBudgetColour + "\"");
  }

  // The report's seven positions on the asked event's curve. Below and to
  // the right of a point of a rising curve there is only empty plot, and so
  // above and to its left; a label goes below-right unless that runs into
  // the axis or past the right end.
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    const double x = scale.x(input.figures.positions[k]);
    const double y = Scale::y(kReportPercentiles[k] / 100.0);
    svg += formatted(
        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4.5\" fill=\"%s\" stroke=\"#ffffff\" "
        "stroke-width=\"1.5\"/>\n",
        x, y, colour);
    const std::string label =
        std::string(kMarkLabels[k]) + " " + amount_text(input.figures.positions[k], jo);
    const double width = 7.5 * display_width(label);
    if (y + 22 <= kBottom && x + 7 + width <= kWidth - 8) {
      svg += label_element(x + 7, y + 18, label);
    } else if (x - 7 - width >= kLeft + 4 && y - 22 >= kTop) {
      svg += label_element(x - 7, y - 8, label, " text-anchor=\"end\"");
    } else {
      // Low and to the left: along the axis, right of where the curve
      // has risen above the label, with a line to its point.
      const double baseline = std::min(y + 18, kBottom - 6);
      const double top_share = (kBottom - (baseline - 14)) / (kBottom - kTop);
      const auto above =
          std::lower_bound(input.main.shares.begin(), input.main.shares.end(), top_share + 0.01);
      double start = x + 7;
      if (above != input.main.shares.end()) {
        const auto at = static_cast<std::size_t>(above - input.main.shares.begin());
        start = std::max(start, scale.x(input.main.costs[at]) + 8);
      }
      if (start > x + 14) {
        svg += formatted(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999999\" "
            "stroke-width=\"1\"/>\n",
            x + 4, y, start - 3, baseline - 4);
      }
      svg += label_element(start, baseline, label);
    }
  }

  // The legend, in the lower right, which rising curves leave empty.
  if (!input.others.empty()) {
    std::vector<const ChartCurve*> all = {&input.main};
    for (const ChartCurve& curve : input.others) all.push_back(&curve);
    std::sort(all.begin(), all.end(),
              [](const ChartCurve* a, const ChartCurve* b) { return a->event < b->event; });
    const double height = 22.0 * static_cast<double>(all.size()) + 10;
    const double left = kRight - 200;
    double y = kBottom - height - 8 + 20;
    svg += formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"190\" height=\"%.1f\" fill=\"#ffffff\" "
        "stroke=\"#cccccc\"/>\n",
        left, y - 16, height);
    for (const ChartCurve* curve : all) {
      svg += formatted(
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
          "stroke-width=\"%d\"/>\n",
          left + 10, y, left + 38, y, curve_colour(curve->event), curve == &input.main ? 3 : 2);
      svg += text_element(
          left + 46, y + 4,
          "이벤트 " + std::to_string(curve->event) + ": " + kEvents[curve->event].label);
      y += 22;
    }
  }

  // Say so when costlier trials run past the right end.
  double beyond = 0.0;
  for (std::size_t k = 0; k < input.main.costs.size(); ++k) {
    if (input.main.costs[k] > scale.x_max) {
      beyond = 1.0 - (k > 0 ? input.main.shares[k - 1] : 0.0);
      break;
    }
  }
  if (beyond > 0.0) {
    svg +=
        text_element(kRight, kHeight - 14,
                     "오른쪽 끝보다 비싼 시행 " + percent(beyond) + "는 끝까지 그리지 않았습니다",
                     " text-anchor=\"end\" fill=\"#777777\" font-size=\"12\"");
  }
  return svg + "</svg>\n";
}
