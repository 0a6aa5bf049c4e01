#include "figures/budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "figures/report.h"
#include "model/settings.h"
#include "output/text_output.h"

namespace {

// Trial i costs i 억 and has i % 3 destructions.
std::vector<TrialRecord> thousand_trials() {
  std::vector<TrialRecord> velt;
  for (int i = 0; i < 1000; ++i) velt.push_back({i * kEok, i % 3});
  return velt;
}

TEST(BudgetShare, CountsTheTrialsWhoseTotalFitsTheBudget) {
  const std::vector<TrialRecord> velt = thousand_trials();
  struct Case {
    const char* name;
    double nojak, budget;
    double share;
  };
  const Case cases[] = {
      {"a zero budget covers the free trial only", 0.0, 0.0, 1 / 1000.0},
      {"a budget at a cost includes that trial", 0.0, 499.0, 500 / 1000.0},
      {"between two costs", 0.0, 499.5, 500 / 1000.0},
      {"everything", 0.0, 1e6, 1.0},
      // With replacements at 10 억, trial i costs i + 10 (i % 3): those
      // within 99 are the 34 of 0..99 with i % 3 == 0, the 30 of 1..88 with
      // i % 3 == 1 and the 26 of 2..77 with i % 3 == 2.
      {"replacements count against the budget", 10.0, 99.0, (34 + 30 + 26) / 1000.0},
  };
  for (const auto& c : cases) {
    const BudgetFigure f = budget_share(velt, c.nojak, c.budget);
    EXPECT_DOUBLE_EQ(f.share, c.share) << c.name;
    EXPECT_DOUBLE_EQ(f.standard_error, std::sqrt(c.share * (1 - c.share) / 1000)) << c.name;
    EXPECT_EQ(f.amount, c.budget) << c.name;
  }
}

// The kept totals answer every budget with budget_share's own figure, bit for
// bit: at each total (ties included), just above and below it, at 0 and past
// the costliest, with and without replacements, from records in cost order
// and in total-cost order.
TEST(BudgetShare, TheKeptTotalsAnswerAsTheRecordsDo) {
  std::vector<TrialRecord> velt;
  for (int i = 0; i < 600; ++i) velt.push_back({(i * 37 % 200) * 0.25 * kEok, i % 4});
  sort_costs(velt);
  for (const double nojak : {0.0, 2.5, 1e-3}) {
    for (const bool by_total : {false, true}) {
      std::vector<TrialRecord> records = velt;
      if (by_total) sort_totals(records, nojak * kEok);
      const std::vector<double> totals = sorted_budget_totals(records, nojak);
      ASSERT_EQ(totals.size(), records.size());
      ASSERT_TRUE(std::is_sorted(totals.begin(), totals.end()));
      std::vector<double> budgets = {0.0, totals.back() * 2, 1e12};
      for (std::size_t k = 0; k < totals.size(); k += 7) {
        budgets.push_back(totals[k]);
        budgets.push_back(std::nextafter(totals[k], 0.0));
        budgets.push_back(std::nextafter(totals[k], 1e300));
      }
      for (const double budget : budgets) {
        const BudgetFigure want = budget_share(records, nojak, budget);
        const BudgetFigure got = budget_share_of_totals(totals, budget);
        EXPECT_EQ(got.amount, want.amount);
        EXPECT_EQ(got.share, want.share) << nojak << " " << budget;
        EXPECT_EQ(got.standard_error, want.standard_error) << nojak << " " << budget;
        EXPECT_EQ(got.interval95, want.interval95) << nojak << " " << budget;
      }
    }
  }
}

// Without a replacement value, a budget equal to a reported position covers
// exactly the trials up to and including that position.
TEST(BudgetShare, AtAReportedPositionIsThatPositionsShare) {
  std::vector<TrialRecord> velt;
  for (int i = 0; i < TRIALS; ++i) velt.push_back({(i * 7919 % TRIALS) * 1234.5678, i % 2});
  sort_costs(velt);
  const ReportFigures figures = compute_report(velt, Tally{}, 0.0);
  for (std::size_t k : {std::size_t{3}, std::size_t{5}}) {  // the median and the 90% position
    const int pct = kReportPercentiles[k];
    const BudgetFigure f = budget_share(velt, 0.0, figures.positions[k] / kEok);
    EXPECT_DOUBLE_EQ(f.share, (position_index(TRIALS, pct) + 1.0) / TRIALS) << pct << "%";
  }
}

// The amount as typed, however many decimals; the share with its 95%
// interval and its standard error.
TEST(BudgetShare, PrintsOneKoreanLine) {
  struct Case {
    BudgetFigure figure;
    const char* line;
  };
  const Case cases[] = {
      {{300.0, 0.62414, 0.0015, {0.62113, 0.62714}},
       "\n예산 300.00억 이내로 목표에 도달할 확률: 62.41%\n  95% 구간 62.11–62.71%, 표준오차 "
       "0.15%p\n"},
      {{0.004, 0.0, 0.0, {0.0, 0.0000384}},
       "\n예산 0.004억 이내로 목표에 도달할 확률: 0.00%\n  95% 구간 0.00–0.004%, 표준오차 "
       "0.00%p\n"},
      {{5.0, 0.99999, 0.0, {0.999943, 0.999998}},
       "\n예산 5.00억 이내로 목표에 도달할 확률: 100.00%\n  95% 구간 99.99–99.9998%, 표준오차 "
       "0.00%p\n"},
      {{300.125, 1.0, 0.0, {0.9616, 1.0}},
       "\n예산 300.125억 이내로 목표에 도달할 확률: 100.00%\n  95% 구간 96.16–100.00%, 표준오차 "
       "0.00%p\n"},
      {{1e12, 1.0, 0.0, {0.99, 1.0}},
       "\n예산 1해 이내로 목표에 도달할 확률: 100.00%\n  95% 구간 99.00–100.00%, 표준오차 "
       "0.00%p\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_budget_line(c.figure), c.line);
}

// Wilson's interval against values worked by hand from its formula; at 0
// and 1 it keeps a width a standard error of 0 does not have.
TEST(WilsonInterval, MatchesTheScoreFormula) {
  struct Case {
    std::size_t count, n;
    double low, high;
  };
  const Case cases[] = {
      {0, 100, 0.0, 0.0369935},        {100, 100, 0.9630065, 1.0},
      {50, 100, 0.4038315, 0.5961685}, {1, 10, 0.0178762, 0.4041500},
      {0, 1, 0.0, 0.7934507},          {62414, 100000, 0.6211333, 0.6271371},
  };
  for (const auto& c : cases) {
    const auto [low, high] = wilson_interval95(c.count, c.n);
    EXPECT_NEAR(low, c.low, 1e-7) << c.count << " of " << c.n;
    EXPECT_NEAR(high, c.high, 1e-7) << c.count << " of " << c.n;
    const double share = static_cast<double>(c.count) / static_cast<double>(c.n);
    EXPECT_LE(low, share);
    EXPECT_GE(high, share);
  }
  const auto [low, high] = budget_share(thousand_trials(), 0.0, 1e6).interval95;
  EXPECT_EQ(high, 1.0) << "everything covered";
  EXPECT_NEAR(low, 0.9961732, 1e-7);
}

}  // namespace
