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

// Labels near the right end go to the left of their line.
constexpr double kRightMargin = 180;

std::string number(double value) { return formatted("%.1f", value); }

std::string eok(double units) { return amount_text(units / kEok); }

struct Scale {
  double x_max = 1.0;  // currency units at the right end of the axis
  ChartBox box;
  double x(double units) const {
    return box.left + (box.right - box.left) * std::min(units, x_max) / x_max;
  }
  double y(double share) const { return box.bottom - (box.bottom - box.top) * share; }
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
  line.points.push_back({scale.x(curve.costs.empty() ? 0.0 : curve.costs.front()), scale.y(0.0)});
  for (std::size_t k = 0; k < curve.costs.size(); ++k) {
    if (curve.costs[k] > scale.x_max) {
      line.points.push_back({scale.x(scale.x_max), scale.y(share_at_or_below(curve, scale.x_max))});
      break;
    }
    line.points.push_back({scale.x(curve.costs[k]), scale.y(curve.shares[k])});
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

// The colours one look draws with, and whether it is the page's: classes on
// what the dark variant recolours, and dash patterns beside the colours.
struct Look {
  bool page = false;
  const char* background;
  const char* muted;  // the subtitle
  const char* note;
  const char* grid;
  const char* axis;
  const char* mean;
  const char* budget;
  const char* leader;
  const char* legend_border;
};

// On white every text stands at 4.5:1 or more (the subtitle 7.5, the note
// 5.7, the budget 5.6) and every line at 3:1 or more (the grid and the
// legend's frame 3.0, the leaders 4.5). The console's picture and the
// page's draw in the same colours; only the page's carries the dark variant
// (dark_style()), whose colours keep the same ratios against its background.
constexpr Look kConsoleLook = {false,     "#ffffff", "#555555", "#666666", "#949494",
                               "#333333", "#444444", "#a35200", "#767676", "#949494"};
constexpr Look kPageLook = {true,      "#ffffff", "#555555", "#666666", "#949494",
                            "#333333", "#444444", "#a35200", "#767676", "#949494"};

// Each event's curve: its colour on white (in the console's picture too), its
// colour on the page's dark background, and its dash on the page when it is
// not the asked event (the asked one's total cost is solid and its attempt
// cost "7 4", as in the console). A look or two to spare, so that a new event
// draws without one of its own.
struct EventLook {
  const char* light;
  const char* dark;
  const char* dash;
};
constexpr EventLook kEventLooks[] = {
    {"#1f5fbf", "#6ea8ff", "12 5"},     {"#c0392b", "#ff7b6e", "2 4"},
    {"#1e8449", "#4cc777", "12 4 2 4"}, {"#7d3c98", "#c49bff", "5 3 1 3"},
    {"#9a7d0a", "#e5c040", "9 3 3 3"},  {"#117a65", "#3fd1b0", "1 3"},
};
static_assert(std::size(kEventLooks) >= kEventCount, "every event needs a look in kEventLooks");

const EventLook& event_look(int event) {
  return kEventLooks[static_cast<std::size_t>(event) % std::size(kEventLooks)];
}

// The root's class scopes these rules to the chart, which the page puts
// inline among its own elements. Author rules win over the presentation
// attributes that carry the light colours.
std::string dark_style() {
  std::string style =
      "<style>\n"
      "@media (prefers-color-scheme: dark) {\n"
      ".enhsim-chart .bg{fill:#121417}\n"
      ".enhsim-chart text{fill:#e8eaed}\n"
      ".enhsim-chart text.muted{fill:#aab0b8}\n"
      ".enhsim-chart text.mean{fill:#c2c7ce}\n"
      ".enhsim-chart text.budget{fill:#ffa040}\n"
      ".enhsim-chart .halo{stroke:#121417}\n"
      ".enhsim-chart .grid{stroke:#6b717a}\n"
      ".enhsim-chart .axis{stroke:#c2c7ce}\n"
      ".enhsim-chart .mean-line{stroke:#c2c7ce}\n"
      ".enhsim-chart .budget-line{stroke:#ffa040}\n"
      ".enhsim-chart .budget-point{fill:#ffa040;stroke:#121417}\n"
      ".enhsim-chart .leader{stroke:#8a9099}\n"
      ".enhsim-chart .legend-box{fill:#121417;stroke:#6b717a}\n";
  for (int e = 0; e < kEventCount; ++e) {
    style += ".enhsim-chart .e" + std::to_string(e) + "{stroke:" + event_look(e).dark + "}\n";
  }
  for (int e = 0; e < kEventCount; ++e) {
    style += ".enhsim-chart circle.e" + std::to_string(e) + "{fill:" + event_look(e).dark +
             ";stroke:#121417}\n";
  }
  return style + "}\n</style>\n";
}

// " class=\"name\"" on the page, nothing in the console's picture.
std::string page_class(const Look& look, const std::string& name) {
  return look.page ? " class=\"" + name + "\"" : "";
}

std::string event_class(int event) { return "e" + std::to_string(event); }

// A label drawn over lines: an outline in the background's colour under the
// glyphs keeps it legible.
std::string label_element(const Look& look, const ChartLabel& label, std::string extra = "",
                          const std::string& classes = "") {
  if (label.anchor_end) extra = " text-anchor=\"end\"" + extra;
  if (label.middle) extra = " text-anchor=\"middle\"" + extra;
  extra += page_class(look, classes.empty() ? "halo" : classes + " halo") +
           " paint-order=\"stroke\" stroke=\"" + look.background +
           "\" stroke-width=\"4\" stroke-linejoin=\"round\"";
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

// The rows of a phone's layout, in CSS px.
constexpr double kNarrowMinWidth = 280;  // narrower still is drawn at this and scaled down
constexpr double kNarrowPad = 8;
constexpr double kNarrowKeyLine = 26;  // the length of a key's sample line
constexpr double kNarrowTitleFont = 14;
constexpr double kNarrowFont = 12;
constexpr double kNarrowSmallFont = 11;

std::string chart_subtitle(std::size_t trials) {
  return "비용이 x 이하였던 시행의 비율(누적 분포), " + grouped(static_cast<double>(trials), 0) +
         "회 시뮬레이션";
}

std::string beyond_note(double share) {
  return "오른쪽 끝보다 비싼 시행 " + percent(share) + "는 끝까지 그리지 않았습니다";
}

// text in lines of at most room px, broken after its commas and, where a
// piece between them is wider than room, at its spaces.
std::vector<std::string> wrapped(std::string_view text, double font_px, double room) {
  std::vector<std::string> pieces;
  const auto split = [](std::string_view rest, std::string_view at, std::size_t keep) {
    std::vector<std::string> out;
    while (!rest.empty()) {
      const std::size_t cut = rest.find(at);
      const std::size_t end = cut == std::string_view::npos ? rest.size() : cut + keep;
      out.emplace_back(rest.substr(0, end));
      rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + at.size());
    }
    return out;
  };
  for (std::string& piece : split(text, ", ", 1)) {
    if (text_width_px(piece, font_px) <= room) {
      pieces.push_back(std::move(piece));
    } else {
      for (std::string& word : split(piece, " ", 0)) pieces.push_back(std::move(word));
    }
  }
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& piece : pieces) {
    const std::string joined = line.empty() ? piece : line + " " + piece;
    if (!line.empty() && text_width_px(joined, font_px) > room) {
      lines.push_back(std::move(line));
      line = piece;
    } else {
      line = joined;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// A position's label on a phone: on its point's row, right of it or, near
// the right end, left of it. The positions' shares lie at least 9% of the
// plot's height apart, more than a row of text, so no two labels meet.
ChartMark narrow_mark_at(ChartPoint point, std::string label, const ChartBox& box) {
  assert(0.09 * (box.bottom - box.top) > 1.2 * kNarrowFont);
  ChartMark mark;
  mark.point = point;
  const double width = text_width_px(label, kNarrowFont);
  const double baseline = point.y + 4;
  if (point.x + 8 + width <= box.width - 4) {
    mark.label.at = {point.x + 8, baseline};
  } else if (point.x - 8 - width >= box.left + 2) {
    mark.label.at = {point.x - 8, baseline};
    mark.label.anchor_end = true;
  } else {
    // Too wide for either side: against the right edge, over its own point
    // rather than another label's row.
    mark.label.at = {box.width - 4, baseline};
    mark.label.anchor_end = true;
  }
  mark.label.text = std::move(label);
  return mark;
}

// The ticks that get a label on a phone: from the left, each kept only where
// it stands clear of the last one kept, inside the picture.
std::vector<ChartLabel> narrow_tick_labels(const std::vector<double>& ticks, double step,
                                           const Scale& scale) {
  std::vector<ChartLabel> labels;
  double last_right = -1e9;
  for (double t : ticks) {
    std::string text = tick_label(t, step);
    const double half = text_width_px(text, kNarrowSmallFont) / 2;
    const double centre = std::clamp(scale.x(t), 2 + half, scale.box.width - 2 - half);
    if (centre - half < last_right + 10) continue;
    labels.push_back({std::move(text), {centre, scale.box.bottom + 16}, false, true});
    last_right = centre + half;
  }
  return labels;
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
  layout.page = input.width > 0.0;
  layout.narrow = layout.page && input.width < kNarrowChartWidth;
  const bool totals = input.curves.main_total.has_value();
  layout.axis_title = totals ? "시행 하나의 비용(실선: 노작값 포함 총비용, 점선: 강화 비용)"
                             : "시행 하나의 강화 비용(노작값 제외)";
  layout.mean_label.text = "평균값 " + eok(input.figures.mean) + "(노작값 포함)";
  if (input.budget) {
    layout.budget_label.text =
        "예산 " + typed_amount_text(*input.budget) + ": " + percent(input.budget_share);
  }

  const auto event_name = [](int event) {
    return "이벤트 " + std::to_string(event) + ": " + kEvents[event].label;
  };
  if (!input.curves.others.empty()) {
    std::vector<int> events = {input.curves.main.event};
    for (const CostCurve& curve : input.curves.others) events.push_back(curve.event);
    std::sort(events.begin(), events.end());
    for (int event : events) {
      layout.legend.push_back(
          {event, false, event_name(event) + (totals ? " 총비용" : ""), "", 0.0});
    }
    if (totals) {
      layout.legend.push_back(
          {input.curves.main.event, true,
           "이벤트 " + std::to_string(input.curves.main.event) + " 강화 비용(노작값 제외)", "",
           0.0});
    }
  } else if (totals) {
    layout.legend.push_back({input.curves.main.event, false, "총비용(노작값 포함)", "", 0.0});
    layout.legend.push_back({input.curves.main.event, true, "강화 비용(노작값 제외)", "", 0.0});
  }
  if (!input.axis_title.empty()) layout.axis_title = input.axis_title;
  for (const std::string& note : input.legend_notes) {
    layout.legend.push_back({input.curves.main.event, false, note, "", 0.0, true});
  }
  if (layout.page) {
    for (ChartLegendEntry& entry : layout.legend) {
      if (entry.dashed) {
        entry.dash = "7 4";
      } else if (entry.event != input.curves.main.event) {
        entry.dash = event_look(entry.event).dash;
      }
    }
  }

  if (layout.narrow) {
    // A phone's column: the title, the legend and the keys of the mean and
    // the budget each on rows of their own above the plot, so that nothing
    // but the marks' labels stands in it.
    const double width = std::max(input.width, kNarrowMinWidth);
    ChartBox& box = layout.box;
    box.width = width;
    box.left = 56;
    box.right = width - 16;
    const double text_room = width - 2 * kNarrowPad;
    double y = 8;
    for (const std::string& line : wrapped(input.title, kNarrowTitleFont, text_room)) {
      y += kNarrowTitleFont + 5;
      layout.title_lines.push_back({line, {width / 2, y}, false, true});
    }
    for (const std::string& line :
         wrapped(chart_subtitle(input.trials), kNarrowSmallFont, text_room)) {
      y += kNarrowSmallFont + 5;
      layout.subtitle_lines.push_back({line, {width / 2, y}, false, true});
    }
    y += 6;
    for (ChartLegendEntry& entry : layout.legend) {
      y += kNarrowFont + 5;
      entry.y = y;
    }
    y += kNarrowFont + 5;
    layout.mean_label.at = {kNarrowPad + kNarrowKeyLine + 6, y};
    if (input.budget) {
      y += kNarrowFont + 5;
      layout.budget_label.at = {kNarrowPad + kNarrowKeyLine + 6, y};
    }
    box.top = y + 16;
    box.bottom = box.top + std::clamp(0.72 * width, 220.0, 400.0);
    y = box.bottom + 16;  // the tick labels' baseline
    for (const std::string& line : wrapped(layout.axis_title, kNarrowSmallFont, text_room)) {
      y += kNarrowSmallFont + 5;
      layout.axis_title_lines.push_back({line, {(box.left + box.right) / 2, y}, false, true});
    }
    box.height = y + 12;
  }

  Scale scale;
  scale.x_max = layout.ticks.back();
  scale.box = layout.box;

  // Other events first, so the asked one is drawn on top; its attempt cost
  // last, as it carries the marks. With a total-cost curve beside it, the
  // attempt cost's is dashed, and so is its legend sample.
  for (const CostCurve& curve : input.curves.others) {
    layout.lines.push_back(line_of(curve, scale, false, totals, false));
    if (layout.page) layout.lines.back().dash = event_look(curve.event).dash;
  }
  if (totals) layout.lines.push_back(line_of(*input.curves.main_total, scale, true, true, false));
  layout.lines.push_back(line_of(input.curves.main, scale, true, false, totals));
  if (layout.page && totals) layout.lines.back().dash = "7 4";

  layout.mean_x = scale.x(input.figures.mean);
  if (input.budget) {
    layout.budget_x = scale.x(*input.budget * kEok);
    layout.budget_point = {*layout.budget_x, scale.y(input.budget_share)};
  }
  if (!layout.narrow) {
    const auto beside = [](double x, double dy) {
      const bool end = x > F::kRight - kRightMargin;
      return ChartLabel{"", {end ? x - 6 : x + 6, F::kTop + dy}, end};
    };
    std::string text = std::move(layout.mean_label.text);
    layout.mean_label = beside(layout.mean_x, -8);
    layout.mean_label.text = std::move(text);
    if (input.budget) {
      const double x = *layout.budget_x;
      // Away from the mean's line when the two stand close.
      const bool left = x > F::kRight - kRightMargin || (x < layout.mean_x && x - F::kLeft > 180);
      layout.budget_label.at = {left ? x - 6 : x + 6, F::kTop + 16};
      layout.budget_label.anchor_end = left;
    }
  }

  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    const ChartPoint point{scale.x(input.figures.positions[k]),
                           scale.y(kReportPercentiles[k] / 100.0)};
    std::string label =
        std::string(kReportPositionLabels[k]) + " " + eok(input.figures.positions[k]);
    layout.marks.push_back(layout.narrow
                               ? narrow_mark_at(point, std::move(label), layout.box)
                               : mark_at(point, std::move(label), input.curves.main, scale));
  }

  const CostCurve& main = totals ? *input.curves.main_total : input.curves.main;
  if (!main.costs.empty()) layout.beyond_share = share_above(main, scale.x_max);

  if (layout.narrow) {
    layout.tick_labels = narrow_tick_labels(layout.ticks, layout.step, scale);
    if (layout.beyond_share > 0.0) {
      double y = layout.box.height - 12;
      for (const std::string& line : wrapped(beyond_note(layout.beyond_share), kNarrowSmallFont,
                                             layout.box.width - 2 * kNarrowPad)) {
        y += kNarrowSmallFont + 5;
        layout.note_lines.push_back({line, {layout.box.width - kNarrowPad, y}, true});
      }
      layout.box.height = y + 12;
    }
  }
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

const char* curve_colour(int event) { return event_look(event).light; }

std::string cost_chart_svg(const ChartInput& input) {
  const ChartLayout layout = chart_layout(input);
  const Look& look = layout.page ? kPageLook : kConsoleLook;
  const ChartBox& box = layout.box;
  const bool narrow = layout.narrow;
  Scale scale;
  scale.x_max = layout.ticks.back();
  scale.box = box;
  // The attributes of a text in a colour of the look: the dark variant's class with it.
  const auto coloured = [&](const char* name, const char* colour) {
    return page_class(look, name) + " fill=\"" + colour + "\"";
  };
  const std::string small_font =
      narrow ? formatted(" font-size=\"%.0f\"", kNarrowSmallFont) : std::string();

  std::string svg = formatted(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\"%s width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"%s\" font-size=\"%.0f\">\n",
      page_class(look, "enhsim-chart").c_str(), box.width, box.height, box.width, box.height,
      kFontFamily, narrow ? kNarrowFont : 13.0);
  if (look.page) svg += dark_style();
  svg += formatted("<rect%s width=\"%.0f\" height=\"%.0f\" fill=\"%s\"/>\n",
                   page_class(look, "bg").c_str(), box.width, box.height, look.background);
  if (narrow) {
    for (const ChartLabel& line : layout.title_lines) {
      svg += text_element(
          line.at.x, line.at.y, line.text,
          formatted(" text-anchor=\"middle\" font-size=\"%.0f\"", kNarrowTitleFont).c_str());
    }
    for (const ChartLabel& line : layout.subtitle_lines) {
      svg += text_element(
          line.at.x, line.at.y, line.text,
          (" text-anchor=\"middle\"" + coloured("muted", look.muted) + small_font).c_str());
    }
  } else {
    svg += text_element(F::kWidth / 2, 30, input.title, " text-anchor=\"middle\" font-size=\"17\"");
    svg += text_element(F::kWidth / 2, 52, chart_subtitle(input.trials),
                        (" text-anchor=\"middle\"" + coloured("muted", look.muted)).c_str());
  }

  // Grid and axes.
  svg += "<g" + page_class(look, "grid") + " stroke=\"" + look.grid + "\" stroke-width=\"1\">\n";
  for (double t : layout.ticks) {
    svg += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", scale.x(t),
                     box.top, scale.x(t), box.bottom);
  }
  for (int p = 0; p <= 100; p += 20) {
    svg += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", box.left,
                     scale.y(p / 100.0), box.right, scale.y(p / 100.0));
  }
  svg += "</g>\n";
  svg += formatted("<path%s d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f\" fill=\"none\" stroke=\"%s\"/>\n",
                   page_class(look, "axis").c_str(), box.left, box.top, box.left, box.bottom,
                   box.right, box.bottom, look.axis);
  if (narrow) {
    for (const ChartLabel& label : layout.tick_labels) {
      svg += text_element(label.at.x, label.at.y, label.text,
                          (" text-anchor=\"middle\"" + small_font).c_str());
    }
  } else {
    for (double t : layout.ticks) {
      svg += text_element(scale.x(t), F::kBottom + 20, tick_label(t, layout.step),
                          " text-anchor=\"middle\"");
    }
  }
  for (int p = 0; p <= 100; p += 20) {
    svg += text_element(box.left - (narrow ? 6 : 8), scale.y(p / 100.0) + 4,
                        std::to_string(p) + "%", (" text-anchor=\"end\"" + small_font).c_str());
  }
  if (narrow) {
    for (const ChartLabel& line : layout.axis_title_lines) {
      svg += text_element(line.at.x, line.at.y, line.text,
                          (" text-anchor=\"middle\"" + small_font).c_str());
    }
  } else {
    svg += text_element((F::kLeft + F::kRight) / 2, F::kBottom + 46, layout.axis_title,
                        " text-anchor=\"middle\"");
  }
  const double side_x = narrow ? 12 : 24;
  const double middle_y = (box.top + box.bottom) / 2;
  svg += text_element(
      side_x, middle_y, "시행의 비율",
      (formatted(" text-anchor=\"middle\" transform=\"rotate(-90 %.0f %.1f)\"", side_x, middle_y) +
       small_font)
          .c_str());

  for (const ChartLine& line : layout.lines) {
    // The class says which cost a curve is of, for a reader of the file.
    std::string dash;
    if (look.page) {
      if (!line.dash.empty()) dash = " stroke-dasharray=\"" + line.dash + "\"";
    } else if (line.dashed) {
      dash = " stroke-dasharray=\"7 4\"";
    }
    svg +=
        "<path class=\"" + std::string(line.total ? "total-cost" : "attempt-cost") +
        (look.page ? " " + event_class(line.event) : "") + "\" d=\"" + path_data(line) +
        "\" fill=\"none\" stroke=\"" + curve_colour(line.event) + "\"" + dash +
        (line.main ? " stroke-width=\"3\"/>\n" : " stroke-width=\"2\" stroke-opacity=\"0.85\"/>\n");
  }

  // The mean (replacements included) and the budget as vertical lines; on a
  // phone their keys stand above the plot, each with a sample of its line.
  const auto vertical = [&](double x, const char* name, const char* stroke, const char* dash) {
    return formatted(
        "<line%s x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
        "stroke-width=\"1.5\" stroke-dasharray=\"%s\"/>\n",
        page_class(look, name).c_str(), x, box.top, x, box.bottom, stroke, dash);
  };
  const auto key_sample = [&](const ChartLabel& label, const char* name, const char* stroke,
                              const char* dash) {
    const double y = label.at.y - 4;
    return formatted(
        "<line%s x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
        "stroke-width=\"2\" stroke-dasharray=\"%s\"/>\n",
        page_class(look, name).c_str(), kNarrowPad, y, kNarrowPad + kNarrowKeyLine, y, stroke,
        dash);
  };
  svg += vertical(layout.mean_x, "mean-line", look.mean, "6 4");
  if (narrow) svg += key_sample(layout.mean_label, "mean-line", look.mean, "6 4");
  svg += text_element(layout.mean_label.at.x, layout.mean_label.at.y, layout.mean_label.text,
                      (std::string(layout.mean_label.anchor_end ? " text-anchor=\"end\"" : "") +
                       coloured("mean", look.mean))
                          .c_str());
  if (layout.budget_x) {
    svg += vertical(*layout.budget_x, "budget-line", look.budget, "2 3");
    // Where it meets the total cost's curve, at the share its label gives.
    svg += formatted(
        "<rect class=\"budget-point\" x=\"%.1f\" y=\"%.1f\" width=\"8\" height=\"8\" "
        "fill=\"%s\" stroke=\"%s\" stroke-width=\"1\"/>\n",
        layout.budget_point.x - 4, layout.budget_point.y - 4, look.budget, look.background);
    if (narrow) svg += key_sample(layout.budget_label, "budget-line", look.budget, "2 3");
    svg += label_element(look, layout.budget_label, std::string(" fill=\"") + look.budget + "\"",
                         "budget");
  }

  const int main_event = input.curves.main.event;
  for (const ChartMark& mark : layout.marks) {
    svg += formatted(
        "<circle%s cx=\"%.1f\" cy=\"%.1f\" r=\"4.5\" fill=\"%s\" stroke=\"%s\" "
        "stroke-width=\"1.5\"/>\n",
        page_class(look, event_class(main_event)).c_str(), mark.point.x, mark.point.y,
        curve_colour(main_event), look.background);
    if (mark.leader) {
      svg += formatted(
          "<line%s x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
          "stroke-width=\"1\"/>\n",
          page_class(look, "leader").c_str(), mark.leader->first.x, mark.leader->first.y,
          mark.leader->second.x, mark.leader->second.y, look.leader);
    }
    svg += label_element(look, mark.label);
  }

  const auto legend_sample = [&](const ChartLegendEntry& entry, double x0, double x1, double y) {
    std::string dash;
    if (look.page) {
      if (!entry.dash.empty()) dash = " stroke-dasharray=\"" + entry.dash + "\"";
    } else if (entry.dashed) {
      dash = " stroke-dasharray=\"7 4\"";
    }
    return formatted(
               "<line%s x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
               "stroke-width=\"%d\"",
               page_class(look, event_class(entry.event)).c_str(), x0, y, x1, y,
               curve_colour(entry.event), entry.event == main_event ? 3 : 2) +
           dash + "/>\n";
  };
  if (narrow) {
    // Its rows above the plot.
    for (const ChartLegendEntry& entry : layout.legend) {
      if (!entry.note) {
        svg += legend_sample(entry, kNarrowPad, kNarrowPad + kNarrowKeyLine, entry.y - 4);
      }
      svg += text_element(kNarrowPad + kNarrowKeyLine + 6, entry.y, entry.text);
    }
  } else if (!layout.legend.empty()) {
    // The legend, in the lower right, which rising curves leave empty.
    const double height = 22.0 * static_cast<double>(layout.legend.size()) + 10;
    int widest = 0;
    for (const ChartLegendEntry& entry : layout.legend) {
      widest = std::max(widest, display_width(entry.text));
    }
    const double width = std::max(190.0, 56.0 + 7.0 * widest);
    const double left = F::kRight - width - 10;
    double y = F::kBottom - height - 8 + 20;
    svg += formatted(
        "<rect%s x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" "
        "stroke=\"%s\"/>\n",
        page_class(look, "legend-box").c_str(), left, y - 16, width, height, look.background,
        look.legend_border);
    for (const ChartLegendEntry& entry : layout.legend) {
      if (!entry.note) svg += legend_sample(entry, left + 10, left + 38, y);
      svg += text_element(left + 46, y + 4, entry.text);
      y += 22;
    }
  }

  // Say so when costlier trials run past the right end.
  if (narrow) {
    for (const ChartLabel& line : layout.note_lines) {
      svg += text_element(
          line.at.x, line.at.y, line.text,
          (" text-anchor=\"end\"" + coloured("muted", look.note) + small_font).c_str());
    }
  } else if (layout.beyond_share > 0.0) {
    svg += text_element(
        F::kRight, F::kHeight - 14, beyond_note(layout.beyond_share),
        (" text-anchor=\"end\"" + coloured("muted", look.note) + " font-size=\"12\"").c_str());
  }
  return svg + "</svg>\n";
}

std::string render_svg(const RunResult& result) { return cost_chart_svg(chart_input(result)); }

double text_width_px(std::string_view text, double font_px) {
  int characters = 0;
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const int wide = display_width(text) - characters;
  return font_px * (wide + 0.6 * (characters - wide));
}
