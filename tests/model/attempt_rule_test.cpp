#include "model/attempt_rule.h"

#include "sampling/reference_trial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/run_tables.h"
#include "sampling/random.h"
#include "support/statistics.h"

namespace {

// Hands out a fixed list of draws and counts how many were taken.
class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<int> draws) : draws_(std::move(draws)) {}
  int operator()() {
    if (taken_ >= draws_.size()) {
      ADD_FAILURE() << "more draws taken than scripted";
      return 99;
    }
    return draws_[taken_++];
  }
  std::size_t taken() const { return taken_; }

 private:
  std::vector<int> draws_;
  std::size_t taken_ = 0;
};

RunSettings settings_for(int stari, int starf, int event = 0) {
  RunSettings settings;
  settings.level = 150;
  settings.stari = stari;
  settings.starf = starf;
  settings.event = event;
  return settings;
}

RunTables tables_for(int event) {
  RunSettings settings;
  settings.level = 150;
  settings.event = event;
  return make_tables(settings);
}

struct AttemptCase {
  const char* name;
  int event;
  TrialState before;
  std::vector<int> draws;  // exactly the draws the attempt must take
  TrialState after;
  Outcome outcome;
};

TEST(Attempt, FollowsTheRuleOfEachStarGroup) {
  const AttemptCase cases[] = {
      // Success thresholds include the bonus: star 0 succeeds on 0..95.
      {"star 0 success at 95", 0, {0, 0}, {95}, {1, 0}, Outcome::kSuccess},
      {"star 0 fails at 96 and keeps", 0, {0, 0}, {96}, {0, 0}, Outcome::kKeep},
      {"star 5 failure keeps chance", 0, {5, 1}, {99}, {5, 1}, Outcome::kKeep},
      {"star 7 failure drops", 0, {7, 0}, {66}, {6, 1}, Outcome::kDrop},
      {"star 6 second drop", 0, {6, 1}, {71}, {5, 2}, Outcome::kDrop},
      {"certain success draws nothing", 0, {5, 2}, {}, {6, 0}, Outcome::kSuccess},
      {"certain success with event 3", 3, {5, 2}, {}, {7, 0}, Outcome::kSuccess},
      {"star 10 failure keeps", 0, {10, 1}, {51}, {10, 1}, Outcome::kKeep},
      {"event 3 doubles up to star 10", 3, {10, 0}, {0}, {12, 0}, Outcome::kSuccess},
      {"event 3 single step at 11", 3, {11, 0}, {45}, {12, 0}, Outcome::kSuccess},
      {"star 11 failure still draws for destruction", 0, {11, 0}, {46, 0}, {10, 1}, Outcome::kDrop},
      {"star 12 destroyed", 0, {12, 1}, {41, 0}, {12, 0}, Outcome::kDestroyed},
      {"star 12 failure not destroyed", 0, {12, 0}, {41, 1}, {11, 1}, Outcome::kDrop},
      {"star 16 failure drops", 0, {16, 0}, {31, 3}, {15, 1}, Outcome::kDrop},
      {"star 15 failure keeps", 0, {15, 1}, {31, 3}, {15, 1}, Outcome::kKeep},
      {"star 15 destroyed", 0, {15, 1}, {31, 2}, {12, 0}, Outcome::kDestroyed},
      {"star 20 failure keeps", 0, {20, 0}, {31, 10}, {20, 0}, Outcome::kKeep},
      {"star 24 destroyed", 0, {24, 0}, {2, 39}, {12, 0}, Outcome::kDestroyed},
      {"star 24 success", 0, {24, 1}, {1}, {25, 0}, Outcome::kSuccess},
      {"event 2 star 10 always succeeds", 2, {10, 0}, {99}, {11, 0}, Outcome::kSuccess},
      {"event 2 star 15 always succeeds", 2, {15, 1}, {99}, {16, 0}, Outcome::kSuccess},
      {"certain success at 14", 0, {14, 2}, {}, {15, 0}, Outcome::kSuccess},
  };
  for (const auto& c : cases) {
    const RunTables tables = tables_for(c.event);
    TrialState state = c.before;
    ScriptedDraws draws(c.draws);
    const Outcome outcome = attempt(tables, 1, event_rule(c.event), state, draws);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(state.star, c.after.star) << c.name;
    EXPECT_EQ(state.chance, c.after.chance) << c.name;
    EXPECT_EQ(draws.taken(), c.draws.size()) << c.name;
  }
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
// errors of the simulated mean, estimated from the trials themselves.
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
