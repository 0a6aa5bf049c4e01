#include "sampling/path_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sampling/direct_engine.h"
#include "support/model_for.h"
#include "support/reference_trial.h"
#include "support/statistics.h"

namespace {

// One trial through run, alone in its group of lanes, so that tally holds
// that trial's counts only (the unused lanes' draws must not reach it).
TrialRecord one_trial(PathSampler& sampler, Rng& rng, Tally& tally) {
  TrialRecord record;
  sampler.run(rng, std::span<TrialRecord>(&record, 1), tally);
  return record;
}

// Per-trial means of every figure against the exact expectations of the
// chain, within five standard errors estimated from the trials (a figure that
// never varies must match to rounding); alpha 5.7e-7 a figure. A success
// chance one point low at the start star moves the mean attempts by 4.1 SE
// at 12 to 17 (so 1.8 points fail 99% of the time) and 1.6 SE at 12 to 25;
// one point low at the last star before the target moves them 2.0 SE at 0
// to 17 and 100 SE at 12 to 25. The small cases are for the branches, not
// for power.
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
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    const ExactFigures& exact = model.exact;
    PathSampler sampler(model.chain->built, model.tables);
    Rng rng(9000 + c.stari * 100 + c.starf);
    Moments m[8];
    for (int t = 0; t < c.trials; ++t) {
      Tally tally;
      const TrialRecord record = one_trial(sampler, rng, tally);
      ASSERT_EQ(record.brk, tally.brk()) << c.name;
      m[0].add(record.cost);
      m[1].add(static_cast<double>(tally.total_attempts()));
      m[2].add(static_cast<double>(record.brk));
      m[3].add(static_cast<double>(tally.attempts[12]));
      m[4].add(static_cast<double>(tally.attempts[13]));
      m[5].add(static_cast<double>(tally.attempts[14]));
      m[6].add(static_cast<double>(tally.destructions[15]));
      m[7].add(static_cast<double>(tally.attempts[c.starf - 1]));
    }
    const double expected[8] = {exact.cost,
                                exact.total_attempts,
                                exact.brk,
                                exact.attempts[12],
                                exact.attempts[13],
                                exact.attempts[14],
                                exact.destructions[15],
                                exact.attempts[c.starf - 1]};
    const char* figure[8] = {
        "cost",           "attempts",       "destructions",       "attempts at 12",
        "attempts at 13", "attempts at 14", "destructions at 15", "attempts below the target"};
    for (int f = 0; f < 8; ++f) {
      const double tolerance = 5 * m[f].standard_error() + 1e-9 * std::abs(expected[f]);
      EXPECT_NEAR(m[f].mean(), expected[f], tolerance) << c.name << ", " << figure[f];
    }
  }
}

// The whole distribution of trial costs against the literal attempt-by-attempt
// loop, where both are practical. At 20,000 trials a side the gap must be
// about 0.031 to fail 99% of the time (see ks_critical); a success chance one
// point low at the star below the target gives 0.009 at 12 to 22 and 0.013
// at event 3, 8 to 18, so about three points are caught, one is not.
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
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    std::vector<TrialRecord> records(kTrials);
    Tally tally;
    Rng sampler_rng(77);
    PathSampler(model.chain->built, model.tables).run(sampler_rng, records, tally);
    std::vector<double> sampled;
    for (const TrialRecord& r : records) sampled.push_back(r.cost);
    std::vector<double> literal(kTrials);
    Rng literal_rng(78);
    for (double& cost : literal) {
      cost = run_reference_trial(model.settings, model.tables, tally, [&] {
               return literal_rng.percent();
             }).cost;
    }
    EXPECT_LT(ks_statistic(sampled, literal), critical) << c.name;
  }
}

// The sampler is exact for any order of elimination, so a fold that splits
// its paths wrongly shows as a different distribution of whole trials: the
// costs (which weigh each star's attempts by its price) and the destructions
// against the direct engine's, which never folds anything. As above a gap of
// 0.031 is caught; one point of success chance at the star below the target
// gives 0.009 (12 to 22), 0.004 (event 1, 0 to 21), 0.006 (event 2) and
// 0.010 (event 3): a fold that moves a share by less than a few points
// passes, one that sends paths the wrong way does not.
TEST(PathSampler, TrialsFollowTheDirectEnginesDistribution) {
  struct Case {
    const char* name;
    int event, stari, starf;
  };
  const Case cases[] = {
      {"12 to 22", 0, 12, 22},
      {"event 1, 0 to 21", 1, 0, 21},
      {"event 2, 10 to 22", 2, 10, 22},
      {"event 3, 5 to 20", 3, 5, 20},
  };
  constexpr int kTrials = 20000;
  // The two-sample statistic's level-0.001 bound for continuous laws; for
  // these discrete ones it is conservative.
  const double critical = ks_critical(0.001, kTrials, kTrials);
  for (const Case& c : cases) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    std::vector<TrialRecord> sampled(kTrials), direct(kTrials);
    Tally tally;
    Rng sampler_rng(401);
    PathSampler(model.chain->built, model.tables).run(sampler_rng, sampled, tally);
    Rng direct_rng(402);
    DirectEngine(model.transitions, model.tables, c.stari, c.starf).run(direct_rng, direct, tally);
    const auto column = [](const std::vector<TrialRecord>& records, bool costs) {
      std::vector<double> values;
      for (const TrialRecord& r : records) values.push_back(costs ? r.cost : r.brk);
      return values;
    };
    EXPECT_LT(ks_statistic(column(sampled, true), column(direct, true)), critical)
        << c.name << ", costs";
    EXPECT_LT(ks_statistic(column(sampled, false), column(direct, false)), critical)
        << c.name << ", destructions";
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
    RunModel model = model_for(150, c.event, c.stari, c.starf);
    std::fill(std::begin(model.tables.price), std::end(model.tables.price), 1.0);
    PathSampler sampler(model.chain->built, model.tables);
    Rng rng(55);
    for (int t = 0; t < 1000; ++t) {
      Tally tally;
      const TrialRecord record = one_trial(sampler, rng, tally);
      ASSERT_EQ(record.cost, static_cast<double>(tally.total_attempts()))
          << c.name << ", trial " << t;
      ASSERT_EQ(record.brk, tally.brk()) << c.name << ", trial " << t;
      ASSERT_GE(tally.total_attempts(), 1) << c.name;
      for (int star = 0; star < STAR_SLOTS; ++star) {
        ASSERT_GE(tally.attempts[star], 0) << c.name << ", star " << star;
        ASSERT_GE(tally.destructions[star], 0) << c.name << ", star " << star;
        // Nothing is attempted at or above the target, nor destroyed where
        // nothing was attempted.
        if (star >= c.starf) {
          ASSERT_EQ(tally.attempts[star], 0) << c.name << ", star " << star;
        }
        if (tally.attempts[star] == 0) {
          ASSERT_EQ(tally.destructions[star], 0) << c.name << ", star " << star;
        }
      }
    }
  }
}

// A whole batch's tally is its trials' counts summed, with unit prices: the
// lanes a last partial group leaves idle add nothing, and no count is lost
// when the lanes' sums are carried into the tally (a batch of more than
// 256 groups carries them more than once).
TEST(PathSampler, ABatchsTallyIsItsTrialsCounts) {
  RunModel model = model_for(150, 0, 12, 22);
  std::fill(std::begin(model.tables.price), std::end(model.tables.price), 1.0);
  PathSampler sampler(model.chain->built, model.tables);
  for (std::size_t trials : {1u, 3u, 4u, 1023u, 1025u, 2051u}) {
    std::vector<TrialRecord> velt(trials);
    Rng rng(77);
    Tally tally;
    sampler.run(rng, velt, tally);
    double attempts = 0.0;
    std::int64_t brk = 0;
    for (const TrialRecord& r : velt) {
      attempts += r.cost;
      brk += r.brk;
    }
    EXPECT_EQ(attempts, static_cast<double>(tally.total_attempts())) << trials << " trials";
    EXPECT_EQ(brk, tally.brk()) << trials << " trials";
  }
}

// Trial i runs on its lane of its group with the group's own generators: a
// shorter batch from the same generator is the longer one's beginning (a
// last group of lanes only partly used included, and a last block of groups),
// whichever vector unit runs it, bit for
// bit; add adds the same trials to what the records hold; and the second
// price table's column is what a sampler of those prices alone writes.
TEST(PathSampler, TrialsDependOnTheirLaneAloneOnEveryVectorUnit) {
  struct Case {
    const char* name;
    int event, stari, starf;
  };
  const Case cases[] = {
      {"12 to 23", 0, 12, 23},
      {"event 1, 19 to 25", 1, 19, 25},
      {"event 3, 0 to 17", 3, 0, 17},
  };
  for (const Case& c : cases) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    const RunModel cheap = model_for(150, c.event == 1 ? 0 : 1, c.stari, c.starf);
    std::vector<TrialRecord> reference(203);
    Tally reference_tally;
    {
      PathSampler sampler(model.chain->built, model.tables);
      sampler.use(PathSampler::VectorUnit::kBaseline);
      Rng rng(31);
      sampler.run(rng, reference, reference_tally);
    }
    std::vector<TrialRecord> cheap_reference(reference.size());
    {
      PathSampler sampler(model.chain->built, cheap.tables);
      sampler.use(PathSampler::VectorUnit::kBaseline);
      Rng rng(31);
      Tally tally;
      sampler.run(rng, cheap_reference, tally);
    }
    for (const auto unit : {PathSampler::VectorUnit::kBaseline, PathSampler::VectorUnit::kAvx2}) {
      if (!PathSampler::supports(unit)) continue;
      const std::string name =
          std::string(c.name) + (unit == PathSampler::VectorUnit::kAvx2 ? ", AVX2" : ", baseline");
      PathSampler sampler(model.chain->built, model.tables, &cheap.tables);
      sampler.use(unit);
      for (const std::size_t trials : {1, 3, 4, 7, 128, 129, 203}) {
        std::vector<TrialRecord> records(trials);
        std::vector<TrialRecord> second(trials);
        Tally tally;
        Rng rng(31);
        sampler.run(rng, records, tally, second);
        for (std::size_t i = 0; i < trials; ++i) {
          ASSERT_EQ(records[i].cost, reference[i].cost)
              << name << ", trial " << i << " of " << trials;
          ASSERT_EQ(records[i].brk, reference[i].brk)
              << name << ", trial " << i << " of " << trials;
          ASSERT_EQ(second[i].cost, cheap_reference[i].cost) << name << ", trial " << i;
          ASSERT_EQ(second[i].brk, reference[i].brk) << name << ", trial " << i;
        }
        if (trials == reference.size()) {
          EXPECT_EQ(tally.attempts, reference_tally.attempts) << name;
          EXPECT_EQ(tally.destructions, reference_tally.destructions) << name;
        }
      }
      std::vector<TrialRecord> held(reference.size(), TrialRecord{1.5, 2});
      Tally tally;
      Rng rng(31);
      sampler.add(rng, held, tally);
      for (std::size_t i = 0; i < held.size(); ++i) {
        ASSERT_EQ(held[i].cost, 1.5 + reference[i].cost) << name << ", added trial " << i;
        ASSERT_EQ(held[i].brk, 2 + reference[i].brk) << name << ", added trial " << i;
      }
    }
  }
}

}  // namespace
