#include "sampling/direct_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "sampling/random.h"
#include "support/model_for.h"
#include "support/reference_trial.h"
#include "support/statistics.h"

namespace {

DirectEngine engine_for(const RunModel& model) {
  return DirectEngine(model.transitions, model.tables, model.settings.stari, model.settings.starf);
}

// Batch means: each of kGroups runs of kGroupTrials gives one mean per figure;
// the spread of those means gives the standard error, and every run goes
// through the interleaved lanes as a real batch does. Five of those standard
// errors (49 degrees of freedom) give alpha about 8e-6 a figure; a success
// chance one point low at the start star moves the mean attempts of 12 to 17
// by 6.5 SE (caught about 9 times in 10, two points always), at 12 to 21 by
// 4.1 SE; one point low at star 19 of event 1, 10 to 20, by 5.0 SE.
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
    const RunModel model = model_for(c.level, c.event, c.stari, c.starf);
    const ExactFigures& exact = model.exact;
    const DirectEngine engine = engine_for(model);
    Rng rng(99);
    std::vector<TrialRecord> velt(kGroupTrials);
    Moments cost, attempts, brk, trial_brk, s12, s13, s14, brk15;
    for (int g = 0; g < kGroups; ++g) {
      Tally tally;
      engine.run(rng, velt, tally);
      double sum = 0.0, destroyed = 0.0;
      for (const TrialRecord& r : velt) {
        sum += r.cost;
        destroyed += static_cast<double>(r.brk);
      }
      cost.add(sum / kGroupTrials);
      trial_brk.add(destroyed / kGroupTrials);
      attempts.add(static_cast<double>(tally.total_attempts()) / kGroupTrials);
      brk.add(static_cast<double>(tally.brk()) / kGroupTrials);
      s12.add(static_cast<double>(tally.attempts[12]) / kGroupTrials);
      s13.add(static_cast<double>(tally.attempts[13]) / kGroupTrials);
      s14.add(static_cast<double>(tally.attempts[14]) / kGroupTrials);
      brk15.add(static_cast<double>(tally.destructions[15]) / kGroupTrials);
    }
    const struct {
      const char* figure;
      const Moments& m;
      double exact;
    } checks[] = {{"cost", cost, exact.cost},
                  {"attempts", attempts, exact.total_attempts},
                  {"destructions", brk, exact.brk},
                  {"destructions of the trials", trial_brk, exact.brk},
                  {"attempts at 12", s12, exact.attempts[12]},
                  {"attempts at 13", s13, exact.attempts[13]},
                  {"attempts at 14", s14, exact.attempts[14]},
                  {"destructions at 15", brk15, exact.destructions[15]}};
    for (const auto& check : checks) {
      EXPECT_NEAR(check.m.mean(), check.exact, 5 * check.m.standard_error() + 1e-9)
          << c.name << ": " << check.figure;
    }
  }
}

// At 20,000 trials a side a gap of 0.031 fails 99% of the time; a success
// chance one point low at star 17 gives 0.012, so about three points are caught.
TEST(DirectEngine, CostsFollowTheSameDistributionAsTheAttemptRule) {
  const RunModel model = model_for(150, 0, 12, 18);
  constexpr int kTrials = 20000;
  std::vector<TrialRecord> records(kTrials);
  Rng rng(5);
  Tally tally;
  engine_for(model).run(rng, records, tally);
  std::vector<double> direct;
  for (const TrialRecord& r : records) direct.push_back(r.cost);

  std::vector<double> literal(kTrials);
  Rng other(6);
  Tally literal_tally;
  for (double& cost : literal) {
    cost = run_reference_trial(model.settings, model.tables, literal_tally, [&] {
             return other.percent();
           }).cost;
  }
  EXPECT_LT(ks_statistic(direct, literal), ks_critical(0.001, kTrials, kTrials));
}

// What a trial had paid on first standing at each star on the way is a run
// with that star as its target: the passages follow the distribution of such
// runs (with other draws), never exceed what the trial pays later, and leave
// the trial's own records as run gives them. Event 3 climbs two stars at
// once up to star 10, so some stars are passed over, not stood at; event 2
// makes stars 5, 10 and 15 certain. The distributions' check is the weak
// one: at 20,000 trials it catches a gap of 0.031, about three points of
// success chance at the target's last star; a passage recorded at the wrong
// star, a rung off, moves it far more.
TEST(DirectEngine, PassagesAreRunsToEachStarOnTheWay) {
  struct Case {
    int stari, starf, event;
  };
  constexpr std::size_t kTrials = 20000;
  for (const Case c : {Case{12, 17, 0}, Case{6, 13, 3}, Case{3, 16, 2}}) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    const std::size_t rungs = static_cast<std::size_t>(c.starf - c.stari - 1);
    std::vector<std::vector<TrialRecord>> passages(rungs, std::vector<TrialRecord>(kTrials));
    std::vector<std::span<TrialRecord>> spans(passages.begin(), passages.end());
    std::vector<TrialRecord> velt(kTrials);
    Rng rng(21);
    Tally tally;
    engine_for(model).run_with_passages(rng, velt, spans, tally);

    std::vector<TrialRecord> plain(kTrials);
    Rng same(21);
    Tally plain_tally;
    engine_for(model).run(same, plain, plain_tally);
    for (std::size_t i = 0; i < kTrials; ++i) {
      ASSERT_EQ(velt[i].cost, plain[i].cost) << i;
      ASSERT_EQ(velt[i].brk, plain[i].brk) << i;
    }
    EXPECT_EQ(tally.attempts, plain_tally.attempts);

    for (std::size_t k = 0; k < rungs; ++k) {
      const int star = c.stari + 1 + static_cast<int>(k);
      const std::string name = std::to_string(c.stari) + " -> " + std::to_string(star) +
                               ", event " + std::to_string(c.event);
      for (std::size_t i = 0; i < kTrials; ++i) {
        const TrialRecord& later = k + 1 < rungs ? passages[k + 1][i] : velt[i];
        ASSERT_LE(passages[k][i].cost, later.cost) << name << ", trial " << i;
        ASSERT_LE(passages[k][i].brk, later.brk) << name << ", trial " << i;
      }
      const RunModel to_star = model_for(150, c.event, c.stari, star);
      std::vector<TrialRecord> alone(kTrials);
      Rng other(22 + k);
      Tally alone_tally;
      engine_for(to_star).run(other, alone, alone_tally);
      std::vector<double> a, b, brk_a, brk_b;
      for (std::size_t i = 0; i < kTrials; ++i) {
        a.push_back(passages[k][i].cost);
        b.push_back(alone[i].cost);
        brk_a.push_back(static_cast<double>(passages[k][i].brk));
        brk_b.push_back(static_cast<double>(alone[i].brk));
      }
      EXPECT_LT(ks_statistic(a, b), ks_critical(0.001, kTrials, kTrials)) << name;
      EXPECT_LT(ks_statistic(brk_a, brk_b), ks_critical(0.001, kTrials, kTrials)) << name;
    }
  }
}

TEST(DirectEngine, EdgeCasesOfTheBatchSize) {
  const RunModel model = model_for(150, 0, 12, 15);
  const DirectEngine engine = engine_for(model);
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 1025u}) {
    std::vector<TrialRecord> velt(n, TrialRecord{-1.0, -1});
    Rng rng(3);
    Tally tally;
    engine.run(rng, velt, tally);
    std::int64_t brk = 0;
    for (const TrialRecord& r : velt) {
      EXPECT_GE(r.cost, model.tables.price[12]) << n << " trials";
      EXPECT_GE(r.brk, 0) << n << " trials";
      brk += r.brk;
    }
    EXPECT_EQ(brk, tally.brk()) << n << " trials";
    EXPECT_GE(tally.total_attempts(), static_cast<std::int64_t>(n)) << n << " trials";
    EXPECT_GE(tally.attempts[14], static_cast<std::int64_t>(n)) << n << " trials";
  }
}

TEST(DirectEngine, StartAtTargetCostsNothing) {
  const RunModel model = model_for(150, 0, 17, 17);
  std::vector<TrialRecord> velt(100, TrialRecord{-1.0, -1});
  Rng rng(3);
  Tally tally;
  engine_for(model).run(rng, velt, tally);
  for (const TrialRecord& r : velt) {
    EXPECT_EQ(r.cost, 0.0);
    EXPECT_EQ(r.brk, 0);
  }
  EXPECT_EQ(tally.total_attempts() + tally.brk(), 0);
}

TEST(DirectEngine, WithUnitPricesEachCostIsTheTrialsAttempts) {
  RunModel model = model_for(150, 0, 10, 16);
  for (double& p : model.tables.price) p = 1.0;
  std::vector<TrialRecord> velt(3000);
  Rng rng(8);
  Tally tally;
  engine_for(model).run(rng, velt, tally);
  double total = 0.0;
  for (const TrialRecord& r : velt) {
    EXPECT_EQ(r.cost, std::floor(r.cost));
    total += r.cost;
  }
  EXPECT_EQ(total, static_cast<double>(tally.total_attempts()));
}

// The words of one trial, which the engine draws one next() at a time.
class ScriptedWords {
 public:
  void push(std::uint64_t word) { words_.push_back(word); }
  std::uint64_t next() {
    if (words_.empty()) {
      ADD_FAILURE() << "more draws taken than scripted";
      return 1;
    }
    const std::uint64_t w = words_.front();
    words_.pop_front();
    return w;
  }
  bool used_up() const { return words_.empty(); }

 private:
  std::deque<std::uint64_t> words_;
};

// With event 2 every attempt at star 5 succeeds, so a trial from 5 to 6
// takes one kept word. The word 0 is one the exact draw throws away (its
// product with the draws' range has a low half of 0); 1 is kept.
TEST(DirectEngine, ThrownAwayWordsAreDrawnAgain) {
  const RunModel model = model_for(150, 2, 5, 6);
  const DirectEngine engine = engine_for(model);
  const struct {
    std::vector<std::uint64_t> words;
  } cases[] = {{{1}}, {{0, 1}}, {{0, 0, UINT64_MAX}}};
  for (const auto& c : cases) {
    ScriptedWords words;
    for (std::uint64_t w : c.words) words.push(w);
    std::vector<TrialRecord> velt(1);
    Tally tally;
    engine.run(words, velt, tally);
    EXPECT_TRUE(words.used_up()) << c.words.size() << " words";
    EXPECT_EQ(tally.total_attempts(), 1) << c.words.size() << " words";
    EXPECT_EQ(velt[0].cost, model.tables.price[5]);
  }
}

// The tables compare the raw word with the first word of each threshold;
// that word's draw is the threshold itself and the word before's is just below.
TEST(DirectEngine, EveryThresholdsFirstWordSitsAtItsEdge) {
  constexpr std::uint64_t kTotal = DirectEngine::kDrawTotal;
  std::vector<std::uint64_t> thresholds = {1, 2, 3, kTotal / 2, kTotal - 2, kTotal - 1};
  for (std::uint64_t t = 1; t < kTotal; t = t * 3 + 1) thresholds.push_back(t);
  for (std::uint64_t j = 1; j < 32; ++j) {
    for (std::uint64_t d : {0u, 1u, 4100u, 59u * 10000u}) thresholds.push_back(j * kTotal / 32 + d);
  }
  for (std::uint64_t t : thresholds) {
    const std::uint64_t first = DirectEngine::first_word_at(t);
    ASSERT_EQ(DirectEngine::draw_of(first), t) << t;
    ASSERT_EQ(DirectEngine::draw_of(first - 1), t - 1) << t;
  }
}

// One draw takes a trial through the next three attempts: from each state,
// the draws that end in each state are what three steps of the transition
// weights give, summed exactly in whole pairs of percentage draws, a trial
// that reaches its target staying there.
TEST(DirectEngine, EachDrawMakesThreeAttemptsOfTheChainExactly) {
  struct Case {
    int level, stari, starf, event;
  };
  for (const Case c : {Case{150, 12, 17, 0}, Case{150, 0, 17, 3}, Case{150, 5, 16, 2},
                       Case{200, 10, 20, 1}, Case{150, 12, 25, 0}, Case{150, 12, 13, 0}}) {
    const RunModel model = model_for(c.level, c.event, c.stari, c.starf);
    const DirectEngine engine = engine_for(model);
    constexpr int kDone = DirectEngine::kDoneState;
    int states_with_ways = 0;
    for (int s = 0; s < kStateCount; ++s) {
      const TrialState from{s / kChanceLevels, s % kChanceLevels};
      const std::vector<DirectEngine::Way> ways = engine.ways_from(from);
      if (ways.empty()) continue;
      ++states_with_ways;
      ASSERT_LT(from.star, c.starf);
      std::array<std::uint64_t, kStateCount + 1> weight{};
      weight[s] = 1;
      for (int attempt = 0; attempt < 3; ++attempt) {
        std::array<std::uint64_t, kStateCount + 1> next{};
        next[kDone] = weight[kDone] * kWeightTotal;
        for (int i = 0; i < kStateCount; ++i) {
          if (weight[i] == 0) continue;
          const StateTransitions& out = model.transitions.from[i];
          for (int e = 0; e < out.count; ++e) {
            const Transition& t = out.edges[e];
            const int to = t.to.star >= c.starf ? kDone : state_index(t.to);
            next[to] += weight[i] * t.weight;
          }
        }
        weight = next;
      }
      std::array<std::uint64_t, kStateCount + 1> drawn{};
      for (const DirectEngine::Way& way : ways) drawn[way.to] += way.draws;
      EXPECT_EQ(drawn, weight) << c.stari << " -> " << c.starf << ", event " << c.event
                               << ", from state " << s;
    }
    EXPECT_GT(states_with_ways, 0);
    EXPECT_FALSE(engine.ways_from({c.stari, 0}).empty());
  }
}

}  // namespace
