// The exact transition probabilities of one attempt in every (star, chance)
// state, derived by feeding the attempt rule every pair of percentage draws.
#pragma once

#include <array>
#include <cstdint>

#include "model/settings.h"
#include "model/attempt_rule.h"

inline constexpr int kChanceLevels = 3;  // chance is 0, 1 or 2
inline constexpr int kStateCount = STAR_SLOTS * kChanceLevels;
inline constexpr std::uint32_t kWeightTotal = 10000;  // one pair of draws 0..99 each

// States are numbered star * kChanceLevels + chance.
constexpr int state_index(int star, int chance) { return star * kChanceLevels + chance; }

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

struct TransitionTable {
  std::array<StateTransitions, kStateCount> from{};
};

// Enumerates the rule for every state with the run's chances, stc and event.
TransitionTable derive_transitions(const Tables& tables, int stc, int event);
