/*
 * Tests the console text printed after the report: the per-star breakdown table, the event
 * comparison table with its footnotes, the order in which render_text appends each asked figure to
 * format_report, and that every line past the report fits kTextColumns. The tables are compared as
 * whole strings, so widths, separators and percent rounding are all pinned. The width test runs
 * real simulations at extreme settings and measures each line with display_width.
 */
#include "output/text_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/command_line.h"
#include "model/events.h"
#include "model/settings.h"
#include "output/render.h"
#include "run/run.h"
#include "text/text_format.h"

namespace {

// Distinct figures in every cell, so that a swapped, dropped or misaligned
// column changes the text.
TEST(TextOutput, BreakdownTableInFull) {
  Breakdown d;
  d.rows = {{.star = 12,
             .attempts = 2088472.56,
             .attempts_exact = 2077977.99,
             .destructions = 11164.5,
             .destructions_exact = 11108.6,
             .cost_share = 0.03},
            {.star = 13,
             .attempts = 0.5,
             .attempts_exact = 0.49,
             .destructions = 0.0,
             .destructions_exact = 0.01,
             .cost_share = 0.97}};
  d.no_destruction_exact = 0.41372;
  d.no_destruction_simulated = 0.41523;
  // The exact columns print before the simulated ones: 2,077,977.99 precedes 2,088,472.56. A
  // cost_share of 0.03 prints as 3.00%, and 0.41372 rounds to 41.37%.
  EXPECT_EQ(format_breakdown(d),
            "\n"
            "별마다 시행 하나당 시도·파괴 횟수와 비용 비중:\n"
            "  별    시도(정확)    시도(모의)  파괴(정확)  파괴(모의)  비용 비중\n"
            "  12  2,077,977.99  2,088,472.56   11,108.60   11,164.50      3.00%\n"
            "  13          0.49          0.50        0.01        0.00     97.00%\n"
            "파괴 없이 목표에 도달할 확률: 정확 41.37%, 모의 41.52%\n");
  // A run that makes no attempt, its start at or above its target: no table.
  EXPECT_EQ(format_breakdown(Breakdown{}),
            "\n파괴 없이 목표에 도달할 확률: 정확 100.00%, 모의 100.00%\n");
}

// Event 1 stays unavailable and prints as dashes; the others vary with e in every column. For e =
// 2, the mean is (10.65 − 2) = 8.65억. The median column reads total_positions[3], 4.5e8 + 2e6 =
// 4.52억, and 하위 10% reads total_positions[5], 7.2억, rather than figures.positions.
std::vector<CompareRow> compare_rows() {
  std::vector<CompareRow> rows;
  for (int e = 0; e < 4; ++e) {
    CompareRow row = unavailable_row(e);
    if (e != 1) {
      row.available = true;
      row.figures.mean = (10.65 - e) * kEok;
      row.figures.destructions = 0.5 + e;
      row.exact_mean = (10.6 - e) * kEok;
      row.figures.positions = {1e8, 2e8, 3e8, 4e8 + e * 1e6, 5e8, 6e8 + e * 1e7, 7e8};
      row.total_positions = {1e8, 2e8, 3e8, 4.5e8 + e * 1e6, 5e8, 7e8 + e * 1e7, 8e8};
      row.no_destruction = 0.6 - e / 10.0;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(TextOutput, CompareTableInFull) {
  // Event 3 gets the star because its exact_mean, 7.6억, is the lowest among the available rows.
  // Event 1's row of dashes brings in the '-' footnote.
  EXPECT_EQ(format_compare(compare_rows(), 7, 100000),
            "\n"
            "이벤트별 비교(시드 7, 이벤트마다 100,000회):\n"
            "  이벤트            평균값  파괴횟수  중앙값  하위 10%  파괴 없이\n"
            "  0: 없음          10.65억      0.50  4.50억    7.00억     60.00%\n"
            "  1: 30%할인             -         -       -         -          -\n"
            "  2: 5,10,15 100%   8.65억      2.50  4.52억    7.20억     40.00%\n"
            "  3: 1+1 *          7.65억      3.50  4.53억    7.30억     30.00%\n"
            "  중앙값, 하위 10%: 총비용(강화 비용 + 파괴 횟수 × 노작값, 평균값과 같은 기준)\n"
            "  파괴횟수: 시행 하나의 평균, 파괴 없이: 파괴 없이 목표에 도달한 시행의 비율\n"
            "  * 마르코프 연쇄로 계산한 정확한 평균값이 가장 낮은 이벤트\n"
            "  - 주어진 할인이 100%를 넘어 그 이벤트로는 계산하지 않았습니다\n");
}

// Footnotes follow the rows. Dropping the unavailable row removes the '-' note but keeps '*'. With
// every row unavailable, no mean is lowest, so no '*' appears anywhere.
TEST(TextOutput, CompareFootnotesOnlyForWhatTheTableShows) {
  std::vector<CompareRow> rows = compare_rows();
  rows.erase(rows.begin() + 1);
  const std::string all_available = format_compare(rows, 7, 100000);
  EXPECT_NE(all_available.find("  * 마르코프 연쇄로 계산한 정확한 평균값이 가장 낮은 이벤트\n"),
            std::string::npos);
  EXPECT_EQ(all_available.find("  - "), std::string::npos);
  std::vector<CompareRow> none;
  for (int e = 0; e <= kMaxEvent; ++e) none.push_back(unavailable_row(e));
  const std::string unavailable = format_compare(none, 7, 100000);
  EXPECT_EQ(unavailable.find('*'), std::string::npos);
  EXPECT_NE(unavailable.find("  - 주어진 할인이"), std::string::npos);
}

// The text after the report, in the order the console prints it.
TEST(TextOutput, RenderTextPutsEveryAskedFigureAfterTheReport) {
  // With only the report set, render_text adds nothing to format_report.
  RunResult result;
  result.trials = 100000;
  result.seed = 7;
  result.report.mean = 10.65e8;
  const std::string report_only = render_text(result, 80);
  EXPECT_EQ(report_only, format_report(result.report));

  // With every optional figure set, the order is exact, budget, breakdown, histogram, compare. The
  // width of 80 is passed only to the histogram.
  result.exact = ExactBlock{};
  result.budget = BudgetFigure{300.0, 0.5, 0.001};
  result.breakdown = Breakdown{};
  Histogram histogram;
  histogram.bins = {{1e8, 1e8, 3}};
  histogram.total = 3;
  result.histogram = histogram;
  result.compare = compare_rows();
  EXPECT_EQ(render_text(result, 80),
            format_report(result.report) + format_exact_block(*result.exact) +
                format_budget_line(*result.budget) + format_breakdown(*result.breakdown) +
                format_histogram(histogram, 80) + format_compare(result.compare, 7, 100000));
}

}  // namespace

namespace {

// Every figure the text can show, run on a few hundred trials: the layout
// depends on how wide the figures grow, not on how precise they are.
TEST(TextOutput, EveryLineAfterTheReportFitsEightyColumns) {
  // The cases push the figures to their widest: amounts at kMaxAmountEok, level 416 going from 0
  // to 25 stars, and budgets with many digits or fractions. Level 0 runs with zero replacement and
  // zero budget.
  const struct {
    RunSettings settings;
    double budget;
  } cases[] = {
      {{.level = 416, .stari = 0, .starf = 25, .nojak = kMaxAmountEok, .event = 0}, kMaxAmountEok},
      {{.level = 416,
        .stari = 0,
        .starf = 25,
        .nojak = kMaxAmountEok,
        .event = 3,
        .stc = 0,
        .mvp = 0},
       123456789.123},
      {{.level = 200, .stari = 12, .starf = 24, .nojak = 9999.995, .event = 1}, 0.004},
      {{.level = 150, .stari = 12, .starf = 17, .nojak = 2.5, .event = 0}, 300},
      {{.level = 0, .stari = 0, .starf = 5, .nojak = 0, .event = 2}, 0},
      {{.level = 416, .stari = 10, .starf = 16, .nojak = kMaxAmountEok, .event = 3}, 12345.5},
  };
  for (const auto& c : cases) {
    RunRequest request;
    request.settings = c.settings;
    request.trials = 300;
    request.seed = 11;
    request.figures = {.exact = true,
                       .histogram = true,
                       .budget = c.budget,
                       .spares = kMaxSpares,
                       .breakdown = true,
                       .compare = true,
                       .ladder = true};
    const RunOutcome outcome = run_simulation(request);
    ASSERT_EQ(outcome.failure, RunFailure::kNone) << outcome.message;
    const std::string report = format_report(outcome.result.report);
    const std::string text = render_text(outcome.result, kTextColumns);
    // The report must come first, and only the text after it is measured.
    ASSERT_EQ(text.rfind(report, 0), 0u);
    std::istringstream lines(text.substr(report.size()));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_LE(display_width(line), kTextColumns)
          << "level " << c.settings.level << ", " << c.settings.stari << "->" << c.settings.starf
          << ", event " << c.settings.event << ":\n"
          << line;
    }
    // Requiring more than 50 lines shows the figures were actually printed, so an empty tail
    // cannot pass.
    EXPECT_GT(count, 50);
  }
}

}  // namespace
