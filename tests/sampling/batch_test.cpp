#include "sampling/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/model_for.h"
#include "support/statistics.h"

namespace {

struct BatchOutcome {
  std::vector<TrialRecord> velt;
  Tally tally;
  std::vector<double> costs() const {
    std::vector<double> out;
    for (const TrialRecord& r : velt) out.push_back(r.cost);
    return out;
  }
};

BatchOutcome run_with(std::uint64_t seed, unsigned threads, std::size_t trials, int starf = 18,
                      EngineKind engine = EngineKind::kDirect) {
  const RunModel model = model_for(150, 0, 12, starf);
  BatchOutcome out;
  out.velt.assign(trials, TrialRecord{-1.0, -1});
  run_batch(model, BatchPlan{seed, threads, engine}, out.velt, out.tally);
  return out;
}

void expect_same(const BatchOutcome& a, const BatchOutcome& b, const char* what) {
  ASSERT_EQ(a.velt.size(), b.velt.size()) << what;
  for (std::size_t i = 0; i < a.velt.size(); ++i) {
    ASSERT_EQ(a.velt[i].cost, b.velt[i].cost) << what << ", trial " << i;
    ASSERT_EQ(a.velt[i].brk, b.velt[i].brk) << what << ", trial " << i;
  }
  EXPECT_EQ(a.tally.attempts, b.tally.attempts) << what;
  EXPECT_EQ(a.tally.destructions, b.tally.destructions) << what;
}

TEST(Batch, SameSeedGivesTheSameFiguresForAnyThreadCount) {
  // Not a multiple of the block size, so the last block is short.
  const std::size_t trials = 5 * kBlockTrials + 17;
  const BatchOutcome one = run_with(42, 1, trials);
  for (unsigned threads : {2u, 3u, 8u}) {
    expect_same(one, run_with(42, threads, trials), "threads");
  }
  for (const TrialRecord& r : one.velt) EXPECT_GT(r.cost, 0.0);
}

TEST(Batch, SamplerBatchesAreReproducibleToo) {
  const std::size_t trials = 3 * kBlockTrials + 5;
  expect_same(run_with(5, 1, trials, 25, EngineKind::kPathSampler),
              run_with(5, 2, trials, 25, EngineKind::kPathSampler), "path sampler");
}

// The path sampler's batches, those that climb to the restart star attempt
// by attempt before sampling too (a start below it; event 3 climbs two stars
// at once up to star 10, event 2 makes stars 5, 10 and 15 certain), give
// the direct engine's distribution of costs and destructions. At 20,000
// trials a gap of 0.031 fails 99% of the time: about three points of
// success chance at the star below the target (0.008 a point at 0 to 22,
// 0.005 at event 3). The attempts check is coarse, 5% and 50: it catches a
// star's attempts counted twice or not at all, by the climb or the sampler.
TEST(Batch, BothEnginesGiveTheSameCostDistribution) {
  struct Case {
    int stari, starf, event;
  };
  constexpr std::size_t kTrials = 20000;
  for (const Case c : {Case{12, 22, 0}, Case{0, 22, 0}, Case{3, 21, 3}, Case{5, 20, 2}}) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    BatchOutcome direct, sampled;
    direct.velt.assign(kTrials, TrialRecord{-1.0, -1});
    sampled.velt.assign(kTrials, TrialRecord{-1.0, -1});
    run_batch(model, BatchPlan{1, 2, EngineKind::kDirect}, direct.velt, direct.tally);
    run_batch(model, BatchPlan{2, 2, EngineKind::kPathSampler}, sampled.velt, sampled.tally);
    const std::string name = std::to_string(c.stari) + " to " + std::to_string(c.starf) +
                             ", event " + std::to_string(c.event);
    EXPECT_LT(ks_statistic(direct.costs(), sampled.costs()), ks_critical(0.001, kTrials, kTrials))
        << name;
    std::vector<double> direct_brk, sampled_brk;
    for (std::size_t i = 0; i < kTrials; ++i) {
      direct_brk.push_back(static_cast<double>(direct.velt[i].brk));
      sampled_brk.push_back(static_cast<double>(sampled.velt[i].brk));
    }
    EXPECT_LT(ks_statistic(direct_brk, sampled_brk), ks_critical(0.001, kTrials, kTrials)) << name;
    // Every star's attempts are counted once, by the climb or by the sampler.
    for (int star = 0; star < c.starf; ++star) {
      const double expected = model.exact.attempts[star] * kTrials;
      EXPECT_NEAR(static_cast<double>(sampled.tally.attempts[star]), expected, 0.05 * expected + 50)
          << name << ", star " << star;
    }
  }
}

TEST(Batch, OtherSeedGivesOtherFigures) {
  const BatchOutcome a = run_with(1, 2, 2000);
  const BatchOutcome b = run_with(2, 2, 2000);
  EXPECT_NE(a.costs(), b.costs());
}

TEST(Batch, FewerTrialsThanOneBlock) {
  for (std::size_t trials : {1u, 2u, 1000u}) {
    const BatchOutcome out = run_with(9, 4, trials);
    EXPECT_TRUE(std::all_of(out.velt.begin(), out.velt.end(),
                            [](const TrialRecord& r) { return r.cost > 0; }))
        << trials << " trials";
  }
}

TEST(BlockRng, StreamsDifferAcrossSeedsAndBlocks) {
  std::set<std::uint64_t> firsts;
  int pairs = 0;
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    for (std::uint64_t block = 0; block < 20; ++block) {
      firsts.insert(block_rng(seed, block).next());
      ++pairs;
    }
  }
  EXPECT_EQ(firsts.size(), static_cast<std::size_t>(pairs));
}

}  // namespace

namespace {

// The deepest run of the rules at the most trials the program takes is
// countable; a batch expected to pass the 64-bit counts is not.
TEST(Batch, FitsOnlyWhereItsCountsDo) {
  const RunModel deepest = model_for(150, 0, 0, STAR_SLOTS);
  EXPECT_TRUE(batch_fits(deepest, 100000000));
  const auto too_many =
      static_cast<std::size_t>(kMaxExpectedBatchAttempts / deepest.exact.total_attempts * 2);
  EXPECT_FALSE(batch_fits(deepest, too_many));
  EXPECT_TRUE(batch_fits(model_for(150, 0, 17, 12), too_many));  // no attempts at all
}

// The estimate shows the progress line only for long batches: threads beyond
// the cores or beyond one per block do not shorten it.
TEST(Batch, TheTimeEstimateCountsTheThreadsThatCanRun) {
  const double one = expected_batch_seconds(EngineKind::kDirect, 100, 1 << 20, 1, 2);
  EXPECT_GT(one, 0.0);
  EXPECT_DOUBLE_EQ(expected_batch_seconds(EngineKind::kDirect, 100, 1 << 20, 2, 2), one / 2);
  EXPECT_DOUBLE_EQ(expected_batch_seconds(EngineKind::kDirect, 100, 1 << 20, 1024, 2), one / 2);
  EXPECT_DOUBLE_EQ(expected_batch_seconds(EngineKind::kDirect, 100, 1 << 20, 4, 0), one)
      << "an unknown core count counts as one";
  EXPECT_DOUBLE_EQ(expected_batch_seconds(EngineKind::kDirect, 100, 2 * kBlockTrials, 8, 8),
                   expected_batch_seconds(EngineKind::kDirect, 100, 2 * kBlockTrials, 2, 8))
      << "two blocks keep two threads busy at most";
}

}  // namespace

namespace {

RunModel model_with(int event, int stari, int starf, int mvp = kDefaultMvp, int pcbang = 0) {
  RunSettings settings;
  settings.level = 150;
  settings.event = event;
  settings.stari = stari;
  settings.starf = starf;
  settings.mvp = mvp;
  settings.pcbang = pcbang;
  return build_run_model(settings);
}

TEST(SameTrials, OnlyPricesMayDiffer) {
  EXPECT_TRUE(same_trials(model_with(0, 12, 17), model_with(1, 12, 17)));
  EXPECT_TRUE(same_trials(model_with(0, 0, 25), model_with(1, 0, 25, 10, 2)));
  EXPECT_TRUE(same_trials(model_with(1, 12, 17), model_with(0, 12, 17)));
  EXPECT_FALSE(same_trials(model_with(0, 0, 17), model_with(2, 0, 17)));  // certain stars
  EXPECT_FALSE(same_trials(model_with(0, 0, 17), model_with(3, 0, 17)));  // double steps
  EXPECT_FALSE(same_trials(model_with(0, 12, 17), model_with(0, 13, 17)));
  EXPECT_FALSE(same_trials(model_with(0, 12, 17), model_with(0, 12, 18)));
  RunSettings bonus;
  bonus.level = 150;
  bonus.stari = 12;
  bonus.starf = 17;
  bonus.stc = 0;
  EXPECT_FALSE(same_trials(model_with(0, 12, 17), build_run_model(bonus)));
}

// Both columns of one batch against a batch of each model alone, bit for
// bit, on both engines, with a short last block and several threads.
TEST(Batch, TwoPriceTablesGiveEachModelsOwnBatch) {
  struct Case {
    const char* name;
    int stari, starf, mvp, pcbang;
    EngineKind engine;
  };
  const Case cases[] = {
      {"direct, 12 to 17", 12, 17, kDefaultMvp, 0, EngineKind::kDirect},
      {"direct, 0 to 15, other discounts", 0, 15, 20, 3, EngineKind::kDirect},
      {"path sampler, 18 to 23", 18, 23, kDefaultMvp, 0, EngineKind::kPathSampler},
      {"path sampler, 0 to 25", 0, 25, kDefaultMvp, 0, EngineKind::kPathSampler},
      {"start at the target", 17, 17, kDefaultMvp, 0, EngineKind::kDirect},
  };
  const std::size_t trials = 2 * kBlockTrials + 33;
  for (const Case& c : cases) {
    const RunModel none = model_with(0, c.stari, c.starf, c.mvp, c.pcbang);
    const RunModel off = model_with(1, c.stari, c.starf, c.mvp, c.pcbang);
    for (unsigned threads : {1u, 3u}) {
      const BatchPlan plan{77, threads, c.engine};
      BatchOutcome alone_none, alone_off, both_none, both_off;
      for (BatchOutcome* out : {&alone_none, &alone_off, &both_none, &both_off}) {
        out->velt.assign(trials, TrialRecord{-1.0, -1});
      }
      run_batch(none, plan, alone_none.velt, alone_none.tally);
      run_batch(off, plan, alone_off.velt, alone_off.tally);
      run_batch(none, off, plan, both_none.velt, both_off.velt, both_none.tally);
      both_off.tally = both_none.tally;
      expect_same(alone_none, both_none, c.name);
      expect_same(alone_off, both_off, c.name);
      // The second column is priced otherwise, not copied.
      if (c.stari < c.starf) {
        EXPECT_NE(alone_none.costs(), both_off.costs()) << c.name;
      }
    }
  }
}

}  // namespace
