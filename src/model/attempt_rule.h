// The rule of one enhancement attempt, written once over an abstract source
// of percentage draws: the engines' transition weights are derived from it by
// feeding it draws, and tests script them.
#pragma once

#include <cassert>
#include <cstdint>

#include "model/events.h"
#include "model/run_tables.h"
#include "model/star_rules.h"

// Where a trial stands between attempts. chance counts drops since the last
// success or destruction (0 .. kCertainAfterDrops).
struct TrialState {
  int star = 0;
  int chance = 0;
};

enum class Outcome : std::uint8_t {
  kSuccess,    // star went up (by 2 on a double step)
  kKeep,       // failed, star and chance unchanged
  kDrop,       // failed, star down by one, chance up by one
  kDestroyed,  // failed and destroyed: back to kRestartStar, chance cleared
};

// One attempt at state.star with the draws taken from draw(), which returns
// a percentage 0..99. Draws: none when the chance is certain, one for the
// success test, and a second for the destruction test after a failure at a
// star that rolls for it. Requires 0 <= state.star < STAR_SLOTS.
template <class DrawSource>
Outcome attempt(const RunTables& tables, int stc, const EventRule& event, TrialState& state,
                DrawSource&& draw) {
  const int star = state.star;
  assert(star >= 0 && star < STAR_SLOTS);
  const StarRule& rule = kStarRules[star];
  if (state.chance == kCertainAfterDrops || draw() < tables.psuc[star] + stc) {
    state.star += star <= event.double_step_through ? 2 : 1;
    state.chance = 0;
    return Outcome::kSuccess;
  }
  if (rule.rolls_destruction && draw() < tables.pbrk[star]) {
    state.star = kRestartStar;
    state.chance = 0;
    return Outcome::kDestroyed;
  }
  if (rule.failure == Failure::kKeep) return Outcome::kKeep;
  state.star -= 1;
  state.chance += 1;
  return Outcome::kDrop;
}
