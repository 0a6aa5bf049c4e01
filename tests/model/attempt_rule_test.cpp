/*
 * Checks the single-attempt rule case by case. Each case fixes an event, a starting TrialState and
 * a script of draws, runs one attempt, then compares the outcome, the resulting star and chance,
 * and how many draws were taken. Counting the draws means an attempt that reads one draw too many
 * or too few fails even when its outcome and state match.
 */
#include "model/attempt_rule.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/run_tables.h"
#include "support/scripted_draws.h"

namespace {

// Only the level and the event are set; every other setting keeps the value RunSettings starts
// with, so the cases differ only by event.
RunTables tables_for(int event) {
  RunSettings settings;
  settings.level = 150;
  settings.event = event;
  return make_tables(settings);
}

// One expected attempt: the state before, the exact draw script, the state after and the outcome,
// with a name to label failures.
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
  // Tables and draws are rebuilt for each case, because the event changes the tables and each
  // script must start unread.
  for (const auto& c : cases) {
    const RunTables tables = tables_for(c.event);
    TrialState state = c.before;
    ScriptedDraws draws(c.draws);
    // Every case passes the same second argument, 1, so only the event and the starting state
    // choose among the thresholds the cases list.
    const Outcome outcome = attempt(tables, 1, event_rule(c.event), state, draws);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(state.star, c.after.star) << c.name;
    EXPECT_EQ(state.chance, c.after.chance) << c.name;
    // Equal counts show that certain successes take no draw and that failures at stars 11 and up
    // take a second draw for destruction, as the two-draw scripts expect.
    EXPECT_EQ(draws.taken(), c.draws.size()) << c.name;
  }
}

}  // namespace
