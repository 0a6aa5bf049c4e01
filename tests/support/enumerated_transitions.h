// The transition weights by their definition: every pair of percentage draws
// fed once to the attempt rule. The program derives the same weights in
// closed form; this is the oracle the tests hold it to.
#pragma once

#include "model/attempt_rule.h"
#include "model/transitions.h"

// Requires 0 <= event <= kMaxEvent.
inline AttemptTransitions enumerate_transitions(const RunTables& tables, int stc, int event) {
  const EventRule& rule = event_rule(event);
  AttemptTransitions table;
  for (int star = 0; star < STAR_SLOTS; ++star) {
    for (int chance = 0; chance < kChanceLevels; ++chance) {
      StateTransitions& out = table.from[state_index(star, chance)];
      // Each attempt takes at most two draws; offering every pair (r, d)
      // once weighs every outcome by its exact share of the 10,000 pairs,
      // whether the attempt uses both draws, one or none.
      for (int r = 0; r < 100; ++r) {
        for (int d = 0; d < 100; ++d) {
          const int script[2] = {r, d};
          int taken = 0;
          TrialState state{star, chance};
          const Outcome outcome =
              attempt(tables, stc, rule, state, [&] { return script[taken++]; });
          int k = 0;
          while (k < out.count && out.edges[k].outcome != outcome) ++k;
          if (k == out.count) out.edges[out.count++] = {outcome, state, 0};
          out.edges[k].weight += 1;
        }
      }
    }
  }
  return table;
}
