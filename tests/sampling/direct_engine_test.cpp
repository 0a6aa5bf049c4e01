#include "sampling/direct_engine.h"

#include <gtest/gtest.h>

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

// Words for a single trial, which the engine draws one next32() at a time.
class ScriptedWords {
 public:
  // The word whose draw on 0..9999 is u: the engine maps x to
  // floor(x * 10000 / 2^32) and redraws the words whose product has a low
  // part under 2^32 mod 10000; one step above the first word of u's range
  // is never redrawn.
  static std::uint32_t word_for(std::uint32_t u) {
    return static_cast<std::uint32_t>(((std::uint64_t{u} << 32) + 9999) / 10000 + 1);
  }
  void push(std::uint32_t word) { words_.push_back(word); }
  std::uint32_t next32() {
    if (words_.empty()) {
      ADD_FAILURE() << "more draws taken than scripted";
      return 0;
    }
    const std::uint32_t w = words_.front();
    words_.pop_front();
    return w;
  }
  std::uint64_t next() {
    const std::uint64_t low = next32();
    return low | (std::uint64_t{next32()} << 32);
  }
  bool used_up() const { return words_.empty(); }

 private:
  std::deque<std::uint32_t> words_;
};

// One trial with scripted draws pins where each threshold of a state sits:
// the last draw that succeeds, the first that destroys, the last that does.
TEST(DirectEngine, ScriptedDrawsMeetTheThresholdsExactly) {
  const RunModel model = model_for(150, 0, 12, 13);
  // At (12, 0): success on 0..4099 (41%), destroyed on the next 59 pairs
  // (59% x 1%), a drop to (11, 1) on the rest.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> draws;  // on 0..9999
    int attempts;
    std::int64_t destructions;
  };
  const Case cases[] = {
      {"0 succeeds", {0}, 1, 0},
      {"4099 succeeds", {4099}, 1, 0},
      {"4100 destroys, then 0 succeeds", {4100, 0}, 2, 1},
      {"4158 destroys", {4158, 4099}, 2, 1},
      {"4159 drops to 11, which climbs back", {4159, 0, 0}, 3, 0},
      {"9999 drops", {9999, 0, 0}, 3, 0},
  };
  const DirectEngine engine = engine_for(model);
  for (const Case& c : cases) {
    ScriptedWords words;
    for (std::uint32_t u : c.draws) words.push(ScriptedWords::word_for(u));
    std::vector<TrialRecord> velt(1);
    Tally tally;
    engine.run(words, velt, tally);
    EXPECT_TRUE(words.used_up()) << c.name;
    EXPECT_EQ(tally.total_attempts(), c.attempts) << c.name;
    EXPECT_EQ(velt[0].brk, c.destructions) << c.name;
    EXPECT_EQ(tally.destructions[12], c.destructions) << c.name;
  }
}

// The rows compare the raw word with the last word below each threshold; at
// every threshold a state can have, that word's draw is just below it and
// the next word's is the threshold itself.
TEST(DirectEngine, EveryThresholdsLastWordSitsAtItsEdge) {
  EXPECT_EQ(DirectEngine::last_word_below(kWeightTotal), UINT32_MAX);
  for (std::uint32_t t = 1; t <= kWeightTotal; ++t) {
    const std::uint32_t last = DirectEngine::last_word_below(t);
    ASSERT_EQ(DirectEngine::draw_of(last), t - 1) << t;
    if (t < kWeightTotal) {
      ASSERT_EQ(DirectEngine::draw_of(last + 1), t) << t;
    }
  }
}

TEST(DirectEngine, ScriptedWordsMapToTheirDraws) {
  for (std::uint32_t u : {0u, 1u, 4099u, 4100u, 9998u, 9999u}) {
    const std::uint64_t m = std::uint64_t{ScriptedWords::word_for(u)} * 10000;
    EXPECT_EQ(m >> 32, u);
    EXPECT_GE(static_cast<std::uint32_t>(m), (0u - 10000u) % 10000u) << u;
  }
}

}  // namespace
