#include "figures/breakdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "output/text_output.h"
#include "sampling/batch.h"
#include "support/model_for.h"
#include "text/text_format.h"

namespace {

struct Batch {
  RunModel model;
  std::vector<TrialRecord> velt;
  Tally tally;
};

Batch run(RunModel model, std::size_t trials) {
  Batch b{std::move(model), std::vector<TrialRecord>(trials), {}};
  run_batch(b.model, BatchPlan{3, 2, choose_engine(b.model)}, b.velt, b.tally);
  return b;
}

TEST(Breakdown, OneRowPerStarFromStartToTarget) {
  // From 10 nothing drops below the start.
  const Batch b = run(model_for(150, 0, 10, 17), 20000);
  const Breakdown d = make_breakdown(b.model, b.tally, b.velt);
  ASSERT_EQ(d.rows.size(), 7u);
  double shares = 0.0;
  for (std::size_t k = 0; k < d.rows.size(); ++k) {
    const BreakdownRow& row = d.rows[k];
    EXPECT_EQ(row.star, 10 + static_cast<int>(k));
    EXPECT_EQ(row.attempts_exact, b.model.exact.attempts[row.star]);
    EXPECT_EQ(row.destructions_exact, b.model.exact.destructions[row.star]);
    EXPECT_EQ(row.attempts, static_cast<double>(b.tally.attempts[row.star]) / 20000);
    EXPECT_EQ(row.destructions, static_cast<double>(b.tally.destructions[row.star]) / 20000);
    shares += row.cost_share;
  }
  EXPECT_NEAR(shares, 1.0, 1e-12);
  // Star 15 holds 30% success at 3x the price of 14: its share is the largest.
  EXPECT_GT(d.rows[5].cost_share, d.rows[4].cost_share);
  EXPECT_EQ(d.no_destruction_exact, exact_no_destruction(b.model));
  // Alpha 5.7e-7; a share off by 2.5 points (7.3 SE at 0.63) fails 99% of the time.
  EXPECT_NEAR(d.no_destruction_simulated, d.no_destruction_exact,
              5 * std::sqrt(d.no_destruction_exact * (1 - d.no_destruction_exact) / 20000));
}

// Trials also spend below the start: drops, and the climb back from the
// restart star after each destruction. Every star the chain expects attempts
// at has a row, so the rows hold every attempt and the shares are of the
// whole attempt cost.
TEST(Breakdown, RowsCoverEveryStarTheTrialsSpendAt) {
  struct Case {
    const char* name;
    int level, stari, starf;
    std::size_t trials;
    int lowest_star;           // the chain expects attempts from here
    double below_start_share;  // exact share of the attempt cost below the start
  };
  // At 22 -> 23 a trial makes about 7,978 attempts, 25 of them at 22.
  const Case cases[] = {
      {"12 -> 17", 150, 12, 17, 20000, 10, 0.198},
      {"22 -> 23", 160, 22, 23, 400, 10, 0.988},
  };
  for (const auto& c : cases) {
    const Batch b = run(model_for(c.level, 0, c.stari, c.starf), c.trials);
    const Breakdown d = make_breakdown(b.model, b.tally, b.velt);
    ASSERT_FALSE(d.rows.empty()) << c.name;
    EXPECT_EQ(d.rows.front().star, c.lowest_star) << c.name;
    EXPECT_EQ(d.rows.back().star, c.starf - 1) << c.name;
    double attempts_exact = 0.0, simulated = 0.0, shares = 0.0, below = 0.0;
    for (std::size_t k = 0; k < d.rows.size(); ++k) {
      const BreakdownRow& row = d.rows[k];
      if (k > 0) {
        EXPECT_LT(d.rows[k - 1].star, row.star) << c.name;
      }
      EXPECT_GT(row.attempts_exact, 0.0) << c.name << ", star " << row.star;
      attempts_exact += row.attempts_exact;
      simulated += row.attempts * static_cast<double>(c.trials);
      shares += row.cost_share;
      if (row.star < c.stari) below += row.attempts_exact * b.model.tables.price[row.star];
    }
    EXPECT_NEAR(attempts_exact, b.model.exact.total_attempts, 1e-9 * attempts_exact) << c.name;
    EXPECT_EQ(simulated, static_cast<double>(b.tally.total_attempts())) << c.name;
    EXPECT_NEAR(shares, 1.0, 1e-12) << c.name;
    EXPECT_NEAR(below / b.model.exact.cost, c.below_start_share, 0.0005) << c.name;
  }
}

// At 12 -> 17 star 15 takes 33.00% of the whole attempt cost. The simulated
// share is a ratio of two means of 20,000 trials whose spread is about their
// mean: its error is well under a point.
TEST(Breakdown, SharesAreOfTheWholeAttemptCost) {
  const Batch b = run(model_for(150, 0, 12, 17), 20000);
  const Breakdown d = make_breakdown(b.model, b.tally, b.velt);
  for (const BreakdownRow& row : d.rows) {
    const double exact = row.attempts_exact * b.model.tables.price[row.star] / b.model.exact.cost;
    if (row.star == 15) {
      EXPECT_NEAR(exact, 0.3300, 0.00005);
    }
    EXPECT_NEAR(row.cost_share, exact, 0.01) << "star " << row.star;
  }
}

TEST(Breakdown, NothingSpentLeavesEverySharesAtZero) {
  RunModel model = model_for(150, 0, 12, 14);
  for (double& p : model.tables.price) p = 0.0;
  const Batch b = run(std::move(model), 100);
  for (const BreakdownRow& row : make_breakdown(b.model, b.tally, b.velt).rows) {
    EXPECT_EQ(row.cost_share, 0.0) << "star " << row.star;
  }
}

TEST(Breakdown, NoRowsWhenTheStartIsTheTarget) {
  const Batch b = run(model_for(150, 0, 17, 17), 10);
  const Breakdown d = make_breakdown(b.model, b.tally, b.velt);
  EXPECT_TRUE(d.rows.empty());
  EXPECT_EQ(d.no_destruction_exact, 1.0);
  EXPECT_EQ(d.no_destruction_simulated, 1.0);
}

// Every line of the table is as wide on a terminal as its header, with
// millions of attempts grouped.
TEST(Breakdown, TableColumnsLineUp) {
  Breakdown d;
  d.rows = {{12, 2088472.56, 2077977.99, 11164.5, 11108.6, 0.03}, {13, 0.5, 0.49, 0.0, 0.0, 0.97}};
  d.no_destruction_exact = 0.41372;
  d.no_destruction_simulated = 0.41523;
  std::istringstream lines(format_breakdown(d));
  std::string line;
  std::getline(lines, line);  // the blank line before the block
  std::getline(lines, line);  // the title
  std::vector<std::string> table;
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) table.push_back(line);
  ASSERT_EQ(table.size(), 3u);
  for (const std::string& row : table) {
    EXPECT_EQ(display_width(row), display_width(table[0])) << row;
  }
  EXPECT_NE(table[1].find("2,077,977.99"), std::string::npos) << table[1];
  EXPECT_EQ(line, "파괴 없이 목표에 도달할 확률: 정확 41.37%, 모의 41.52%");
}

}  // namespace
