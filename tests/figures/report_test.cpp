/*
 * Checks compute_report on a batch of trial records and format_report's text for it. The report
 * gives the mean cost with the replacement value of destructions added, the mean number of
 * destructions, seven positions read from the sorted costs, and the mean attempts at three steps.
 * make_exact_block, which takes its figures from the run model rather than from sampled trials, is
 * checked against closed forms for a geometric attempt count, and it must stay finite at the
 * costliest setting. Both formatters are compared byte for byte, and very large figures must still
 * print whole.
 */
#include "figures/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/run_tables.h"
#include "model/settings.h"
#include "output/text_output.h"

namespace {

TEST(Report, AllZeroPrintsTwelveZeroLines) {
  // The vector value-initializes every record to zero cost and zero destructions, and an empty
  // Tally has no counts, so every figure is zero even with a replacement value of 2.5.
  const std::vector<TrialRecord> velt(TRIALS);
  const std::string text = format_report(compute_report(velt, Tally{}, 2.5));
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

// A figure of any size stays on its own line, whole.
TEST(Report, HugeFiguresPrintWholeLines) {
  ReportFigures figures;
  figures.mean = 1e300;
  figures.destructions = 2e200;
  figures.positions = {1e250, 2e250, 3e250, 4e250, 5e250, 6e250, 7e250};
  figures.attempts = {1e150, 2e150, 3e150};
  // The 400-byte buffer holds "%.2f" of values up to 1e300, about 301 digits plus the fraction, so
  // the expected text shows each number in full.
  const auto fixed = [](double value) {
    std::vector<char> text(400);
    std::snprintf(text.data(), text.size(), "%.2f", value);
    return std::string(text.data());
  };
  const std::string text = format_report(figures);
  EXPECT_EQ(text,
            "\n평균값: " + fixed(1e300 / kEok) + "억\n평균 파괴횟수: " + fixed(2e200) +
                "\n\n상위 1%:  " + fixed(1e250 / kEok) + "억\n상위 10%: " + fixed(2e250 / kEok) +
                "억\n상위 25%: " + fixed(3e250 / kEok) + "억\n중앙값:   " + fixed(4e250 / kEok) +
                "억\n하위 25%: " + fixed(5e250 / kEok) + "억\n하위 10%: " + fixed(6e250 / kEok) +
                "억\n하위 1%:  " + fixed(7e250 / kEok) + "억\n\n12->13 시도횟수:" + fixed(1e150) +
                "\n13->14 시도횟수:" + fixed(2e150) + "\n14->15 시도횟수:" + fixed(3e150) + "\n");
}

TEST(Report, MeanAddsTheReplacementValue) {
  const std::vector<TrialRecord> velt(TRIALS, TrialRecord{1.2e9, 0});
  // 4,000 destructions over the batch give 0.04 per trial, which fits TRIALS being 100,000.
  Tally tally;
  tally.destructions[13] = 3000;
  tally.destructions[15] = 1000;
  // At 2.5억 each, the 0.04 destructions add 0.1억 to the 12억 cost, so the mean is 12.10억.
  const ReportFigures figures = compute_report(velt, tally, 2.5);
  EXPECT_NEAR(figures.mean, 12.10e8, 1e-1);
  EXPECT_NEAR(figures.destructions, 0.04, 1e-12);
  EXPECT_NE(format_report(figures).find("평균값: 12.10억\n"), std::string::npos);
  // Replacement value does not enter the positions.
  for (double p : figures.positions) EXPECT_DOUBLE_EQ(p, 12.0e8);
}

TEST(Report, PositionsReadTheSortedCostsCheapestFirst) {
  // Trial i costs (n - 1 - i) * 1e8, so sorted index k holds k 억.
  std::vector<TrialRecord> velt(TRIALS);
  // Costs are laid out in descending order and brk holds each cost's rank, so after sort_costs the
  // brk values show that each cost moved with its own record.
  for (int i = 0; i < TRIALS; ++i) velt[i] = {(TRIALS - 1 - i) * 1e8, std::int64_t{TRIALS - 1 - i}};
  sort_costs(velt);
  for (int k = 0; k < TRIALS; ++k) ASSERT_EQ(velt[k].brk, k) << "each cost keeps its trial";
  Tally tally;
  tally.attempts[11] = 7;  // not reported
  // Each mean is the count over the trials: 150,000 gives 1.5, 50,000 gives 0.5 and 1 gives
  // 0.00001, which prints as 0.00.
  tally.attempts[12] = 150000;
  tally.attempts[13] = 50000;
  tally.attempts[14] = 1;
  const ReportFigures figures = compute_report(velt, tally, 0.0);
  // position_index(100,000, pct) is pct × 1,000, and sorted index k costs k × 1e8.
  const double expected[] = {1000, 10000, 25000, 50000, 75000, 90000, 99000};
  for (std::size_t k = 0; k < figures.positions.size(); ++k) {
    EXPECT_DOUBLE_EQ(figures.positions[k], expected[k] * 1e8)
        << "percentile " << kReportPercentiles[k];
  }
  EXPECT_DOUBLE_EQ(figures.attempts[0], 1.5);
  EXPECT_DOUBLE_EQ(figures.attempts[1], 0.5);
  EXPECT_DOUBLE_EQ(figures.attempts[2], 0.00001);
  EXPECT_EQ(velt.front().cost, 0.0);
  const std::string text = format_report(figures);
  EXPECT_NE(text.find("\n12->13 시도횟수:1.50\n13->14 시도횟수:0.50\n14->15 시도횟수:0.00\n"),
            std::string::npos)
      << text;
}

TEST(Report, PositionIndexIsTheFloorOfTheShare) {
  struct Case {
    std::size_t n;
    int pct;
    std::size_t index;
  };
  // floor(n × pct / 100): 1 × 99 gives 0, 7 × 50 / 100 = 3.5 gives 3, 10 × 90 gives 9 and 199 × 1
  // / 100 = 1.99 gives 1.
  const Case cases[] = {{100000, 1, 1000}, {100000, 99, 99000}, {1, 99, 0},
                        {7, 50, 3},        {10, 90, 9},         {199, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(position_index(c.n, c.pct), c.index) << c.n << " trials, " << c.pct << "%";
  }
}

// From 0 to 1 the attempts are geometric with p = 0.96 at one price, and
// every destruction-free trial costs a whole number of attempts.
TEST(Report, ExactBlockGivesTheStandardErrorOfAMeanOfThatManyTrials) {
  RunSettings settings;
  settings.level = 150;
  settings.starf = 1;
  settings.nojak = 7.0;
  const RunModel model = build_run_model(settings);
  // The attempts to reach one star are geometric, so the mean cost is price / p, one trial's
  // deviation is price × sqrt(1 − p) / p, and the standard error shrinks by sqrt(trials).
  const double p = 0.96, price = model.tables.price[0];
  for (std::size_t trials : {std::size_t{1}, std::size_t{100}, std::size_t{TRIALS}}) {
    const ExactBlock block = make_exact_block(model, trials);
    EXPECT_NEAR(block.mean, price / p, 1e-9 * price) << trials << " trials";
    EXPECT_NEAR(block.standard_error,
                price * std::sqrt(1 - p) / p / std::sqrt(static_cast<double>(trials)), 1e-9 * price)
        << trials << " trials";
    // Attempts from zero stars to one never destroy, so the block shows no destructions.
    EXPECT_EQ(block.destructions, 0.0);
  }
  // 12 to 17: the replacement value of the destructions is in the mean.
  settings.stari = 12;
  settings.starf = 17;
  const RunModel deep = build_run_model(settings);
  const ExactBlock block = make_exact_block(deep, TRIALS);
  // The model's exact expected cost plus 7.0억 (7.0e8) for each expected destruction.
  EXPECT_NEAR(block.mean, deep.exact.cost + 7.0e8 * deep.exact.brk, 1e-9 * block.mean);
  EXPECT_NEAR(block.attempts[0], 18.68, 0.005);
  EXPECT_NEAR(block.attempts[2], 4.14, 0.005);
}

// At the costliest setting and the largest replacement value the exact mean
// and its spread are finite; the spread of a trial's total is there about its
// mean, as the destruction count is close to geometric. An overflow in the
// second moment would make it 0 or NaN.
TEST(Report, ExactBlockStaysFiniteAtTheLargestReplacementValue) {
  RunSettings settings;
  settings.level = kMaxLevel;
  settings.stari = 0;
  settings.starf = STAR_SLOTS;
  settings.stc = 0;
  settings.mvp = 0;
  // The largest level, the full star range, no discounts and the largest replacement value
  // together give the largest figures the model can produce.
  settings.nojak = kMaxAmountEok;
  const ExactBlock block = make_exact_block(build_run_model(settings), 1);
  ASSERT_TRUE(std::isfinite(block.mean));
  ASSERT_TRUE(std::isfinite(block.standard_error));
  // Keeps the spread between half and one and a half times the mean, the range a near-geometric
  // destruction count implies.
  EXPECT_GT(block.standard_error, 0.5 * block.mean);
  EXPECT_LT(block.standard_error, 1.5 * block.mean);
}

TEST(Report, ExactBlockPrintsItsStandardErrorInEok) {
  ExactBlock exact;
  exact.mean = 10.67e8;
  exact.destructions = 0.586;
  exact.attempts = {18.676, 11.489, 4.136};
  exact.standard_error = 0.0269e8;
  // The figures print at two decimals: 0.586 becomes 0.59 and 0.0269억 becomes 0.03억.
  const std::string text = format_exact_block(exact);
  EXPECT_EQ(text,
            "\n[정확한 기댓값: 시뮬레이션 결과가 아니라 마르코프 연쇄로 계산한 값]\n"
            "평균값: 10.67억\n"
            "평균 파괴횟수: 0.59\n"
            "12->13 시도횟수:18.68\n"
            "13->14 시도횟수:11.49\n"
            "14->15 시도횟수:4.14\n"
            "시뮬레이션 평균값의 표준오차: 0.03억\n");
}

}  // namespace
