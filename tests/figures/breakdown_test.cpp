#include "figures/breakdown.h"

#include <gtest/gtest.h>

#include "output/text_output.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "text/text_format.h"
#include "sampling/batch.h"
#include "support/model_for.h"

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
  EXPECT_NEAR(d.no_destruction_simulated, d.no_destruction_exact,
              5 * std::sqrt(d.no_destruction_exact * (1 - d.no_destruction_exact) / 20000));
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
