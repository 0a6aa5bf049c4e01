// The text format (render_text in output/render.h): the twelve report lines,
// then each figure asked for in a block of its own. UTF-8, Korean.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

// A table of a figure as texts, for the text format and the page alike: a
// caption, the head's cells, a row of cells per line and notes under it.
struct FigureTable {
  std::string id;  // names the figure: "breakdown", "destruction-counts", ...
  std::string caption;
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;  // each as long as head
  std::vector<std::string> notes;
};

FigureTable breakdown_table(const Breakdown& breakdown);
FigureTable destruction_counts_table(const std::vector<DestructionCountRow>& rows);
FigureTable compare_table(const std::vector<CompareRow>& rows, std::uint64_t seed,
                          std::size_t trials);
FigureTable ladder_table(const std::vector<LadderRow>& rows);
FigureTable positions_table(const ReportFigures& figures, const PositionIntervals& intervals);
FigureTable histogram_table(const Histogram& histogram);

// The tables the page shows for every figure of the result after the report:
// the exact block, the positions' intervals, the breakdown and the
// destruction counts, the histogram, the comparison and the ladder.
std::vector<FigureTable> figure_tables(const RunResult& result);

// A figure in large type on the page: figure names it ("mean", "median",
// "p90", "destructions", "no-destruction", "budget", "spares").
struct FigureCard {
  std::string figure;
  std::string label;
  std::string value;
  std::string detail;
};

// The answer first: the mean, the median and the 90% position of the total
// cost, the destructions, the no-destruction share and, when asked, the
// budget's and the spares' chances. Requires result.totals.
std::vector<FigureCard> figure_cards(const RunResult& result);

// The median's and the 90% position's cards of a total cost's positions.
std::array<FigureCard, 2> position_cards(
    const std::array<double, kReportPercentiles.size()>& positions);

// The chance that a budget covers the cost, as a card.
FigureCard budget_card(const BudgetFigure& figure);

// subject ("노작값을 포함한 총비용은") with the positions' 10%, 50% and 90%
// in one plain sentence, and the count of trials.
std::string positions_sentence(std::string_view subject,
                               const std::array<double, kReportPercentiles.size()>& positions,
                               std::size_t trials);

// The cards in one plain sentence: "운이 좋으면 …, 보통 …, 운이 나쁘면 …".
// Requires result.totals.
std::string figure_cards_sentence(const RunResult& result);

// "파괴 없이 목표에 도달할 확률: 정확 63.05%, 모의 63.02%".
std::string no_destruction_line(const Breakdown& breakdown);

// The twelve report lines, as printed.
std::string format_report(const ReportFigures& figures);

// The exact figures as a short block that follows the report, under a title
// that sets them apart from the simulated ones; two decimals, as the report has.
std::string format_exact_block(const ExactBlock& exact);

// The seven positions with their 95% intervals, under a title of their own
// after the exact block; a position without one says the trials are too few.
std::string format_position_intervals(const ReportFigures& figures,
                                      const PositionIntervals& intervals);
// The same block of any positions under caption (in its brackets).
std::string format_position_intervals(
    std::string_view caption, const std::array<double, kReportPercentiles.size()>& positions,
    const PositionIntervals& intervals);

// "예산 300.00억 이내로 목표에 도달할 확률: 62.41%" and under it
// "  95% 구간 62.11–62.71%, 표준오차 0.15%p", after a blank line; the amount
// as typed where the rule's two decimals would round it.
std::string format_budget_line(const BudgetFigure& figure);

// "예비 장비 3개로 충분할 확률(파괴 3번 이하로 목표 도달):" and under it
// "  정확 95.12%, 모의 95.10% (95% 구간 94.97–95.23%, 표준오차 0.07%p)", after a
// blank line.
std::string format_spares_line(const SparesFigure& figure);

// The share of trials with 0, 1, 2, ... destructions and the rest, exact
// and simulated.
std::string format_destruction_counts(const std::vector<DestructionCountRow>& rows);

// The table, one line per star, and the no-destruction line under it; the
// line alone when there is no star.
std::string format_breakdown(const Breakdown& breakdown);

// The table: event, mean with replacements, destructions per trial, the
// median and the 90% position of the total cost and the no-destruction
// share; the events of the lowest exact mean marked.
std::string format_compare(const std::vector<CompareRow>& rows, std::uint64_t seed,
                           std::size_t trials);

// The way to the target: a line per star first reached, with the mean
// (exact and simulated), the destructions, the median and 90% position of
// the total cost, and the exact chance of getting there without a
// destruction.
std::string format_ladder(const std::vector<LadderRow>& rows);

// One line per bin: range, share of trials and a bar; lines fit in width
// columns, the columns stay aligned however wide the numbers, and every bin
// with a trial in it shows at least one mark. A histogram of one cost is one
// line. Requires at least one bin.
std::string format_histogram(const Histogram& histogram, int width);
