/*
 * Checks compute_report and format_report on hand-made per-trial costs and counters, and the index
 * rule that picks each percentile. compute_report turns the costs, the counters and a replacement
 * value into a ReportFigures of means, positions and attempts. format_report renders those figures
 * as text. position_index maps a trial count and a percentage to an index into the sorted costs.
 */
#include "app/report.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// With every cost zero and default Counters, each of the twelve figures prints as 0.00, whatever
// the replacement value.
TEST(Report, AllZeroPrintsTwelveZeroLines) {
  std::vector<double> velt(TRIALS, 0.0);
  const std::string text = format_report(compute_report(velt, Counters{}, 2.5));
  EXPECT_EQ(text,
            "\n평균값: 0.00억\n"
            "평균 파괴횟수: 0.00\n"
            "\n상위 1%:  0.00억\n"
            "상위 10%: 0.00억\n"
            "상위 25%: 0.00억\n"
            "중앙값:   0.00억\n"
            "하위 25%: 0.00억\n"
            "하위 10%: 0.00억\n"
            "하위 1%:  0.00억\n\n"
            "12->13 시도횟수:0.00\n"
            "13->14 시도횟수:0.00\n"
            "14->15 시도횟수:0.00\n");
}

TEST(Report, MeanAddsTheReplacementValue) {
  // Each trial costs 1.2e9, which is 12 억. Four thousand destructions over 100000 trials give 0.04
  // per trial. The mean becomes 12 + 0.04 × 2.5 = 12.10.
  std::vector<double> velt(TRIALS, 1.2e9);
  Counters counters;
  counters.brk = 4000;
  const ReportFigures figures = compute_report(velt, counters, 2.5);
  EXPECT_NEAR(figures.mean, 12.10, 1e-9);
  EXPECT_NEAR(figures.destructions, 0.04, 1e-12);
  // Replacement value does not enter the positions.
  for (double p : figures.positions) EXPECT_DOUBLE_EQ(p, 12.0);
}

TEST(Report, PositionsReadTheSortedCostsCheapestFirst) {
  // Trial i costs (n - 1 - i) * 1e8, so sorted index k holds k 억.
  std::vector<double> velt(TRIALS);
  for (int i = 0; i < TRIALS; ++i) velt[i] = (TRIALS - 1 - i) * 1e8;
  Counters counters;
  counters.s12 = 150000;
  counters.s13 = 50000;
  counters.s14 = 1;
  // A replacement value of 0 keeps the positions equal to the raw sorted costs.
  const ReportFigures figures = compute_report(velt, counters, 0.0);
  // The 1% position reads index floor(100000 × 1 / 100) = 1000, which holds 1000 억. The 99%
  // position reads index 99000.
  const double expected[] = {1000, 10000, 25000, 50000, 75000, 90000, 99000};
  for (std::size_t k = 0; k < figures.positions.size(); ++k) {
    EXPECT_DOUBLE_EQ(figures.positions[k], expected[k]) << "percentile " << kReportPercentiles[k];
  }
  // Each attempts figure is its counter divided by the trial count: 150000 / 100000 = 1.5, and 1 /
  // 100000 = 0.00001.
  EXPECT_DOUBLE_EQ(figures.attempts[0], 1.5);
  EXPECT_DOUBLE_EQ(figures.attempts[1], 0.5);
  EXPECT_DOUBLE_EQ(figures.attempts[2], 0.00001);
  // velt's front started as the most costly trial, so a zero here shows compute_report sorted the
  // caller's vector in place.
  EXPECT_EQ(velt.front(), 0.0);
}

TEST(Report, PositionIndexIsTheFloorOfTheShare) {
  struct Case {
    std::size_t n;
    int pct;
    std::size_t index;
  };
  // The index is the floor of n × pct / 100. For example, 7 × 50 / 100 = 3.5 gives 3, 199 × 1 /
  // 100 = 1.99 gives 1, and 1 × 99 / 100 = 0.99 gives 0.
  const Case cases[] = {{100000, 1, 1000}, {100000, 99, 99000}, {1, 99, 0},
                        {7, 50, 3},        {10, 90, 9},         {199, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(position_index(c.n, c.pct), c.index) << c.n << " trials, " << c.pct << "%";
  }
}

}  // namespace
