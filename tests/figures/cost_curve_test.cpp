#include "figures/cost_curve.h"

#include <gtest/gtest.h>

#include <vector>

#include "figures/report.h"
#include "model/settings.h"
#include "support/sorted_records.h"

namespace {

std::vector<TrialRecord> spread() {
  std::vector<double> costs;
  for (int i = 0; i < 5000; ++i) costs.push_back(i * i / 1e6);
  return sorted_records(costs);
}

TEST(CostCurve, KeepsTheEndsAndAtMostItsPoints) {
  const std::vector<TrialRecord> velt = spread();
  const CostCurve curve = cost_curve(3, velt, 100);
  EXPECT_EQ(curve.event, 3);
  ASSERT_EQ(curve.costs.size(), 100u);
  EXPECT_EQ(curve.costs.front(), velt.front().cost);
  EXPECT_EQ(curve.costs.back(), velt.back().cost);
  EXPECT_EQ(curve.shares.back(), 1.0);
  EXPECT_EQ(curve.shares.front(), 1.0 / 5000);
  const CostCurve one = cost_curve(0, sorted_records({2.0}));
  ASSERT_EQ(one.costs.size(), 1u);
  EXPECT_EQ(one.shares[0], 1.0);
}

}  // namespace
