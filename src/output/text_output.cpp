/*
 * Turns a run's figures into the console's Korean text, and into FigureTable and FigureCard values
 * that hold the same figures as rows, notes and cards. Each table has one builder
 * (breakdown_table, compare_table and the rest), and the matching format_* function prints that
 * table through table_text, so the text and the table forms cannot drift apart. render_text puts
 * format_report first and then appends each entry of figure_entries that is present in the result.
 * Money is kept in currency units and divided by kEok only when written, so every amount reads in
 * 억. position_of finds where the 10%, median and 90% positions sit in kReportPercentiles at
 * compile time.
 */
#include "output/text_output.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "model/events.h"
#include "model/settings.h"
#include "output/figure_entries.h"
#include "output/render.h"
#include "text/amount_text.h"
#include "text/text_format.h"

namespace {

// A line with one "%.2f" conversion, however long its figure. The formats are
// constants of this file with "%%" for a literal percent sign.
void append_line(std::string& out, const char* format, double value) {
  out += formatted(format, value);
}

// "12->13 시도횟수:18.68": attempts per trial at a star, to the next one.
void append_attempts_line(std::string& out, int star, double value) {
  out += formatted("%d->%d 시도횟수:%.2f\n", star, star + 1, value);
}

// Where the median and the 90% position are among the report's positions.
constexpr std::size_t position_of(int pct) {
  // A linear search that can run at compile time. A percentile missing from the list gives size(),
  // which the static_assert below turns into a build error rather than an index past the end.
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    if (kReportPercentiles[k] == pct) return k;
  }
  return kReportPercentiles.size();
}
constexpr std::size_t kMedian = position_of(50);
constexpr std::size_t kNinety = position_of(90);
// Both indices read positions arrays in compare_table, position_cards and positions_sentence, so
// both must be found.
static_assert(kMedian < kReportPercentiles.size() && kNinety < kReportPercentiles.size());

// Converts currency units to 억 before amount_text words the amount.
std::string eok(double units) { return amount_text(units / kEok); }

// Floor for bar_room in format_histogram: however small width is, bars still get one column to
// scale into.
constexpr int kMinBar = 1;  // narrower terminals wrap; the figures stay readable

// Share of the trials in percent, "%6.2f%%".
std::string share_column(std::size_t count, std::size_t total) {
  char text[16];
  std::snprintf(text, sizeof text, "%6.2f%%",
                100.0 * static_cast<double>(count) / static_cast<double>(total));
  return text;
}

// A table's head and rows as the text format lays them out, within 80 columns.
std::string table_text(const FigureTable& table, bool first_left) {
  // The head goes in as the first row, so table_lines_within sizes each column over the head and
  // the rows alike.
  std::vector<std::vector<std::string>> cells = {table.head};
  cells.insert(cells.end(), table.rows.begin(), table.rows.end());
  return table_lines_within(cells, first_left, kTextColumns);
}

}  // namespace

std::string format_report(const ReportFigures& figures) {
  // Indexed like kReportPercentiles, so this array must have one format per percentile. The first
  // and last formats carry the blank lines that set the positions apart from the mean above and
  // the attempts below.
  static constexpr const char* kPositionFormats[kReportPercentiles.size()] = {
      "\n상위 1%%:  %.2f억\n", "상위 10%%: %.2f억\n", "상위 25%%: %.2f억\n",   "중앙값:   %.2f억\n",
      "하위 25%%: %.2f억\n",   "하위 10%%: %.2f억\n", "하위 1%%:  %.2f억\n\n",
  };
  std::string out;
  // Only money figures are divided by kEok; destructions and attempts are counts and print as they
  // are.
  append_line(out, "\n평균값: %.2f억\n", figures.mean / kEok);
  append_line(out, "평균 파괴횟수: %.2f\n", figures.destructions);
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    append_line(out, kPositionFormats[k], figures.positions[k] / kEok);
  }
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    append_attempts_line(out, kReportedStars[k], figures.attempts[k]);
  }
  return out;
}

std::string format_exact_block(const ExactBlock& exact) {
  // Titled apart from the report above it, whose lines it repeats with the
  // chain's figures.
  std::string out = "\n[정확한 기댓값: 시뮬레이션 결과가 아니라 마르코프 연쇄로 계산한 값]\n";
  // The mean is worded by amount_text here, not by format_report's fixed "%.2f억".
  out += "평균값: " + eok(exact.mean) + "\n";
  append_line(out, "평균 파괴횟수: %.2f\n", exact.destructions);
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    append_attempts_line(out, kReportedStars[k], exact.attempts[k]);
  }
  out += "시뮬레이션 평균값의 표준오차: " + eok(exact.standard_error) + "\n";
  return out;
}

std::string format_position_intervals(const ReportFigures& figures,
                                      const PositionIntervals& intervals) {
  return format_position_intervals(
      "위치의 95% 구간: 정렬한 비용의 순위로 구한 값(분포를 가정하지 않음)", figures.positions,
      intervals);
}

std::string format_position_intervals(
    std::string_view caption, const std::array<double, kReportPercentiles.size()>& positions,
    const PositionIntervals& intervals) {
  // The figures right-aligned in one column; the interval follows each.
  int value_columns = 0;
  // value_columns is the display width of the widest position in 억, so align_right ends every
  // figure in the same column.
  for (double position : positions) {
    value_columns = std::max(value_columns, display_width(eok(position)));
  }
  std::string out = "\n[" + std::string(caption) + "]\n";
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    const auto& interval = intervals[k];
    // A position without an interval gets a note that there are too few trials, in place of a
    // range.
    out += "  " + align_left(kReportPositionLabels[k], 8) + "  " +
           align_right(eok(positions[k]), value_columns) +
           (interval ? " (95% 구간 " + eok((*interval)[0]) + " ~ " + eok((*interval)[1]) + ")\n"
                     : " (시행이 적어 구간을 낼 수 없음)\n");
  }
  return out;
}

std::string format_budget_line(const BudgetFigure& figure) {
  // The amount as typed where two decimals would round it (0.004억); the
  // interval on a line of its own keeps both within 80 columns.
  return "\n예산 " + typed_amount_text(figure.amount) +
         " 이내로 목표에 도달할 확률: " + percent(figure.share) + "\n  95% 구간 " +
         interval_text(figure.interval95) +
         formatted(", 표준오차 %.2f%%p\n", 100.0 * figure.standard_error);
}

std::string format_spares_line(const SparesFigure& figure) {
  // The same count is both the number of spares and the most destructions allowed, so it is
  // written twice.
  const std::string k = std::to_string(figure.count);
  return "\n예비 장비 " + k + "개로 충분할 확률(파괴 " + k + "번 이하로 목표 도달):\n  정확 " +
         percent(figure.exact) + ", 모의 " + percent(figure.simulated) + " (95% 구간 " +
         interval_text(figure.interval95) +
         formatted(", 표준오차 %.2f%%p)\n", 100.0 * figure.standard_error);
}

FigureTable destruction_counts_table(const std::vector<DestructionCountRow>& rows) {
  FigureTable table{"destruction-counts",
                    "시행 하나의 파괴 횟수별 시행의 비율",
                    {"파괴 횟수", "정확", "모의"},
                    {},
                    {}};
  for (const DestructionCountRow& row : rows) {
    // A row without a count is the open-ended last row, written as "그 이상".
    table.rows.push_back({row.count ? std::to_string(*row.count) + "번" : "그 이상",
                          percent(row.exact), percent(row.simulated)});
  }
  return table;
}

std::string format_destruction_counts(const std::vector<DestructionCountRow>& rows) {
  const FigureTable table = destruction_counts_table(rows);
  return "\n" + table.caption + ":\n" + table_text(table, false);
}

FigureTable breakdown_table(const Breakdown& breakdown) {
  FigureTable table{"breakdown",
                    "별마다 시행 하나당 시도·파괴 횟수와 비용 비중",
                    {"별", "시도(정확)", "시도(모의)", "파괴(정확)", "파괴(모의)", "비용 비중"},
                    {},
                    {}};
  for (const BreakdownRow& row : breakdown.rows) {
    table.rows.push_back({std::to_string(row.star), grouped(row.attempts_exact, 2),
                          grouped(row.attempts, 2), grouped(row.destructions_exact, 2),
                          grouped(row.destructions, 2), percent(row.cost_share)});
  }
  // The no-destruction probabilities go in a note rather than a row, because they have no star and
  // would not fit the star columns.
  table.notes.push_back(no_destruction_line(breakdown));
  return table;
}

std::string no_destruction_line(const Breakdown& breakdown) {
  return "파괴 없이 목표에 도달할 확률: 정확 " + percent(breakdown.no_destruction_exact) +
         ", 모의 " + percent(breakdown.no_destruction_simulated);
}

std::string format_breakdown(const Breakdown& breakdown) {
  // Columns as wide as their widest cell, so deep targets with millions of
  // attempts stay aligned. A run that makes no attempt has no star to list,
  // only the last line.
  const FigureTable table = breakdown_table(breakdown);
  // With no rows the caption and the table are left out, so no head is printed above nothing.
  const std::string stars =
      table.rows.empty() ? "" : table.caption + ":\n" + table_text(table, false);
  return "\n" + stars + no_destruction_line(breakdown) + '\n';
}

FigureTable compare_table(const std::vector<CompareRow>& rows, std::uint64_t seed,
                          std::size_t trials) {
  FigureTable table{"compare",
                    "이벤트별 비교(시드 " + std::to_string(seed) + ", 이벤트마다 " +
                        grouped(static_cast<double>(trials), 0) + "회)",
                    {"이벤트", "평균값", "파괴횟수", "중앙값", "하위 10%", "파괴 없이"},
                    {},
                    {}};
  // Read with k in step with rows. An event can be marked even when its row is unavailable,
  // because the check comes before the availability test.
  const std::vector<bool> cheapest = cheapest_rows(rows);
  bool any_unavailable = false;
  bool any_marked = false;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const CompareRow& row = rows[k];
    std::string name = std::to_string(row.event) + ": " + kEvents[row.event].label;
    if (cheapest[k]) {
      name += " *";
      any_marked = true;
    }
    // An unavailable event keeps its row, with dashes in every figure column, so the list still
    // shows each event.
    if (!row.available) {
      any_unavailable = true;
      table.rows.push_back({name, "-", "-", "-", "-", "-"});
      continue;
    }
    // The head's 하위 10% column is the 90% position (kNinety). Both it and the median come from
    // total_positions, the cost including replacements, which is the basis of the mean.
    table.rows.push_back({name, eok(row.figures.mean), grouped(row.figures.destructions, 2),
                          eok(row.total_positions[kMedian]), eok(row.total_positions[kNinety]),
                          percent(row.no_destruction)});
  }
  table.notes = {"중앙값, 하위 10%: 총비용(강화 비용 + 파괴 횟수 × 노작값, 평균값과 같은 기준)",
                 "파괴횟수: 시행 하나의 평균, 파괴 없이: 파괴 없이 목표에 도달한 시행의 비율"};
  // Each of these notes is added only if its mark appears in some row.
  if (any_marked)
    table.notes.push_back("* 마르코프 연쇄로 계산한 정확한 평균값이 가장 낮은 이벤트");
  if (any_unavailable) {
    table.notes.push_back("- 주어진 할인이 100%를 넘어 그 이벤트로는 계산하지 않았습니다");
  }
  return table;
}

std::string format_compare(const std::vector<CompareRow>& rows, std::uint64_t seed,
                           std::size_t trials) {
  const FigureTable table = compare_table(rows, seed, trials);
  std::string out = "\n" + table.caption + ":\n" + table_text(table, true);
  for (const std::string& note : table.notes) out += "  " + note + "\n";
  return out;
}

FigureTable ladder_table(const std::vector<LadderRow>& rows) {
  FigureTable table{
      "ladder",
      "별마다 처음 도달할 때까지(시작 별에서, 노작값 포함 총비용)",
      {"별", "평균값(정확)", "평균값(모의)", "파괴횟수", "중앙값", "하위 10%", "파괴 없이"},
      {},
      {"파괴횟수: 시행 하나의 평균, 파괴 없이: 파괴 없이 그 별에 도달할 정확한 확률"}};
  for (const LadderRow& row : rows) {
    table.rows.push_back({std::to_string(row.star), eok(row.mean_exact), eok(row.mean),
                          grouped(row.destructions, 2), eok(row.median), eok(row.p90),
                          percent(row.no_destruction_exact)});
  }
  return table;
}

std::string format_ladder(const std::vector<LadderRow>& rows) {
  const FigureTable table = ladder_table(rows);
  std::string out = "\n" + table.caption + ":\n" + table_text(table, false);
  for (const std::string& note : table.notes) out += "  " + note + "\n";
  return out;
}

std::string format_histogram(const Histogram& histogram, int width) {
  // Callers must pass at least one bin. A single bin means every trial cost the same, so a
  // sentence replaces the table.
  assert(!histogram.bins.empty());
  if (histogram.bins.size() == 1) {
    return "\n비용 분포: 모든 시행의 비용이 같습니다: " + eok(histogram.bins.front().low) + "\n";
  }
  // Every amount as wide as the widest, so the columns line up on the last digit.
  int amount_columns = 0;
  for (const auto& bin : histogram.bins) {
    amount_columns =
        std::max({amount_columns, display_width(eok(bin.low)), display_width(eok(bin.high))});
  }
  // Starts at 1, so a histogram whose counts are all zero does not divide by zero when bars are
  // scaled.
  std::size_t largest = 1;
  for (const auto& bin : histogram.bins) largest = std::max(largest, bin.count);
  // "low ~ high share% "; the rest bin's "low 초과" is padded to the same width.
  const int label_columns = 2 * amount_columns + 3 + 1 + 7 + 1;
  const int bar_room = std::max(kMinBar, width - label_columns - 1);
  // Exactly kHistogramBins+1 bins means the full set of ranges plus the rest. Any other count gets
  // the caption for one cost and the rest.
  std::string out = histogram.bins.size() == std::size_t{kHistogramBins} + 1
                        ? "\n비용 분포(상위 99%까지 20구간과 나머지):\n"
                        : "\n비용 분포(상위 99%까지 한 가지 비용과 나머지):\n";
  for (std::size_t k = 0; k < histogram.bins.size(); ++k) {
    const HistogramBin& bin = histogram.bins[k];
    // Each bin but the last is a range. The last is the rest bin, written as "low 초과" and padded
    // to the width of "low ~ high" so the share columns line up.
    if (k + 1 < histogram.bins.size()) {
      out += align_right(eok(bin.low), amount_columns) + " ~ " +
             align_right(eok(bin.high), amount_columns) + " ";
    } else {
      out +=
          align_left(align_right(eok(bin.low), amount_columns) + " 초과", 2 * amount_columns + 3) +
          " ";
    }
    out += share_column(bin.count, histogram.total) + " ";
    // The bar is scaled to the largest count and rounded down. Example: bar_room 51, count 300,
    // largest 1200 gives 12.75, so 12 marks.
    auto bar = static_cast<std::size_t>(static_cast<double>(bar_room) * bin.count / largest);
    if (bin.count > 0) bar = std::max<std::size_t>(bar, 1);  // no trial goes unseen
    out.append(bar, '#');
    out += '\n';
  }
  return out;
}

std::string render_text(const RunResult& result, int columns) {
  // The report always comes first. figure_entries sets the order of the rest, and its present test
  // decides which of them appear.
  std::string out = format_report(result.report);
  for (const FigureEntry& figure : figure_entries()) {
    if (figure.present(result)) out += figure.text(result, columns);
  }
  return out;
}

namespace {

// The good-luck position used by positions_sentence.
constexpr std::size_t kTenth = position_of(10);
static_assert(kTenth < kReportPercentiles.size());

// Holds the same figures as format_exact_block, as label and value rows.
FigureTable exact_table(const ExactBlock& exact) {
  FigureTable table{
      "exact",
      "정확한 기댓값(마르코프 연쇄로 계산한 값)",
      {"항목", "값"},
      {{"평균값", eok(exact.mean)}, {"평균 파괴횟수", formatted("%.2f", exact.destructions)}},
      {}};
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    table.rows.push_back({formatted("%d->%d 시도횟수", kReportedStars[k], kReportedStars[k] + 1),
                          formatted("%.2f", exact.attempts[k])});
  }
  table.rows.push_back({"시뮬레이션 평균값의 표준오차", eok(exact.standard_error)});
  return table;
}

}  // namespace

FigureTable positions_table(const ReportFigures& figures, const PositionIntervals& intervals) {
  FigureTable table{"positions",
                    "위치의 95% 구간(정렬한 비용의 순위로 구한 값, 분포를 가정하지 않음)",
                    {"위치", "비용", "95% 구간"},
                    {},
                    {}};
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    const auto& interval = intervals[k];
    table.rows.push_back({kReportPositionLabels[k], eok(figures.positions[k]),
                          interval ? eok((*interval)[0]) + " ~ " + eok((*interval)[1])
                                   : "시행이 적어 구간을 낼 수 없음"});
  }
  return table;
}

FigureTable histogram_table(const Histogram& histogram) {
  FigureTable table{
      "histogram", "비용 분포(상위 99%까지와 나머지)", {"비용", "시행의 비율"}, {}, {}};
  for (std::size_t k = 0; k < histogram.bins.size(); ++k) {
    const HistogramBin& bin = histogram.bins[k];
    // A lone bin is a plain range. Only with two or more bins is the last bin the rest.
    const bool rest = k + 1 == histogram.bins.size() && histogram.bins.size() > 1;
    table.rows.push_back(
        {rest ? eok(bin.low) + " 초과" : eok(bin.low) + " ~ " + eok(bin.high),
         percent(static_cast<double>(bin.count) / static_cast<double>(histogram.total))});
  }
  return table;
}

// A fixed order. Each table is added only when the result carries its figures, so a plain run
// yields an empty vector.
std::vector<FigureTable> figure_tables(const RunResult& result) {
  std::vector<FigureTable> tables;
  if (result.exact) tables.push_back(exact_table(*result.exact));
  if (result.position_intervals) {
    tables.push_back(positions_table(result.report, *result.position_intervals));
  }
  if (result.breakdown) tables.push_back(breakdown_table(*result.breakdown));
  if (!result.destruction_counts.empty()) {
    tables.push_back(destruction_counts_table(result.destruction_counts));
  }
  if (result.histogram) tables.push_back(histogram_table(*result.histogram));
  if (!result.compare.empty()) {
    tables.push_back(compare_table(result.compare, result.seed, result.trials));
  }
  if (!result.ladder.empty()) tables.push_back(ladder_table(result.ladder));
  return tables;
}

std::array<FigureCard, 2> position_cards(
    const std::array<double, kReportPercentiles.size()>& positions) {
  // The median and the 90% position, which the cards call 보통 and 운이 나쁘면.
  return {{{"median", "보통(중앙값)", eok(positions[kMedian]), "두 번 중 한 번은 이보다 쌉니다"},
           {"p90", "운이 나쁘면(하위 10%)", eok(positions[kNinety]),
            "열 번 중 한 번은 이보다 비쌉니다"}}};
}

std::string positions_sentence(std::string_view subject,
                               const std::array<double, kReportPercentiles.size()>& positions,
                               std::size_t trials) {
  // Reads the 10%, median and 90% positions, so the array must be in kReportPercentiles order.
  return std::string(subject) + " 운이 좋으면(열 번 중 한 번) " + eok(positions[kTenth]) +
         " 이하, 보통 " + eok(positions[kMedian]) + ", 운이 나쁘면(열 번 중 한 번) " +
         eok(positions[kNinety]) + " 이상 듭니다. " + grouped(static_cast<double>(trials), 0) +
         "번 시뮬레이션한 결과입니다.";
}

std::vector<FigureCard> figure_cards(const RunResult& result) {
  // Requires totals. The median, p90 and no-destruction cards read total-cost figures from it,
  // while the mean and destructions come from the report.
  assert(result.totals);
  const TotalSummary& totals = *result.totals;
  const auto [median, p90] = position_cards(totals.positions);
  std::vector<FigureCard> cards = {
      {"mean", "평균 비용", eok(result.report.mean), "노작값 포함, 시행 하나의 평균"},
      median,
      p90,
      {"destructions", "평균 파괴횟수", formatted("%.2f", result.report.destructions),
       "시행 하나에서 파괴되는 횟수의 평균"},
      {"no-destruction", "파괴 없이 도달", percent(totals.no_destruction),
       "한 번도 파괴되지 않고 목표에 도달한 시행의 비율"},
  };
  // The budget and spares cards follow the fixed five only when the run asked for them.
  if (result.budget) cards.push_back(budget_card(*result.budget));
  if (result.spares) {
    const std::string k = std::to_string(result.spares->count);
    cards.push_back({"spares", "예비 장비 " + k + "개로 충분", percent(result.spares->simulated),
                     "정확 " + percent(result.spares->exact) + ", 95% 구간 " +
                         interval_text(result.spares->interval95)});
  }
  return cards;
}

FigureCard budget_card(const BudgetFigure& figure) {
  return {"budget", "예산 " + typed_amount_text(figure.amount) + " 이내", percent(figure.share),
          "95% 구간 " + interval_text(figure.interval95)};
}

std::string figure_cards_sentence(const RunResult& result) {
  assert(result.totals);
  // The same sentence as positions_sentence, over the total cost including replacements; requires
  // totals.
  return positions_sentence("노작값을 포함한 총비용은", result.totals->positions, result.trials);
}
