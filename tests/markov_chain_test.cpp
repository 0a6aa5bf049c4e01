#include "markov_chain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "enhance_tables.h"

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
    const std::vector<double> v = expected_visits(chain);
    for (int j = 0; j < chain.size(); ++j) {
      double inflow = j == chain.start() ? 1.0 : 0.0;
      for (int i = 0; i < chain.size(); ++i) inflow += v[i] * chain.at(i, j);
      EXPECT_NEAR(v[j], inflow, 1e-9 * v[j]) << "event " << event << " state " << j;
    }
  }
}

}  // namespace
