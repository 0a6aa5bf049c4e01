/*
 * Checks the cost curve built from a sorted batch of trial records. The curve must keep the
 * cheapest and the costliest cost and hold exactly the requested number of points. Past the body's
 * end, share_above and share_at_or_below must equal a direct count of the records, ties included.
 * The same holds for the curve of total costs, read from records that sort_totals has reordered.
 */
#include "figures/cost_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "figures/report.h"
#include "model/settings.h"
#include "support/sorted_records.h"

namespace {

std::vector<TrialRecord> spread() {
  std::vector<double> costs;
  // Cost i squared over a million rises from 0 to 24.990001 with no two records equal, so every
  // point of the curve is a distinct record.
  for (int i = 0; i < 5000; ++i) costs.push_back(i * i / 1e6);
  return sorted_records(costs);
}

TEST(CostCurve, KeepsTheEndsAndAtMostItsPoints) {
  const std::vector<TrialRecord> velt = spread();
  // With 100 points asked from 5,000 records, the first share is the cheapest record alone,
  // 1/5000, and the last is the whole batch.
  const CostCurve curve = cost_curve(3, velt, 100);
  EXPECT_EQ(curve.event, 3);
  ASSERT_EQ(curve.costs.size(), 100u);
  EXPECT_EQ(curve.costs.front(), velt.front().cost);
  EXPECT_EQ(curve.costs.back(), velt.back().cost);
  EXPECT_EQ(curve.shares.back(), 1.0);
  EXPECT_EQ(curve.shares.front(), 1.0 / 5000);
  // A single record with the default point count still gives one point, and its share is the whole
  // batch.
  const CostCurve one = cost_curve(0, sorted_records({2.0}));
  ASSERT_EQ(one.costs.size(), 1u);
  EXPECT_EQ(one.shares[0], 1.0);
}

// From the body's end up, the shares are counts of the records, ties
// included: the ten trials of 5,000 that cost 5, 10 or 15억, far past the
// rest, fall between the curve's points.
TEST(CostCurve, CountsTheRecordsPastTheBodyOfTheDistribution) {
  std::vector<double> costs;
  for (int i = 0; i < 4990; ++i) costs.push_back(i / 1000.0);
  // i % 3 cycles 0, 1, 2, so the ten costs are 5, 10 and 15 in turn, far above the body's 0 to
  // 4.989.
  for (int i = 0; i < 10; ++i) costs.push_back(5.0 * (1 + i % 3));
  const std::vector<TrialRecord> velt = sorted_records(costs);
  const CostCurve curve = cost_curve(0, velt);
  // body_end may not fall below the 99th-percentile cost, and the tail may keep at most 1% of the
  // records, here 50.
  EXPECT_GE(curve.body_end, velt[position_index(velt.size(), 99)].cost);
  EXPECT_LE(curve.tail.size(), velt.size() / 100);
  for (const double eok : {4.99, 5.0, 7.5, 10.0, 14.9, 15.0, 20.0}) {
    // Thresholds below body_end are raised to it, so every check reads the counted region; the
    // list probes below, at and between the ties and past them all.
    const double cost = std::max(eok * kEok, curve.body_end);
    std::size_t above = 0;
    for (const TrialRecord& r : velt) above += r.cost > cost;
    const double n = static_cast<double>(velt.size());
    EXPECT_EQ(share_above(curve, cost), static_cast<double>(above) / n) << eok;
    EXPECT_EQ(share_at_or_below(curve, cost), static_cast<double>(velt.size() - above) / n) << eok;
  }
  // The total cost's curve counts the total costs.
  std::vector<TrialRecord> broken = velt;
  // Every seventh record gets a destruction, so its total cost differs from its cost and its order
  // can change.
  for (std::size_t i = 0; i < broken.size(); i += 7) broken[i].brk = 1;
  sort_totals(broken, kEok);
  const CostCurve totals = total_cost_curve(0, broken, kEok);
  const double cost = std::max(6 * kEok, totals.body_end);
  std::size_t above = 0;
  for (const TrialRecord& r : broken) above += total_cost(r, kEok) > cost;
  // Requires at least one total above the threshold, so the equality that follows cannot pass on
  // zero against zero.
  EXPECT_GT(above, 0u);
  EXPECT_EQ(share_above(totals, cost),
            static_cast<double>(above) / static_cast<double>(broken.size()));
}

}  // namespace
