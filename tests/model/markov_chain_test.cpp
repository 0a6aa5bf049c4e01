#include "model/markov_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/events.h"
#include "model/run_model.h"
#include "sampling/random.h"
#include "support/model_for.h"
#include "support/reference_trial.h"
#include "support/statistics.h"

namespace {

ExactFigures exact_for(int level, int stari, int starf, int event = 0) {
  return model_for(level, event, stari, starf).exact;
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
    EXPECT_NEAR(f.total_attempts, c.attempts, c.attempts_tol) << c.name;
    if (c.destructions >= 0) {
      EXPECT_NEAR(f.brk, c.destructions, c.destructions_tol) << c.name;
    }
    if (c.cost >= 0) {
      EXPECT_NEAR(f.cost, c.cost, c.cost_tol) << c.name;
    }
  }
  const ExactFigures f = exact_for(150, 12, 17);
  EXPECT_NEAR(f.attempts[12], 18.68, 0.005);
  EXPECT_NEAR(f.attempts[13], 11.49, 0.005);
  EXPECT_NEAR(f.attempts[14], 4.14, 0.005);
}

TEST(SolveExact, PerStarFiguresAddUpToTheTotals) {
  for (int event = 0; event <= kMaxEvent; ++event) {
    const ExactFigures f = exact_for(150, 3, 25, event);
    double attempts = 0.0, destructions = 0.0;
    for (int s = 0; s < STAR_SLOTS; ++s) {
      attempts += f.attempts[s];
      destructions += f.destructions[s];
      if (s < 3) {
        EXPECT_EQ(f.attempts[s], 0.0) << "event " << event << " star " << s;
      }
      if (s < kRestartStar) {
        EXPECT_EQ(f.destructions[s], 0.0) << "event " << event << " star " << s;
      }
    }
    EXPECT_NEAR(attempts, f.total_attempts, 1e-9 * f.total_attempts) << "event " << event;
    EXPECT_NEAR(destructions, f.brk, 1e-9 * f.brk) << "event " << event;
  }
}

TEST(SolveExact, SimpleChainsHaveClosedForms) {
  // From 0 to 1 an attempt succeeds with 96%: geometric, mean 1 / 0.96.
  EXPECT_NEAR(exact_for(150, 0, 1).total_attempts, 1 / 0.96, 1e-12);
  // Event 2 makes star 5 certain: one attempt.
  EXPECT_NEAR(exact_for(150, 5, 6, 2).total_attempts, 1.0, 1e-12);
  // Start at or above the target: nothing.
  const ExactFigures none = exact_for(150, 17, 12);
  EXPECT_EQ(none.total_attempts, 0.0);
  EXPECT_EQ(none.brk, 0.0);
  // Below star 12 nothing is ever destroyed.
  EXPECT_EQ(exact_for(150, 0, 12).brk, 0.0);
  // From 15 to 16 every stay at 15 starts with chance 0 and ends in a success
  // (31%) or a destruction (69% x 3%); after a destruction the replacement
  // climbs back to 15. So the destructions at 15 are the stays that end in
  // one: 0.0207 / 0.31 per trial.
  const ExactFigures at15 = exact_for(150, 15, 16);
  EXPECT_NEAR(at15.destructions[15], 0.69 * 0.03 / 0.31, 1e-12);
  EXPECT_GT(at15.destructions[12], 0.0);
}

TEST(SolveExact, VisitsSatisfyTheBalanceOfTheUnreducedChain) {
  // v_j = [j is start] + sum_i v_i P_ij, checked on the chain before elimination.
  for (int event = 0; event <= kMaxEvent; ++event) {
    const RunModel model = model_for(150, event, 3, 25);
    const TransientChain chain = build_transient_chain(model.transitions, 3, 25);
    const std::vector<double> v = expected_visits(*model.chain);
    for (int j = 0; j < chain.size(); ++j) {
      double inflow = j == chain.start() ? 1.0 : 0.0;
      for (int i = 0; i < chain.size(); ++i) inflow += v[i] * chain.at(i, j);
      EXPECT_NEAR(v[j], inflow, 1e-9 * v[j]) << "event " << event << " state " << j;
    }
  }
}

// Every folded path records the probability the removed state's elimination
// found, so that the direct entry plus the folded one is what it left.
TEST(EliminateAll, FoldedPathsAddUpToTheReducedChain) {
  const RunModel model = model_for(150, 0, 12, 20);
  const Elimination& e = *model.chain;
  const TransientChain& p = e.reduced;
  ASSERT_EQ(e.first_folded.size(), static_cast<std::size_t>(p.size()));
  for (int k = 0; k + 1 < p.size(); ++k) {
    for (std::size_t f = e.first_folded[k]; f < e.first_folded[k + 1]; ++f) {
      const FoldedPath& path = e.folded[f];
      ASSERT_GT(path.i, k);
      ASSERT_GT(path.j, k);
      if (path.i <= k + 1 || path.j <= k + 1) {
        // Nothing after k changes this entry again: the reduced chain holds
        // exactly the direct part plus the folded one.
        EXPECT_DOUBLE_EQ(p.at(path.i, path.j),
                         path.direct + p.at(path.i, k) * p.at(k, path.j) / e.leave[k])
            << "state " << k << " path " << path.i << " -> " << path.j;
      }
    }
  }
}

// The path sampler's order keeps the destruction state first and the start
// last, and the renumbered chain has the same expected visits state by state.
TEST(SamplingOrder, RenumbersTheStatesWithoutChangingTheChain) {
  struct Case {
    const char* name;
    int event, stari, starf;
  };
  const Case cases[] = {
      {"12 to 25", 0, 12, 25},
      {"event 1, 0 to 24", 1, 0, 24},
      {"0 to 12, never destroyed", 0, 0, 12},
      {"event 2, 5 to 6", 2, 5, 6},
  };
  for (const Case& c : cases) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    const TransientChain& chain = model.chain->built;
    const std::vector<int> order = sampling_order(chain);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(chain.size())) << c.name;
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < chain.size(); ++i) ASSERT_EQ(sorted[i], i) << c.name;
    EXPECT_EQ(order.back(), chain.start()) << c.name;
    if (chain.destroyed >= 0) {
      EXPECT_EQ(order.front(), chain.destroyed) << c.name;
    }

    const TransientChain renumbered = reordered(chain, order);
    EXPECT_EQ(renumbered.destroyed, chain.destroyed < 0 ? -1 : 0) << c.name;
    const std::vector<double> before = expected_visits(*model.chain);
    const std::vector<double> after = expected_visits(eliminate_all(renumbered));
    for (int i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(renumbered.states[i].star, chain.states[order[i]].star) << c.name;
      EXPECT_EQ(renumbered.states[i].chance, chain.states[order[i]].chance) << c.name;
      EXPECT_NEAR(after[i], before[order[i]], 1e-9 * before[order[i]]) << c.name << ", " << i;
    }
  }
}

// At a star whose failures keep it (5, 10, 15, 20) one drop behaves as none,
// but two make the next attempt sure; where event 2 passes every attempt,
// any drops there behave as none, and so does one drop at the star above,
// whose failure lands there. The merged chain's exact figures star by star
// are the chain's, so no state went the wrong way.
TEST(Lumped, MergesTheStatesOfAStarOnlyWhereTheirDropsNoLongerMatter) {
  struct Case {
    const char* name;
    int event, stari, starf;
    std::vector<std::pair<int, int>> left;  // star and its states once merged
  };
  const Case cases[] = {
      {"12 to 25", 0, 12, 25, {{15, 2}, {20, 2}}},
      {"0 to 12, never destroyed", 0, 0, 12, {{5, 2}, {10, 1}}},
      {"event 2, 5 to 15, the start merged", 2, 5, 15, {{5, 1}, {6, 2}, {10, 1}, {11, 2}}},
      {"event 2, 10 to 22", 2, 10, 22, {{10, 1}, {11, 2}, {15, 1}, {16, 2}, {20, 1}}},
      {"12 to 15, nothing to merge", 0, 12, 15, {}},
  };
  for (const Case& c : cases) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    const TransientChain& chain = model.chain->built;
    const TransientChain merged = lumped(chain);
    int before[STAR_SLOTS] = {};
    int after[STAR_SLOTS] = {};
    for (const TrialState& s : chain.states) {
      if (s.star >= 0) ++before[s.star];
    }
    for (const TrialState& s : merged.states) {
      if (s.star >= 0) ++after[s.star];
    }
    for (int star = 0; star < STAR_SLOTS; ++star) {
      int expected = before[star];
      for (const auto& [at, states] : c.left) {
        if (at == star) expected = states;
      }
      EXPECT_EQ(after[star], expected) << c.name << ", star " << star;
    }
    EXPECT_EQ(merged.destroyed, chain.destroyed) << c.name;
    EXPECT_EQ(merged.states.back().star, c.stari) << c.name;

    const ExactFigures exact = solve_exact(eliminate_all(merged), model.tables);
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::abs(b); };
    EXPECT_TRUE(near(exact.cost, model.exact.cost)) << c.name;
    EXPECT_TRUE(near(exact.brk, model.exact.brk)) << c.name;
    for (int star = 0; star < STAR_SLOTS; ++star) {
      EXPECT_TRUE(near(exact.attempts[star], model.exact.attempts[star]))
          << c.name << ", attempts at " << star;
      EXPECT_TRUE(near(exact.destructions[star], model.exact.destructions[star]))
          << c.name << ", destructions at " << star;
    }
  }
}

TEST(NoDestruction, MatchesClosedFormsAndTheAttemptRule) {
  // One step at 15: a stay ends in success (31%) or destruction (69% x 3%).
  EXPECT_NEAR(exact_no_destruction(model_for(150, 0, 15, 16)), 0.31 / (0.31 + 0.69 * 0.03), 1e-12);
  // Nothing below 12 can be destroyed; nothing to do is never destroyed.
  EXPECT_EQ(exact_no_destruction(model_for(150, 0, 0, 12)), 1.0);
  EXPECT_EQ(exact_no_destruction(model_for(150, 0, 17, 12)), 1.0);

  // Against the attempt rule itself, by fixed-seed samples.
  struct Case {
    const char* name;
    int event, stari, starf;
  };
  const Case cases[] = {
      {"12 to 17", 0, 12, 17},
      {"0 to 20", 0, 0, 20},
      {"event 2, 10 to 18", 2, 10, 18},
      {"event 3, 8 to 16", 3, 8, 16},
  };
  constexpr int kTrials = 40000;
  for (const auto& c : cases) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    const double exact = exact_no_destruction(model);
    Rng rng(404);
    int clean = 0;
    for (int t = 0; t < kTrials; ++t) {
      Tally tally;
      clean += run_reference_trial(model.settings, model.tables, tally, [&] {
                 return rng.percent();
               }).brk == 0;
    }
    const double share = static_cast<double>(clean) / kTrials;
    EXPECT_NEAR(share, exact, 5 * std::sqrt(exact * (1 - exact) / kTrials)) << c.name;
  }
}

TEST(ExactTotal, MeanAndSpreadMatchClosedFormsAndASample) {
  // 0 to 1: geometric attempts with p = 0.96 at one price.
  const RunModel one_step = model_for(150, 0, 0, 1);
  const ExactTotal one = exact_total(one_step);
  const double p = 0.96, price = one_step.tables.price[0];
  EXPECT_NEAR(one.mean, price / p, 1e-6 * price);
  EXPECT_NEAR(one.sd, price * std::sqrt(1 - p) / p, 1e-6 * price);

  // 12 to 17 with replacements: the mean is cost plus destructions times value.
  RunSettings settings;
  settings.level = 150;
  settings.stari = 12;
  settings.starf = 17;
  settings.nojak = 2.5;
  const RunModel model = build_run_model(settings);
  const ExactTotal total = exact_total(model);
  EXPECT_NEAR(total.mean, model.exact.cost + 2.5e8 * model.exact.brk, 1e-9 * total.mean);

  // The spread against a fixed-seed sample of the attempt rule: the sample
  // variance of 200,000 trials is within a few percent of the truth.
  Rng rng(31);
  Moments sample;
  for (int i = 0; i < 200000; ++i) {
    Tally tally;
    const TrialRecord record =
        run_reference_trial(settings, model.tables, tally, [&] { return rng.percent(); });
    sample.add(record.cost + 2.5e8 * static_cast<double>(record.brk));
  }
  const double sample_sd = sample.standard_error() * std::sqrt(static_cast<double>(sample.n));
  EXPECT_NEAR(sample_sd, total.sd, 0.03 * total.sd);
  EXPECT_NEAR(sample.mean(), total.mean, 5 * sample.standard_error());
}

}  // namespace
