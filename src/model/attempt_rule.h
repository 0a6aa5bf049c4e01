// The rule of one enhancement attempt and of one trial.
// The rule is written once, here, over an abstract source of percentage
// draws, so that tests can script the draws and derived tables can enumerate
// them.
#pragma once

#include <cstdint>

#include "model/settings.h"

// Where a trial stands between attempts. chance counts drops since the last
// success or destruction (0, 1 or 2).
struct TrialState {
  int star = 0;
  int chance = 0;
};

enum class Outcome : std::uint8_t {
  kSuccess,    // star went up (by 2 on the event 3 double step)
  kKeep,       // failed, star and chance unchanged
  kDrop,       // failed, star down by one, chance up by one
  kDestroyed,  // failed and destroyed: back to star 12, chance cleared
};

inline constexpr int kRestartStar = 12;  // where a destroyed item's replacement starts
inline constexpr int kCertainAfterDrops = 2;

// One attempt at state.star (0..24) with the draws taken from draw(), which
// returns a percentage 0..99. Draws: none when chance is 2 (certain success),
// one for the success test, and a second for the destruction test after any
// failure at star 11 or above.
template <class DrawSource>
Outcome attempt(const Tables& tables, int stc, int event, TrialState& state, DrawSource&& draw) {
  const int star = state.star;
  const bool success = state.chance == kCertainAfterDrops || draw() < tables.psuc[star] + stc;
  if (star <= 10) {
    if (success) {
      state.star += event == 3 ? 2 : 1;
      state.chance = 0;
      return Outcome::kSuccess;
    }
    if (star >= 6 && star <= 9) {
      state.star -= 1;
      state.chance += 1;
      return Outcome::kDrop;
    }
    return Outcome::kKeep;
  }
  if (success) {
    state.star += 1;
    state.chance = 0;
    return Outcome::kSuccess;
  }
  if (draw() < tables.pbrk[star]) {
    state.star = kRestartStar;
    state.chance = 0;
    return Outcome::kDestroyed;
  }
  if (star == 15 || star == 20) return Outcome::kKeep;
  state.star -= 1;
  state.chance += 1;
  return Outcome::kDrop;
}

// One trial from settings.stari until the star is at least settings.starf.
// Adds its destructions and its attempts at stars 12..14 to counters and
// returns its total attempt cost.
template <class DrawSource>
double run_trial(const RunSettings& settings, const Tables& tables, Counters& counters,
                 DrawSource&& draw) {
  double cost = 0.0;
  TrialState state{settings.stari, 0};
  while (state.star < settings.starf) {
    cost += tables.price[state.star];
    counters.attempts += 1;
    counters.s12 += state.star == 12;
    counters.s13 += state.star == 13;
    counters.s14 += state.star == 14;
    counters.brk +=
        attempt(tables, settings.stc, settings.event, state, draw) == Outcome::kDestroyed;
  }
  return cost;
}
