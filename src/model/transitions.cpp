#include "model/transitions.h"

#include <algorithm>
#include <cassert>

namespace {

// The draws 0..99 on either side of a threshold: the count below it and the
// count at or above it, each with one draw that stands for them all.
struct DrawClass {
  int draw;
  int count;
};

std::array<DrawClass, 2> split_at(int threshold) {
  const int below = std::clamp(threshold, 0, 100);
  return {{{0, below}, {below, 100 - below}}};
}

}  // namespace

AttemptTransitions derive_transitions(const RunTables& tables, int stc, int event) {
  const EventRule& rule = event_rule(event);
  AttemptTransitions table;
  for (int star = 0; star < STAR_SLOTS; ++star) {
    // The rule tests its first draw against psuc + stc and its second
    // against pbrk, so every draw on one side of a threshold leads to the
    // same outcome. Feeding it one pair per side and side, weighed by the
    // pairs it stands for, gives the weights of all 10,000 pairs, and the
    // outcomes in the order the pairs first reach them.
    const std::array<DrawClass, 2> first = split_at(tables.psuc[star] + stc);
    const std::array<DrawClass, 2> second = split_at(tables.pbrk[star]);
    for (int chance = 0; chance < kChanceLevels; ++chance) {
      StateTransitions& out = table.from[state_index(star, chance)];
      for (const DrawClass& r : first) {
        for (const DrawClass& d : second) {
          if (r.count == 0 || d.count == 0) continue;
          const int script[2] = {r.draw, d.draw};
          int taken = 0;
          TrialState state{star, chance};
          const Outcome outcome =
              attempt(tables, stc, rule, state, [&] { return script[taken++]; });
          int k = 0;
          while (k < out.count && out.edges[k].outcome != outcome) ++k;
          if (k == out.count) out.edges[out.count++] = {outcome, state, 0};
          out.edges[k].weight += static_cast<std::uint32_t>(r.count * d.count);
        }
      }
    }
  }
  return table;
}
