#include "sampling/direct_engine.h"

namespace {

constexpr int kLanes = 8;  // independent trials in flight, to overlap their load chains

constexpr std::uint16_t offset_of(int row) {
  return static_cast<std::uint16_t>(row * sizeof(DirectEngine::Row));
}

}  // namespace

DirectEngine::DirectEngine(const TransitionTable& table, const Tables& tables, int stari,
                           int starf) {
  const auto row_of = [starf](TrialState s) {
    return s.star >= starf ? kDone : offset_of(state_index(s.star, s.chance));
  };
  for (int s = 0; s < kStateCount; ++s) {
    Row& row = rows_[s];
    row = Row{tables.price[s / kChanceLevels], 0, 0, {kDone, kDone, kDone}, 0};
    star_[s] = static_cast<std::int8_t>(s / kChanceLevels);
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
          destroyed = t.weight;
          row.next[1] = kRestartStar >= starf ? kDone : offset_of(kDestroyedRow);
          break;
        case Outcome::kKeep:
        case Outcome::kDrop:
          row.next[2] = row_of(t.to);
          break;
      }
    }
    row.t_success = static_cast<std::uint16_t>(success);
    row.t_destroyed = static_cast<std::uint16_t>(success + destroyed);
  }
  rows_[kDestroyedRow] = rows_[state_index(kRestartStar, 0)];
  star_[kDestroyedRow] = kRestartStar;
  start_ = stari >= starf ? kDone : offset_of(state_index(stari, 0));
}

void DirectEngine::run(Rng& rng, std::span<double> velt, Counters& counters) const {
  const std::size_t n = velt.size();
  if (start_ == kDone) {
    for (double& cost : velt) cost = 0.0;
    return;
  }

  // Each lane walks its own copy of the table and counts its visits in it:
  // lanes on the same state do not chain increments through one word.
  Row lane_rows[kLanes][kRows];
  for (auto& rows : lane_rows) {
    for (int s = 0; s < kRows; ++s) rows[s] = rows_[s];
  }
  std::uint16_t at[kLanes];  // byte offset of the lane's current row
  double cost[kLanes] = {};
  std::size_t started = 0;
  std::size_t written = 0;
  int lanes = 0;
  for (; lanes < kLanes && started < n; ++lanes, ++started) at[lanes] = start_;

  // Draws are exactly uniform on 0..9999 (Lemire); the redraw that ensures
  // it is rare (about 2 in a million).
  constexpr std::uint32_t kBound = kWeightTotal;
  constexpr std::uint32_t kReject = (0u - kBound) % kBound;
  const auto step = [&](int l, std::uint32_t x) {
    std::uint64_t m = static_cast<std::uint64_t>(x) * kBound;
    while (static_cast<std::uint32_t>(m) < kReject) {
      m = static_cast<std::uint64_t>(rng.next32()) * kBound;
    }
    const auto u = static_cast<std::uint32_t>(m >> 32);
    Row& row = *reinterpret_cast<Row*>(reinterpret_cast<char*>(lane_rows[l]) + at[l]);
    cost[l] += row.price;
    ++row.visits;
    at[l] = row.next[(u >= row.t_success) + (u >= row.t_destroyed)];
  };

  // All lanes busy: two attempts per 64-bit output, a finish check per round.
  bool full = lanes == kLanes;
  while (full) {
#pragma GCC unroll 8
    for (int l = 0; l < kLanes; l += 2) {
      const std::uint64_t bits = rng.next();
      step(l, static_cast<std::uint32_t>(bits));
      step(l + 1, static_cast<std::uint32_t>(bits >> 32));
    }
    bool any_done = false;
    for (int l = 0; l < kLanes; ++l) any_done |= at[l] == kDone;
    if (!any_done) continue;
    for (int l = 0; l < kLanes; ++l) {
      if (at[l] != kDone) continue;
      velt[written++] = cost[l];
      cost[l] = 0.0;
      if (started < n) {
        at[l] = start_;
        ++started;
      } else {
        full = false;
      }
    }
  }

  // No trial left to start: finish the ones in flight one lane at a time.
  for (int l = 0; l < lanes; ++l) {
    if (at[l] == kDone) continue;  // finished and recorded above
    while (at[l] != kDone) step(l, rng.next32());
    velt[written++] = cost[l];
  }

  for (const auto& rows : lane_rows) {
    for (int s = 0; s < kRows; ++s) {
      const std::int64_t v = rows[s].visits;
      counters.attempts += v;
      counters.s12 += star_[s] == 12 ? v : 0;
      counters.s13 += star_[s] == 13 ? v : 0;
      counters.s14 += star_[s] == 14 ? v : 0;
    }
    counters.brk += rows[kDestroyedRow].visits;
  }
}
