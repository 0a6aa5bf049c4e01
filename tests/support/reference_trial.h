// The literal attempt loop, one trial at a time on one stream of percentage
// draws. The program never runs it: it is the reference that the tests and
// the baseline benchmark hold the engines against.
#pragma once

#include <cassert>

#include "model/attempt_rule.h"
#include "model/settings.h"
#include "sampling/tally.h"

// One trial from settings.stari until the star is at least settings.starf.
// Adds its attempts and destructions to tally and returns its record.
// Requires 0 <= stari and starf <= STAR_SLOTS.
template <class DrawSource>
TrialRecord run_reference_trial(const RunSettings& settings, const RunTables& tables, Tally& tally,
                                DrawSource&& draw) {
  assert(settings.stari >= 0 && settings.starf <= STAR_SLOTS);
  const EventRule& event = event_rule(settings.event);
  TrialRecord record;
  TrialState state{settings.stari, 0};
  while (state.star < settings.starf) {
    const int star = state.star;
    record.cost += tables.price[star];
    tally.attempts[star] += 1;
    if (attempt(tables, settings.stc, event, state, draw) == Outcome::kDestroyed) {
      tally.destructions[star] += 1;
      record.brk += 1;
    }
  }
  return record;
}
