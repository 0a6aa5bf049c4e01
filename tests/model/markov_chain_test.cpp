#include "model/markov_chain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/run_tables.h"
#include "sampling/random.h"
#include "support/statistics.h"
#include "model/attempt_rule.h"

namespace {

ExactFigures exact_for(int level, int stari, int starf, int event = 0) {
  RunSettings settings;
  settings.level = level;
  settings.stari = stari;
  settings.starf = starf;
  settings.event = event;
  const Tables tables = make_tables(settings);
  return solve_exact(derive_transitions(tables, settings.stc, event), tables, stari, starf);
}

// Reference figures are given to their last digit; each is checked to half of it.
TEST(SolveExact, MatchesTheKnownExpectations) {
  struct Case {
    const char* name;
    int stari, starf;
    double attempts, attempts_tol;
    double destructions, destructions_tol;
    double cost, cost_tol;
  };
  const Case cases[] = {
      {"12 to 17", 12, 17, 77.6, 0.05, 0.586, 0.0005, 9.20e8, 0.005e8},
      {"0 to 17", 0, 17, 102.3, 0.05, 0.586, 0.0005, 9.73e8, 0.005e8},
      {"12 to 22", 12, 22, 750, 10, -1, 0, -1, 0},
      {"12 to 23", 12, 23, 8700, 50, -1, 0, -1, 0},
      {"12 to 24", 12, 24, 270000, 5000, -1, 0, -1, 0},
      {"12 to 25", 12, 25, 13e6, 0.5e6, -1, 0, -1, 0},
  };
  for (const auto& c : cases) {
    const ExactFigures f = exact_for(150, c.stari, c.starf);
    EXPECT_NEAR(f.attempts, c.attempts, c.attempts_tol) << c.name;
    if (c.destructions >= 0) {
      EXPECT_NEAR(f.destructions, c.destructions, c.destructions_tol) << c.name;
    }
    if (c.cost >= 0) {
      EXPECT_NEAR(f.cost, c.cost, c.cost_tol) << c.name;
    }
  }
  const ExactFigures f = exact_for(150, 12, 17);
  EXPECT_NEAR(f.s12, 18.68, 0.005);
  EXPECT_NEAR(f.s13, 11.49, 0.005);
  EXPECT_NEAR(f.s14, 4.14, 0.005);
}

TEST(SolveExact, SimpleChainsHaveClosedForms) {
  // From 0 to 1 an attempt succeeds with 96%: geometric, mean 1 / 0.96.
  EXPECT_NEAR(exact_for(150, 0, 1).attempts, 1 / 0.96, 1e-12);
  // Event 2 makes star 5 certain: one attempt.
  EXPECT_NEAR(exact_for(150, 5, 6, 2).attempts, 1.0, 1e-12);
  // Start at or above the target: nothing.
  const ExactFigures none = exact_for(150, 17, 12);
  EXPECT_EQ(none.attempts, 0.0);
  EXPECT_EQ(none.destructions, 0.0);
  // Below star 12 nothing is ever destroyed.
  EXPECT_EQ(exact_for(150, 0, 12).destructions, 0.0);
}

TEST(SolveExact, VisitsSatisfyTheBalanceOfTheUnreducedChain) {
  // v_j = [j is start] + sum_i v_i P_ij, checked on the chain before elimination.
  RunSettings settings;
  settings.level = 150;
  for (int event = 0; event <= MAX_EVENT; ++event) {
    settings.event = event;
    const Tables tables = make_tables(settings);
    const TransientChain chain =
        build_transient_chain(derive_transitions(tables, settings.stc, event), 3, 25);
    const std::vector<double> v = expected_visits(eliminate_all(chain));
    for (int j = 0; j < chain.size(); ++j) {
      double inflow = j == chain.start() ? 1.0 : 0.0;
      for (int i = 0; i < chain.size(); ++i) inflow += v[i] * chain.at(i, j);
      EXPECT_NEAR(v[j], inflow, 1e-9 * v[j]) << "event " << event << " state " << j;
    }
  }
}

TEST(ExactTotal, MeanAndSpreadMatchClosedFormsAndASample) {
  RunSettings settings;
  settings.level = 150;
  const Tables tables = make_tables(settings);
  const TransitionTable table = derive_transitions(tables, settings.stc, settings.event);
  // 0 to 1: geometric attempts with p = 0.96 at one price.
  const ExactTotal one = exact_total(table, tables, 0, 1, 0.0);
  const double p = 0.96, price = tables.price[0];
  EXPECT_NEAR(one.mean, price / p, 1e-6 * price);
  EXPECT_NEAR(one.sd, price * std::sqrt(1 - p) / p, 1e-6 * price);

  // 12 to 17 with replacements: the mean is cost plus destructions times value.
  const ExactFigures f = solve_exact(table, tables, 12, 17);
  const ExactTotal total = exact_total(table, tables, 12, 17, 2.5e8);
  EXPECT_NEAR(total.mean, f.cost + 2.5e8 * f.destructions, 1e-9 * total.mean);

  // The spread against a fixed-seed sample of the attempt rule: the sample
  // variance of 200,000 trials is within a few percent of the truth.
  settings.stari = 12;
  settings.starf = 17;
  Rng rng(31);
  Moments sample;
  for (int i = 0; i < 200000; ++i) {
    Counters counters;
    const double cost = run_trial(settings, tables, counters, [&] { return rng.percent(); });
    sample.add(cost + 2.5e8 * static_cast<double>(counters.brk));
  }
  const double sample_sd = sample.standard_error() * std::sqrt(static_cast<double>(sample.n));
  EXPECT_NEAR(sample_sd, total.sd, 0.03 * total.sd);
  EXPECT_NEAR(sample.mean(), total.mean, 5 * sample.standard_error());
}

}  // namespace
