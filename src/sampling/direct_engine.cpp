#include "sampling/direct_engine.h"

#include <cassert>

namespace {

constexpr std::uint16_t offset_of(int row) {
  return static_cast<std::uint16_t>(row * sizeof(DirectEngine::Row));
}

}  // namespace

DirectEngine::DirectEngine(const AttemptTransitions& table, const RunTables& tables, int stari,
                           int starf) {
  assert(stari >= 0 && starf <= STAR_SLOTS);
  const auto row_of = [starf](TrialState s) {
    return s.star >= starf ? kDone : offset_of(state_index(s));
  };
  for (int s = 0; s < kStateCount; ++s) {
    const int star = s / kChanceLevels;
    Row& row = rows_[s];
    row = Row{tables.price[star], 0, 0, {kDone, kDone, kDone}, 0};
    star_[s] = static_cast<std::int8_t>(star);
    std::uint32_t success = 0, destroyed = 0;
    const StateTransitions& out = table.from[s];
    for (int e = 0; e < out.count; ++e) {
      const Transition& t = out.edges[e];
      switch (t.outcome) {
        case Outcome::kSuccess:
          success = t.weight;
          row.next[0] = row_of(t.to);
          break;
        case Outcome::kDestroyed:
          // A destruction happens below the target, and the replacement
          // starts no higher than the star destroyed (see the star rules),
          // so no star below kRestartStar has a restart row.
          destroyed = t.weight;
          row.next[1] = offset_of(restart_row(star));
          if (star < starf) {  // no trial attempts at or above its target
            if (end_destroying_ == 0) first_destroying_ = star;
            end_destroying_ = star + 1;
          }
          break;
        case Outcome::kKeep:
        case Outcome::kDrop:
          row.next[2] = row_of(t.to);
          break;
      }
    }
    // Every state succeeds on some draws: psuc is at least 1.
    assert(success > 0);
    row.last_success = last_word_below(success);
    row.last_destroyed = last_word_below(success + destroyed);
  }
  for (int star = kRestartStar; star < STAR_SLOTS; ++star) {
    rows_[restart_row(star)] = rows_[state_index(kRestartStar, 0)];
    star_[restart_row(star)] = kRestartStar;
  }
  start_ = stari >= starf ? kDone : offset_of(state_index(stari, 0));
  stari_ = stari;
  starf_ = starf;
}

DirectEngine::DirectEngine(const AttemptTransitions& table, const RunTables& tables,
                           const RunTables& second, int stari, int starf)
    : DirectEngine(table, tables, stari, starf) {
  for (int r = 0; r < kRows; ++r) second_price_[r] = second.price[star_[r]];
  has_second_ = true;
}
