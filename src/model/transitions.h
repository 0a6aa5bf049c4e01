// The exact transition probabilities of one attempt in every (star, chance)
// state, derived from the attempt rule as the share of the 10,000 pairs of
// percentage draws that lead to each outcome.
#pragma once

#include <array>
#include <cstdint>

#include "model/attempt_rule.h"
#include "model/run_tables.h"
#include "model/star_rules.h"

inline constexpr int kStateCount = STAR_SLOTS * kChanceLevels;
inline constexpr std::uint32_t kWeightTotal = 10000;  // one pair of draws 0..99 each

// States are numbered star * kChanceLevels + chance.
constexpr int state_index(int star, int chance) { return star * kChanceLevels + chance; }
constexpr int state_index(TrialState s) { return state_index(s.star, s.chance); }

// One outcome of an attempt: where it leads and how many of the 10,000 draw
// pairs lead there.
struct Transition {
  Outcome outcome = Outcome::kSuccess;
  TrialState to;
  std::uint32_t weight = 0;
};

// An attempt has at most three outcomes: success, destruction and one kind of
// plain failure (keep or drop). Outcomes of weight 0 are left out.
struct StateTransitions {
  std::array<Transition, 3> edges{};
  int count = 0;
};

struct AttemptTransitions {
  std::array<StateTransitions, kStateCount> from{};
};

// Every state's outcomes with the run's chances, stc and event: one pair of
// draws per side of the rule's two thresholds, weighed by the pairs it stands
// for. Requires 0 <= event <= kMaxEvent.
AttemptTransitions derive_transitions(const RunTables& tables, int stc, int event);
