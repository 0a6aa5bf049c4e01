#include "support/reference_trial.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/run_tables.h"
#include "sampling/random.h"
#include "support/scripted_draws.h"
#include "support/statistics.h"

namespace {

RunSettings settings_for(int stari, int starf, int event = 0) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = stari;
  settings.starf = starf;
  settings.event = event;
  return settings;
}

TEST(ReferenceTrial, StartAtOrAboveTargetCostsNothingAndDrawsNothing) {
  const RunSettings settings = settings_for(17, 12);
  const RunTables tables = make_tables(settings);
  Tally tally;
  ScriptedDraws draws({});
  const TrialRecord record = run_reference_trial(settings, tables, tally, draws);
  EXPECT_EQ(record.cost, 0.0);
  EXPECT_EQ(record.brk, 0);
  EXPECT_EQ(draws.taken(), 0u);
  EXPECT_EQ(tally.total_attempts() + tally.brk(), 0);
}

TEST(ReferenceTrial, DestroyedItemContinuesAtTwelveAndKeepsPaying) {
  const RunSettings settings = settings_for(13, 14);
  const RunTables tables = make_tables(settings);
  Tally tally;
  // 13 destroyed -> 12; 12 success -> 13; 13 success -> 14.
  ScriptedDraws draws({99, 0, 0, 0});
  const TrialRecord record = run_reference_trial(settings, tables, tally, draws);
  EXPECT_DOUBLE_EQ(record.cost, 2 * tables.price[13] + tables.price[12]);
  EXPECT_EQ(record.brk, 1);
  EXPECT_EQ(tally.destructions[13], 1);
  EXPECT_EQ(tally.brk(), 1);
  EXPECT_EQ(tally.attempts[12], 1);
  EXPECT_EQ(tally.attempts[13], 2);
  EXPECT_EQ(draws.taken(), 4u);
}

TEST(ReferenceTrial, EventThreeFromZeroToOneEndsOnTheFirstSuccessAtTwo) {
  const RunSettings settings = settings_for(0, 1, 3);
  const RunTables tables = make_tables(settings);
  Tally tally;
  ScriptedDraws draws({97, 0});
  EXPECT_DOUBLE_EQ(run_reference_trial(settings, tables, tally, draws).cost, 2 * tables.price[0]);
  EXPECT_EQ(draws.taken(), 2u);
  EXPECT_EQ(tally.attempts[0], 2);
}

TEST(ReferenceTrial, CountsCertainSuccessesAndDestructionsAtTwelveToFourteen) {
  const RunSettings settings = settings_for(14, 15);
  const RunTables tables = make_tables(settings);
  Tally tally;
  // 14 drop -> 13 (1), 13 drop -> 12 (2), 12 certain -> 13, 13 destroyed -> 12,
  // 12 success -> 13, 13 success -> 14, 14 success -> 15.
  ScriptedDraws draws({99, 99, 99, 99, 99, 1, 0, 0, 0});
  run_reference_trial(settings, tables, tally, draws);
  EXPECT_EQ(tally.attempts[14], 2);
  EXPECT_EQ(tally.attempts[13], 3);
  EXPECT_EQ(tally.attempts[12], 2);
  EXPECT_EQ(tally.destructions[13], 1);
  EXPECT_EQ(tally.brk(), 1);
  EXPECT_EQ(tally.total_attempts(), 7);
  EXPECT_EQ(draws.taken(), 9u);
}

// A fixed-seed batch against the exact expectations of the rules, per trial.
// Each figure is allowed its rounding in the reference plus five standard
// errors of the simulated mean, estimated from the trials themselves (alpha
// 5.7e-7 a figure). At 100,000 trials a success chance one point low at 12
// moves the mean attempts of 12 to 17 by 9.2 SE; one point low at 16 moves
// the mean cost by 8.2 SE: either fails all but surely.
struct Expectation {
  const char* name;
  double value;
  double rounding;  // half a unit of the reference's last digit
};

// Figures per trial: mean cost, attempts, destructions, attempts at 12, 13, 14.
void check_batch_against(int stari, const Expectation (&expected)[6]) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = stari;
  settings.starf = 17;
  const RunTables tables = make_tables(settings);
  Rng rng(20261215);
  auto draw = [&rng] { return rng.percent(); };
  constexpr int kTrials = 100000;
  Moments moments[6];
  for (int i = 0; i < kTrials; ++i) {
    Tally tally;
    const TrialRecord record = run_reference_trial(settings, tables, tally, draw);
    moments[0].add(record.cost);
    moments[1].add(static_cast<double>(tally.total_attempts()));
    moments[2].add(static_cast<double>(record.brk));
    moments[3].add(static_cast<double>(tally.attempts[12]));
    moments[4].add(static_cast<double>(tally.attempts[13]));
    moments[5].add(static_cast<double>(tally.attempts[14]));
  }
  for (int k = 0; k < 6; ++k) {
    const double tolerance = expected[k].rounding + 5 * moments[k].standard_error();
    EXPECT_NEAR(moments[k].mean(), expected[k].value, tolerance) << expected[k].name;
  }
}

TEST(BatchStatistics, TwelveToSeventeenMatchesExactExpectations) {
  check_batch_against(12, {{"mean cost", 9.20e8, 0.005e8},
                           {"attempts", 77.6, 0.05},
                           {"destructions", 0.586, 0.0005},
                           {"attempts at 12", 18.68, 0.005},
                           {"attempts at 13", 11.49, 0.005},
                           {"attempts at 14", 4.14, 0.005}});
}

TEST(BatchStatistics, ZeroToSeventeenMatchesExactExpectations) {
  check_batch_against(0, {{"mean cost", 9.73e8, 0.005e8},
                          {"attempts", 102.3, 0.05},
                          {"destructions", 0.586, 0.0005},
                          {"attempts at 12", 18.68, 0.005},
                          {"attempts at 13", 11.49, 0.005},
                          {"attempts at 14", 4.14, 0.005}});
}

}  // namespace
