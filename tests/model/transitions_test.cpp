/*
 * Tests the transition table derived from the run tables, where each state's edges carry an
 * outcome, the state reached and a weight counting draw pairs. Spot cases compare single edges
 * with literal weights. A sweep checks that every state's weights sum to kWeightTotal with no
 * zero-weight edge. The derived table is also compared edge by edge with an enumeration of every
 * draw pair, over all bonuses with event 0 and selected bonuses for the other events.
 */
#include "model/transitions.h"

#include <gtest/gtest.h>

#include "model/events.h"
#include "model/run_tables.h"
#include "support/enumerated_transitions.h"

namespace {

struct EdgeCase {
  const char* name;
  int event;
  TrialState from;
  Outcome outcome;
  TrialState to;
  std::uint32_t weight;
};

// Returns the weight of the first edge with the outcome and writes its destination into to; when
// the state has no such edge it returns 0 and leaves to as it was.
std::uint32_t weight_of(const StateTransitions& out, Outcome outcome, TrialState& to) {
  for (int e = 0; e < out.count; ++e) {
    if (out.edges[e].outcome == outcome) {
      to = out.edges[e].to;
      return out.edges[e].weight;
    }
  }
  return 0;
}

TEST(DeriveTransitions, WeighsEachOutcomeByItsShareOfDrawPairs) {
  // Weights are shares of draw pairs: at star 12 the destroyed and drop edges add to 5900 failing
  // pairs, and 1% of those, 59, are destroyed.
  const EdgeCase cases[] = {
      {"star 0 success", 0, {0, 0}, Outcome::kSuccess, {1, 0}, 9600},
      {"star 0 keep", 0, {0, 0}, Outcome::kKeep, {0, 0}, 400},
      {"star 7 drop", 0, {7, 1}, Outcome::kDrop, {6, 2}, 3400},
      {"certain success", 0, {5, 2}, Outcome::kSuccess, {6, 0}, 10000},
      {"event 3 double step from 10", 3, {10, 0}, Outcome::kSuccess, {12, 0}, 5100},
      {"star 11 never destroyed", 0, {11, 0}, Outcome::kDestroyed, {}, 0},
      {"star 11 drop", 0, {11, 0}, Outcome::kDrop, {10, 1}, 5400},
      {"star 12 destroyed", 0, {12, 1}, Outcome::kDestroyed, {12, 0}, 59},
      {"star 12 drop", 0, {12, 0}, Outcome::kDrop, {11, 1}, 5841},
      {"star 15 keep", 0, {15, 1}, Outcome::kKeep, {15, 1}, 6693},
      {"star 24 destroyed", 0, {24, 0}, Outcome::kDestroyed, {12, 0}, 3920},
      {"event 2 star 15 certain", 2, {15, 0}, Outcome::kSuccess, {16, 0}, 10000},
  };
  for (const auto& c : cases) {
    RunSettings settings;
    settings.event = c.event;
    const RunTables tables = make_tables(settings);
    // The bonus comes from the settings, so every case here uses the value RunSettings starts
    // with.
    const AttemptTransitions table = derive_transitions(tables, settings.stc, c.event);
    // The sentinel survives when no edge matches, which is why the destination is compared only
    // for cases with a positive weight.
    TrialState to{-1, -1};
    const std::uint32_t weight =
        weight_of(table.from[state_index(c.from.star, c.from.chance)], c.outcome, to);
    EXPECT_EQ(weight, c.weight) << c.name;
    if (c.weight > 0) {
      EXPECT_EQ(to.star, c.to.star) << c.name;
      EXPECT_EQ(to.chance, c.to.chance) << c.name;
    }
  }
}

TEST(DeriveTransitions, EveryStateSumsToTheWholeAndKeepsNoEmptyEdge) {
  for (int event = 0; event <= kMaxEvent; ++event) {
    RunSettings settings;
    settings.event = event;
    const RunTables tables = make_tables(settings);
    const AttemptTransitions table = derive_transitions(tables, settings.stc, event);
    for (int s = 0; s < kStateCount; ++s) {
      std::uint32_t total = 0;
      for (int e = 0; e < table.from[s].count; ++e) {
        EXPECT_GT(table.from[s].edges[e].weight, 0u) << "event " << event << " state " << s;
        total += table.from[s].edges[e].weight;
      }
      // Each state's edges must split all draw pairs among them, leaving none unaccounted and
      // counting none twice.
      EXPECT_EQ(total, kWeightTotal) << "event " << event << " state " << s;
    }
  }
}

// The closed form against the definition: every bonus 0-99 with the rules
// as they are (every success threshold from 1 to past 100 at some star), a
// few bonuses with each event's changes, and the chances pushed to 0 and 100.
TEST(DeriveTransitions, EqualsTheEnumerationOfEveryDrawPair) {
  // Edges are compared in order, so both tables must list outcomes in the same sequence and drop
  // the same empty edges; an ASSERT failure ends only this call, so later tables are still
  // checked.
  const auto expect_same = [](const RunTables& tables, int stc, int event, const char* what) {
    const AttemptTransitions derived = derive_transitions(tables, stc, event);
    const AttemptTransitions enumerated = enumerate_transitions(tables, stc, event);
    for (int s = 0; s < kStateCount; ++s) {
      const StateTransitions& a = derived.from[s];
      const StateTransitions& b = enumerated.from[s];
      ASSERT_EQ(a.count, b.count) << what << ", event " << event << ", stc " << stc << ", state "
                                  << s;
      for (int e = 0; e < a.count; ++e) {
        const Transition& x = a.edges[e];
        const Transition& y = b.edges[e];
        ASSERT_TRUE(x.outcome == y.outcome && x.to.star == y.to.star &&
                    x.to.chance == y.to.chance && x.weight == y.weight)
            << what << ", event " << event << ", stc " << stc << ", state " << s << ", edge " << e;
      }
    }
  };
  for (int event = 0; event <= kMaxEvent; ++event) {
    RunSettings settings;
    settings.event = event;
    const RunTables tables = make_tables(settings);
    for (int stc = 0; stc <= 99; ++stc) {
      // Event 0 is checked at every bonus from 0 to 99, the other events only at both ends and the
      // middle.
      if (event == 0 || stc <= 2 || stc == 50 || stc >= 97) {
        expect_same(tables, stc, event, "the run's tables");
      }
    }
    // Destruction chances of 0 and 100 at a star that rolls for it, and a
    // success chance of 0 below the rules' range.
    RunTables edges = tables;
    // Only these three entries differ from the run's tables, so a mismatch here comes from how the
    // closed form meets these chances.
    edges.pbrk[13] = 0;
    edges.pbrk[14] = 100;
    edges.psuc[16] = 0;
    expect_same(edges, 0, event, "edge chances");
  }
}

}  // namespace
