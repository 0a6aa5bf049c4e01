#include "sampling/direct_engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/chain_setup.h"
#include "model/markov_chain.h"
#include "support/statistics.h"
#include "model/attempt_rule.h"

namespace {

// Batch means: each of kGroups runs of kGroupTrials gives one mean per figure;
// the spread of those means gives the standard error, and every run goes
// through the interleaved lanes as a real batch does.
TEST(DirectEngine, MeansMatchTheExactChain) {
  struct Case {
    const char* name;
    int level, stari, starf, event;
  };
  const Case cases[] = {
      {"12 to 17", 150, 12, 17, 0},
      {"0 to 17", 150, 0, 17, 0},
      {"0 to 12, no destruction", 150, 0, 12, 0},
      {"event 1, 10 to 20", 200, 10, 20, 1},
      {"event 2, 5 to 16", 150, 5, 16, 2},
      {"event 3, 0 to 17", 150, 0, 17, 3},
      {"12 to 21", 150, 12, 21, 0},
  };
  constexpr int kGroups = 50;
  constexpr int kGroupTrials = 1000;
  for (const auto& c : cases) {
    const ChainSetup r = chain_setup(c.level, c.event, c.stari, c.starf);
    const ExactFigures exact = solve_exact(r.table, r.tables, c.stari, c.starf);
    const DirectEngine engine(r.table, r.tables, c.stari, c.starf);
    Rng rng(99);
    std::vector<double> velt(kGroupTrials);
    Moments cost, attempts, brk, s12, s13, s14;
    for (int g = 0; g < kGroups; ++g) {
      Counters counters;
      engine.run(rng, velt, counters);
      double sum = 0.0;
      for (double v : velt) sum += v;
      cost.add(sum / kGroupTrials);
      attempts.add(static_cast<double>(counters.attempts) / kGroupTrials);
      brk.add(static_cast<double>(counters.brk) / kGroupTrials);
      s12.add(static_cast<double>(counters.s12) / kGroupTrials);
      s13.add(static_cast<double>(counters.s13) / kGroupTrials);
      s14.add(static_cast<double>(counters.s14) / kGroupTrials);
    }
    const struct {
      const char* figure;
      const Moments& m;
      double exact;
    } checks[] = {{"cost", cost, exact.cost},
                  {"attempts", attempts, exact.attempts},
                  {"destructions", brk, exact.destructions},
                  {"s12", s12, exact.s12},
                  {"s13", s13, exact.s13},
                  {"s14", s14, exact.s14}};
    for (const auto& check : checks) {
      EXPECT_NEAR(check.m.mean(), check.exact, 5 * check.m.standard_error() + 1e-9)
          << c.name << ": " << check.figure;
    }
  }
}

TEST(DirectEngine, CostsFollowTheSameDistributionAsTheAttemptRule) {
  const ChainSetup r = chain_setup(150, 0, 12, 18);
  constexpr int kTrials = 20000;
  std::vector<double> direct(kTrials);
  Rng rng(5);
  Counters counters;
  DirectEngine(r.table, r.tables, 12, 18).run(rng, direct, counters);

  std::vector<double> literal(kTrials);
  Rng other(6);
  Counters literal_counters;
  for (double& cost : literal) {
    cost = run_trial(r.settings, r.tables, literal_counters, [&] { return other.percent(); });
  }
  EXPECT_LT(ks_statistic(direct, literal), ks_critical(0.001, kTrials, kTrials));
}

TEST(DirectEngine, EdgeCasesOfTheBatchSize) {
  const ChainSetup r = chain_setup(150, 0, 12, 15);
  const DirectEngine engine(r.table, r.tables, 12, 15);
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 1025u}) {
    std::vector<double> velt(n, -1.0);
    Rng rng(3);
    Counters counters;
    engine.run(rng, velt, counters);
    for (double v : velt) EXPECT_GE(v, r.tables.price[12]) << n << " trials";
    EXPECT_GE(counters.attempts, static_cast<std::int64_t>(n)) << n << " trials";
    EXPECT_GE(counters.s14, static_cast<std::int64_t>(n)) << n << " trials";
  }
}

TEST(DirectEngine, StartAtTargetCostsNothing) {
  const ChainSetup r = chain_setup(150, 0, 17, 17);
  std::vector<double> velt(100, -1.0);
  Rng rng(3);
  Counters counters;
  DirectEngine(r.table, r.tables, 17, 17).run(rng, velt, counters);
  for (double v : velt) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(counters.attempts + counters.brk + counters.s12 + counters.s13 + counters.s14, 0);
}

TEST(DirectEngine, WithUnitPricesEachCostIsTheTrialsAttempts) {
  ChainSetup r = chain_setup(150, 0, 10, 16);
  for (double& p : r.tables.price) p = 1.0;
  std::vector<double> velt(3000);
  Rng rng(8);
  Counters counters;
  DirectEngine(r.table, r.tables, 10, 16).run(rng, velt, counters);
  double total = 0.0;
  for (double v : velt) {
    EXPECT_EQ(v, std::floor(v));
    total += v;
  }
  EXPECT_EQ(total, static_cast<double>(counters.attempts));
}

}  // namespace
