/*
 * Renders a set's simulated result four ways: plain text for the terminal, one JSON line, the
 * page's figures object (cards, a sentence on positions, tables) and an SVG chart of the total
 * cost. plan_items_table builds the items' table once, and both the text and the page use it. The
 * total's positions and intervals appear in the text block and in the page tables under the same
 * caption. The budget, histogram and comparison are written only when the result carries them, and
 * the comparison is followed by the same note in text and on the page. The chart path needs
 * result.chart.
 */
#include "output/plan_output.h"

#include <cassert>

#include "model/settings.h"
#include "output/json_output.h"
#include "output/text_output.h"
#include "text/amount_text.h"
#include "text/text_format.h"

namespace {

// Converts currency units to 억 before formatting; units equal to 3 × kEok print as
// amount_text(3.0).
std::string eok(double units) { return amount_text(units / kEok); }

// The most items the chart's legend lists by name; the rest are counted.
constexpr std::size_t kChartLegendItems = 8;

std::string stars_text(const RunSettings& s) {
  // Start and final stars joined by an arrow, so stari 12 and starf 22 give "12->22".
  return std::to_string(s.stari) + "->" + std::to_string(s.starf);
}

std::string fixed_settings_text(const RunSettings& s) {
  // The three settings in the order the table's head names them, stc/mvp/pcbang, joined by
  // slashes.
  return std::to_string(s.stc) + "/" + std::to_string(s.mvp) + "/" + std::to_string(s.pcbang);
}

constexpr const char* kPositionsCaption =
    "세트 총비용의 위치와 95% 구간(정렬한 총비용의 순위로 구한 값)";
constexpr const char* kCompareNote =
    "모든 항목을 그 이벤트로 바꾸어 세트 전체를 다시 돌린 결과입니다";

// "세트: 항목 3개, 항목마다 20,000회, 시드 7"
std::string plan_heading(const PlanResult& result) {
  return "세트: 항목 " + std::to_string(result.items.size()) + "개, 항목마다 " +
         grouped(static_cast<double>(result.trials), 0) + "회, 시드 " + std::to_string(result.seed);
}

std::string items_table(const PlanResult& result) {
  const FigureTable table = plan_items_table(result);
  std::vector<std::vector<std::string>> rows = {table.head};
  rows.insert(rows.end(), table.rows.begin(), table.rows.end());
  // The head goes in as the first row so it is laid out with the rows. notes[0] and notes[1] are
  // indexed directly because plan_items_table always supplies exactly two notes; the first
  // continues onto a second indented line after a comma.
  return table_lines_within(rows, true, kTextColumns) + "  " + table.notes[0] + ",\n  " +
         table.notes[1] + "\n";
}

std::string total_block(const PlanResult& result) {
  const PlanTotal& t = result.total;
  std::string out = "\n[세트 전체: 시행마다 모든 항목의 총비용(노작값 포함)을 더한 값]\n";
  out += "평균값: " + eok(t.mean) + " (정확 " + eok(t.mean_exact) + ", 표준오차 " +
         eok(t.standard_error) + ")\n";
  out += "평균 파괴횟수: " + grouped(t.destructions, 2) + " (정확 " +
         grouped(t.destructions_exact, 2) + ")\n";
  out += "어느 항목도 파괴되지 않을 확률: 정확 " + percent(t.no_destruction_exact) + ", 모의 " +
         percent(t.no_destruction) + "\n";
  // The positions and their 95% intervals close the total's block, after the mean, destructions
  // and no-destruction lines.
  return out + format_position_intervals(kPositionsCaption, t.positions, t.intervals);
}

std::string budget_lines(const BudgetFigure& figure) {
  // The standard error is a fraction, scaled by 100 to print in percentage points; 0.0012 prints
  // as "0.12%p".
  return "\n예산 " + typed_amount_text(figure.amount) +
         " 이내로 세트 전체가 목표에 도달할 확률: " + percent(figure.share) + "\n  95% 구간 " +
         interval_text(figure.interval95) +
         formatted(", 표준오차 %.2f%%p\n", 100.0 * figure.standard_error);
}

// The histogram's legend: where each item's mean stands against the total.
std::string item_means_lines(const PlanResult& result) {
  std::string out = "항목마다 평균값(노작값 포함, 모의):\n";
  for (std::size_t k = 0; k < result.items.size(); ++k) {
    out += "  " + plan_item_label(result.items[k].item, k) + " " + eok(result.items[k].mean) + "\n";
  }
  return out;
}

std::string item_json(const PlanItemFigures& f) {
  std::string out = "{";
  json_field(out, "name", json_string(f.item.name));
  json_settings_fields(out, f.item.settings);
  json_field(out, "mean", json_amount(f.mean));
  json_field(out, "mean_exact", json_amount(f.mean_exact));
  json_field(out, "destructions", json_number(f.destructions));
  json_field(out, "destructions_exact", json_number(f.destructions_exact));
  json_field(out, "no_destruction_exact", json_number(f.no_destruction_exact));
  json_field(out, "share", json_number(f.share));
  return out + "}";
}

std::string total_json(const PlanTotal& t) {
  std::string out = "{";
  json_field(out, "mean", json_amount(t.mean));
  json_field(out, "mean_exact", json_amount(t.mean_exact));
  json_field(out, "standard_error", json_amount(t.standard_error));
  json_field(out, "destructions", json_number(t.destructions));
  json_field(out, "destructions_exact", json_number(t.destructions_exact));
  json_field(out, "percentiles", json_percentiles(t.positions));
  json_field(out, "percentile_intervals", json_percentile_intervals(t.intervals));
  json_field(out, "no_destruction", json_exact_simulated(t.no_destruction_exact, t.no_destruction));
  // The "budget" key is present only when a budget was asked for; otherwise the object has no such
  // key.
  if (t.budget) json_field(out, "budget", json_budget(*t.budget));
  return out + "}";
}

}  // namespace

FigureTable plan_items_table(const PlanResult& result) {
  // The head has ten columns, and each row pushed below has ten cells in the same order; the two
  // notes are the ones items_table indexes.
  FigureTable table{"plan-items",
                    "세트의 항목",
                    {"항목", "렙제", "별", "노작값", "이벤트", "stc/mvp/pcbang", "평균값(정확)",
                     "평균값(모의)", "파괴횟수", "비중"},
                    {},
                    {"평균값: 노작값 포함, 파괴횟수: 시행 하나의 평균(모의)",
                     "비중: 세트의 정확한 평균값에서 그 항목이 차지하는 몫"}};
  for (std::size_t k = 0; k < result.items.size(); ++k) {
    const PlanItemFigures& f = result.items[k];
    const RunSettings& s = f.item.settings;
    // The label takes the item's index k, which the legend notes and the histogram's item lines
    // also pass.
    table.rows.push_back({plan_item_label(f.item, k), std::to_string(s.level), stars_text(s),
                          typed_amount_text(s.nojak), std::to_string(s.event),
                          fixed_settings_text(s), eok(f.mean_exact), eok(f.mean),
                          grouped(f.destructions, 2), percent(f.share)});
  }
  return table;
}

std::vector<FigureCard> plan_figure_cards(const PlanResult& result) {
  const PlanTotal& t = result.total;
  // position_cards yields the median and 90% cards, which stand second and third, right after the
  // mean.
  const auto [median, p90] = position_cards(t.positions);
  std::vector<FigureCard> cards = {
      {"mean", "세트 평균 비용", eok(t.mean),
       "모든 항목, 노작값 포함. 정확 " + eok(t.mean_exact) + ", 표준오차 " + eok(t.standard_error)},
      median,
      p90,
      {"destructions", "평균 파괴횟수", grouped(t.destructions, 2),
       "모든 항목을 합친 시행 하나의 평균. 정확 " + grouped(t.destructions_exact, 2)},
      {"no-destruction", "어느 항목도 파괴 없이", percent(t.no_destruction),
       "모든 항목이 한 번도 파괴되지 않은 시행의 비율. 정확 " + percent(t.no_destruction_exact)},
  };
  // The budget card comes last, so the list holds five cards, or six with a budget.
  if (t.budget) cards.push_back(budget_card(*t.budget));
  return cards;
}

std::vector<FigureTable> plan_figure_tables(const PlanResult& result) {
  std::vector<FigureTable> tables = {plan_items_table(result)};
  // Only positions is filled in; the caption is then replaced so the page's table reads like the
  // text's block.
  ReportFigures figures;
  figures.positions = result.total.positions;
  tables.push_back(positions_table(figures, result.total.intervals));
  tables.back().caption = kPositionsCaption;
  if (result.histogram) tables.push_back(histogram_table(*result.histogram));
  if (!result.compare.empty()) {
    tables.push_back(compare_table(result.compare, result.seed, result.trials));
    // The note follows whatever notes compare_table already gave the table.
    tables.back().notes.push_back(kCompareNote);
  }
  return tables;
}

std::string render_plan_page_figures(const PlanResult& result) {
  const std::string inputs = plan_heading(result);
  // The heading is passed by address; the local string outlives the call because it is used within
  // this full expression.
  return page_figures_json(&inputs, plan_figure_cards(result),
                           positions_sentence("세트 전체의 총비용(노작값 포함)은",
                                              result.total.positions, result.trials),
                           plan_figure_tables(result));
}

std::string render_plan_text(const PlanResult& result, int columns) {
  std::string out = "\n[" + plan_heading(result) + "]\n";
  out += items_table(result);
  out += total_block(result);
  if (result.total.budget) out += budget_lines(*result.total.budget);
  if (result.histogram) {
    // The item means follow the histogram as its legend; without a histogram they are not printed.
    out += format_histogram(*result.histogram, columns);
    out += item_means_lines(result);
  }
  if (!result.compare.empty()) {
    out += format_compare(result.compare, result.seed, result.trials);
    // kCompareNote is a plain character pointer, so the leading std::string makes + concatenate
    // instead of doing pointer arithmetic.
    out += std::string("  ") + kCompareNote + "\n";
  }
  return out;
}

std::string render_plan_json(const PlanResult& result) {
  std::string items = "[";
  for (const PlanItemFigures& f : result.items) {
    // A comma goes before every item but the first: the string is just "[" (size 1) until an item
    // is added. No items give "[]".
    if (items.size() > 1) items += ',';
    items += item_json(f);
  }
  std::string plan = "{";
  json_field(plan, "trials", std::to_string(result.trials));
  json_field(plan, "seed", std::to_string(result.seed));
  json_field(plan, "items", items + "]");
  json_field(plan, "total", total_json(result.total));
  if (result.histogram) json_field(plan, "histogram", json_histogram(*result.histogram));
  if (!result.compare.empty()) json_field(plan, "compare", json_compare(result.compare));
  // The plan object is wrapped under a "plan" key and ends in a newline, giving a single JSON
  // line.
  std::string out = "{";
  json_field(out, "plan", plan + "}");
  return out + "}\n";
}

ChartInput plan_chart_input(const PlanResult& result) {
  // The assertion only checks in debug builds, and the curve is dereferenced a few lines below.
  assert(result.chart);
  ChartInput input;
  input.title = "세트 " + std::to_string(result.items.size()) + "개 항목의 총비용";
  input.curves.main = *result.chart;
  input.figures.mean = result.total.mean;
  input.figures.destructions = result.total.destructions;
  input.figures.positions = result.total.positions;
  input.trials = result.trials;
  if (result.total.budget) {
    input.budget = result.total.budget->amount;
    input.budget_share = result.total.budget->share;
  }
  input.axis_title = "세트의 시행 하나의 총비용(모든 항목, 노작값 포함)";
  // At most kChartLegendItems items are named; with 11 items, 8 are named and the next note reads
  // "그 밖의 항목 3개".
  for (std::size_t k = 0; k < result.items.size() && k < kChartLegendItems; ++k) {
    input.legend_notes.push_back(plan_item_label(result.items[k].item, k) + " 평균 " +
                                 eok(result.items[k].mean));
  }
  if (result.items.size() > kChartLegendItems) {
    input.legend_notes.push_back("그 밖의 항목 " +
                                 std::to_string(result.items.size() - kChartLegendItems) + "개");
  }
  return input;
}

std::string render_plan_svg(const PlanResult& result) {
  // Drawn by the same cost_chart_svg as a single run's chart, from the input built above.
  return cost_chart_svg(plan_chart_input(result));
}
