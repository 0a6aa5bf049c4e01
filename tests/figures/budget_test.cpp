#include "figures/budget.h"

#include <gtest/gtest.h>

#include "output/text_output.h"

#include <cmath>
#include <vector>

#include "figures/report.h"
#include "model/settings.h"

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

TEST(BudgetShare, PrintsOneKoreanLine) {
  const BudgetFigure f{300.0, 0.62414, 0.0015};
  EXPECT_EQ(format_budget_line(f),
            "\n예산 300.00억 이내로 목표에 도달할 확률: 62.41% (표준오차 0.15%p)\n");
}

}  // namespace
