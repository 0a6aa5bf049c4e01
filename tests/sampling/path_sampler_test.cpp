#include "sampling/path_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/chain_setup.h"
#include "model/markov_chain.h"
#include "support/statistics.h"
#include "model/attempt_rule.h"

namespace {

// Per-trial means of every figure against the exact expectations of the
// chain, within five standard errors estimated from the trials (a figure that
// never varies must match to rounding).
TEST(PathSampler, MeansMatchTheExactExpectations) {
  struct Case {
    const char* name;
    int event, stari, starf, trials;
  };
  const Case cases[] = {
      {"12 to 17", 0, 12, 17, 20000},
      {"0 to 17", 0, 0, 17, 20000},
      {"12 to 22", 0, 12, 22, 20000},
      {"12 to 25", 0, 12, 25, 10000},
      {"13 to 24", 0, 13, 24, 10000},
      {"event 1, 10 to 23", 1, 10, 23, 10000},
      {"event 3, 0 to 17", 3, 0, 17, 20000},
      {"event 2, 5 to 15", 2, 5, 15, 20000},
      {"0 to 12, never destroyed", 0, 0, 12, 20000},
      {"11 to 12, never destroyed", 0, 11, 12, 20000},
      {"event 2, 5 to 6, always one attempt", 2, 5, 6, 1000},
  };
  for (const Case& c : cases) {
    const ChainSetup s = chain_setup(150, c.event, c.stari, c.starf);
    const ExactFigures exact = solve_exact(s.table, s.tables, c.stari, c.starf);
    PathSampler sampler(s.table, s.tables, c.stari, c.starf);
    Rng rng(9000 + c.stari * 100 + c.starf);
    Moments m[6];
    for (int t = 0; t < c.trials; ++t) {
      Counters counters;
      m[0].add(sampler.sample_trial(rng, counters));
      m[1].add(static_cast<double>(counters.attempts));
      m[2].add(static_cast<double>(counters.brk));
      m[3].add(static_cast<double>(counters.s12));
      m[4].add(static_cast<double>(counters.s13));
      m[5].add(static_cast<double>(counters.s14));
    }
    const double expected[6] = {exact.cost, exact.attempts, exact.destructions,
                                exact.s12,  exact.s13,      exact.s14};
    const char* figure[6] = {"cost", "attempts", "destructions", "s12", "s13", "s14"};
    for (int f = 0; f < 6; ++f) {
      const double tolerance = 5 * m[f].standard_error() + 1e-9 * std::abs(expected[f]);
      EXPECT_NEAR(m[f].mean(), expected[f], tolerance) << c.name << ", " << figure[f];
    }
  }
}

// The whole distribution of trial costs against the literal attempt-by-attempt
// loop, where both are practical.
TEST(PathSampler, CostDistributionMatchesTheAttemptLoop) {
  struct Case {
    const char* name;
    int event, stari, starf;
  };
  const Case cases[] = {
      {"12 to 22", 0, 12, 22},
      {"event 3, 8 to 18", 3, 8, 18},
  };
  constexpr int kTrials = 20000;
  const double critical = ks_critical(0.001, kTrials, kTrials);
  for (const Case& c : cases) {
    const ChainSetup s = chain_setup(150, c.event, c.stari, c.starf);
    std::vector<double> sampled(kTrials);
    std::vector<double> literal(kTrials);
    Counters counters;
    Rng sampler_rng(77);
    PathSampler(s.table, s.tables, c.stari, c.starf).run(sampler_rng, sampled, counters);
    Rng literal_rng(78);
    for (double& cost : literal) {
      cost = run_trial(s.settings, s.tables, counters, [&] { return literal_rng.percent(); });
    }
    EXPECT_LT(ks_statistic(sampled, literal), critical) << c.name;
  }
}

// With every attempt priced at 1 a trial's cost is its number of attempts,
// and its attempts at 12..14 are among them.
TEST(PathSampler, CostAndCountsAgreeWithinEachTrial) {
  struct Case {
    const char* name;
    int event, stari, starf;
  };
  const Case cases[] = {
      {"12 to 25", 0, 12, 25},
      {"event 3, 0 to 17", 3, 0, 17},
      {"event 1, 14 to 22", 1, 14, 22},
  };
  for (const Case& c : cases) {
    ChainSetup s = chain_setup(150, c.event, c.stari, c.starf);
    std::fill(std::begin(s.tables.price), std::end(s.tables.price), 1.0);
    PathSampler sampler(s.table, s.tables, c.stari, c.starf);
    Rng rng(55);
    for (int t = 0; t < 500; ++t) {
      Counters counters;
      const double cost = sampler.sample_trial(rng, counters);
      ASSERT_EQ(cost, static_cast<double>(counters.attempts)) << c.name << ", trial " << t;
      ASSERT_LE(counters.s12 + counters.s13 + counters.s14, counters.attempts) << c.name;
      ASSERT_GE(counters.attempts, c.starf - c.stari > 0 ? 1 : 0) << c.name;
      ASSERT_GE(counters.brk, 0) << c.name;
      ASSERT_GE(counters.s12, 0) << c.name;
    }
  }
}

// A batch is reproducible from the generator state and is the trials one
// after another, with counters summed over them.
TEST(PathSampler, RunIsTheTrialsInOrderFromTheSameGenerator) {
  const ChainSetup s = chain_setup(150, 0, 12, 23);
  PathSampler sampler(s.table, s.tables, 12, 23);
  std::vector<double> batch(200);
  Counters batch_counters;
  Rng batch_rng(31);
  sampler.run(batch_rng, batch, batch_counters);

  Rng rng(31);
  Counters counters;
  for (double cost : batch) EXPECT_EQ(sampler.sample_trial(rng, counters), cost);
  EXPECT_EQ(counters.attempts, batch_counters.attempts);
  EXPECT_EQ(counters.brk, batch_counters.brk);
  EXPECT_EQ(counters.s12, batch_counters.s12);
  EXPECT_EQ(counters.s13, batch_counters.s13);
  EXPECT_EQ(counters.s14, batch_counters.s14);
  EXPECT_EQ(rng.next(), batch_rng.next());
}

}  // namespace
