// Attempt-by-attempt trials driven by the derived transitions: one 32-bit
// draw per attempt, several trials interleaved.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/run_tables.h"
#include "model/transitions.h"
#include "sampling/tally.h"

class DirectEngine {
 public:
  // Requires 0 <= stari and starf <= STAR_SLOTS.
  DirectEngine(const AttemptTransitions& table, const RunTables& tables, int stari, int starf);
  // Also prices every attempt by second's prices, for the same trials under
  // a second price table (see run).
  DirectEngine(const AttemptTransitions& table, const RunTables& tables, const RunTables& second,
               int stari, int starf);

  // Runs velt.size() trials, writing their records (in no particular order)
  // to velt and adding to tally. Bits gives random words as Rng does:
  // next() for 64 bits, next32() for 32. Allocates nothing. With second
  // not empty (it then has velt's size, and the engine second prices), the
  // same trials priced by the second table go to second in the same order:
  // each column is byte for byte what an engine of its prices alone writes.
  template <class Bits>
  void run(Bits& bits, std::span<TrialRecord> velt, Tally& tally,
           std::span<TrialRecord> second = {}) const {
    assert(second.empty() || (second.size() == velt.size() && has_second_));
    if (second.empty()) {
      run_lanes<false, false>(bits, velt, second, {}, tally);
    } else {
      run_lanes<true, false>(bits, velt, second, {}, tally);
    }
  }

  // Runs velt.size() trials as run does, the same draws giving the same
  // records, and also records the way there: passages[k][i] is what trial i
  // of velt had paid, in cost and destructions, when it first stood at star
  // stari + 1 + k or above. A trial pays up to then what a trial with that
  // star as its target pays, so each passages[k] is distributed as the
  // records of such a run. Requires passages.size() == starf - stari - 1
  // (the target's own passage is velt) and each of velt's size.
  template <class Bits>
  void run_with_passages(Bits& bits, std::span<TrialRecord> velt,
                         std::span<const std::span<TrialRecord>> passages, Tally& tally) const {
    assert(passages.size() == static_cast<std::size_t>(std::max(starf_ - stari_ - 1, 0)));
    assert(std::all_of(passages.begin(), passages.end(),
                       [&](std::span<TrialRecord> p) { return p.size() == velt.size(); }));
    run_lanes<false, true>(bits, velt, {}, passages, tally);
  }

  // The attempt in one state. A draw u in 0..9999 leads to next[0] (success)
  // when u < t_success, to next[1] (destroyed) when u < t_destroyed, and to
  // next[2] (plain failure) otherwise; the row holds those thresholds as the
  // last 32-bit words whose draws fall below them, so the word is compared
  // as it comes. next holds byte offsets of rows, so the hot loop needs no
  // index arithmetic; visits counts attempts made here.
  struct Row {
    double price;
    std::uint32_t last_success;
    std::uint32_t last_destroyed;
    std::uint16_t next[3];
    std::int64_t visits;
  };

  // The draw on 0..9999 of a word the rejection keeps: floor(x 10^4 / 2^32).
  static constexpr std::uint32_t draw_of(std::uint32_t x) {
    return static_cast<std::uint32_t>((std::uint64_t{x} * kWeightTotal) >> 32);
  }
  // The last word whose draw is below t: draw_of(x) < t exactly when
  // x <= last_word_below(t). Requires 1 <= t <= 10,000.
  static constexpr std::uint32_t last_word_below(std::uint32_t t) {
    assert(t >= 1 && t <= kWeightTotal);
    return static_cast<std::uint32_t>(((std::uint64_t{t} << 32) - 1) / kWeightTotal);
  }

  // Every state, then for each star that can destroy (none below
  // kRestartStar) a copy of (kRestartStar, 0) that only a destruction at that
  // star enters, so visit counts alone give every count.
  static constexpr int kRows = kStateCount + STAR_SLOTS - kRestartStar;
  static constexpr int restart_row(int star) { return kStateCount + star - kRestartStar; }
  static constexpr std::uint16_t kDone = kRows * sizeof(Row);
  static_assert(kRows * sizeof(Row) <= UINT16_MAX, "row offsets are 16-bit");

 private:
  // The lane's next row offset after one attempt in row with word x.
  static std::uint16_t next_of(const Row& row, std::uint32_t x) {
    return row.next[std::size_t{x > row.last_success} + std::size_t{x > row.last_destroyed}];
  }

  template <bool kSecond, bool kPassages, class Bits>
  void run_lanes(Bits& bits, std::span<TrialRecord> velt, std::span<TrialRecord> second,
                 std::span<const std::span<TrialRecord>> passages, Tally& tally) const;

  // The most passages a trial records: one per star below the target.
  static constexpr int kMaxPassages = STAR_SLOTS;

  Row rows_[kRows];
  double second_price_[kRows] = {};           // by row: the second table's price
  [[maybe_unused]] bool has_second_ = false;  // read by asserts only
  std::int8_t star_[kRows];
  std::uint16_t start_;
  int stari_ = 0;
  int starf_ = 0;
  // The stars whose attempts can destroy: their restart rows are the ones a
  // trial's destructions are counted from.
  int first_destroying_ = 0;
  int end_destroying_ = 0;
};

template <bool kSecond, bool kPassages, class Bits>
void DirectEngine::run_lanes(Bits& bits, std::span<TrialRecord> velt, std::span<TrialRecord> second,
                             std::span<const std::span<TrialRecord>> passages, Tally& tally) const {
  constexpr int kLanes = 8;  // independent trials in flight, to overlap their load chains
  const std::size_t n = velt.size();
  if (start_ == kDone) {
    for (TrialRecord& record : velt) record = TrialRecord{};
    for (TrialRecord& record : second) record = TrialRecord{};
    for (std::span<TrialRecord> passage : passages) {
      for (TrialRecord& record : passage) record = TrialRecord{};
    }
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
  double second_cost[kLanes] = {};  // used with kSecond only
  // A trial's destructions are its visits to the restart rows; counted at
  // its end against the lane's total when it started, they cost the hot
  // loop nothing.
  std::int64_t restarts_before[kLanes] = {};
  // With passages: the highest star the lane's trial has stood at, and what
  // it had paid on first standing at each star above its start.
  // Rows are in state order, star by star, and the restart rows and kDone
  // come after them all, so a lane reaches a star above its highest only at
  // a row offset at least above[l]: one comparison per attempt, no load.
  // (A restart row passes it too, rarely, and is then told apart.)
  int highest[kLanes];
  std::uint16_t above[kLanes];
  TrialRecord paid[kPassages ? kLanes : 1][kPassages ? kMaxPassages : 1];
  const auto first_row_above = [&](int star) {
    return star + 1 >= starf_ ? kDone
                              : static_cast<std::uint16_t>(state_index(star + 1, 0) * sizeof(Row));
  };
  for (int l = 0; l < kLanes; ++l) {
    highest[l] = stari_;
    above[l] = first_row_above(stari_);
  }
  std::size_t started = 0;
  std::size_t written = 0;
  int lanes = 0;
  for (; lanes < kLanes && started < n; ++lanes, ++started) at[lanes] = start_;

  // Draws are exactly uniform on 0..9999 (Lemire); the redraw that ensures
  // it is rare (about 2 in a million).
  constexpr std::uint32_t kBound = kWeightTotal;
  constexpr std::uint32_t kReject = (0u - kBound) % kBound;
  const int first_restart = restart_row(first_destroying_);
  const int end_restart = first_restart + (end_destroying_ - first_destroying_);
  const auto restarts_of = [&](int l) {
    std::int64_t restarts = 0;
    const Row* rows = lane_rows[l];
    for (int r = first_restart; r < end_restart; ++r) restarts += rows[r].visits;
    return restarts;
  };
  // What the trial had paid, for every star above from (the highest before)
  // up to star, short of the target (whose passage is the trial's own
  // record). It takes the lane's figures as values, so that they can stay in
  // registers on the hot path.
  const auto record_passages = [&](int l, int from, int star, double paid_so_far) {
    const std::int64_t brk = restarts_of(l) - restarts_before[l];
    for (int t = from + 1; t <= star && t < starf_; ++t) {
      paid[l][t - stari_ - 1] = {paid_so_far, brk};
    }
  };
  const auto step = [&](int l, std::uint32_t x) {
    // The low half of x * 10^4, in 32-bit arithmetic.
    while (x * kBound < kReject) x = bits.next32();
    Row& row = *reinterpret_cast<Row*>(reinterpret_cast<char*>(lane_rows[l]) + at[l]);
    cost[l] += row.price;
    if constexpr (kSecond) second_cost[l] += second_price_[at[l] / sizeof(Row)];
    ++row.visits;
    at[l] = next_of(row, x);
    if constexpr (kPassages) {
      // A trial first stands higher only a few times, so the destructions
      // so far are summed only then. A done trial stands at the target.
      if (at[l] >= above[l]) {
        const int star = at[l] == kDone ? starf_ : star_[at[l] / sizeof(Row)];
        if (star > highest[l]) {
          record_passages(l, highest[l], star, cost[l]);
          highest[l] = star;
          above[l] = first_row_above(star);
        }
      }
    }
  };
  const auto finish = [&](int l) {
    const std::int64_t restarts = restarts_of(l);
    if constexpr (kPassages) {
      for (std::size_t k = 0; k < passages.size(); ++k) passages[k][written] = paid[l][k];
      highest[l] = stari_;
      above[l] = first_row_above(stari_);
    }
    if constexpr (kSecond) {
      second[written] = {second_cost[l], restarts - restarts_before[l]};
      second_cost[l] = 0.0;
    }
    velt[written++] = {cost[l], restarts - restarts_before[l]};
    restarts_before[l] = restarts;
    cost[l] = 0.0;
  };

  // All lanes busy: two attempts per 64-bit output, a finish check per round.
  bool full = lanes == kLanes;
  while (full) {
#pragma GCC unroll 8
    for (int l = 0; l < kLanes; l += 2) {
      const std::uint64_t word = bits.next();
      step(l, static_cast<std::uint32_t>(word));
      step(l + 1, static_cast<std::uint32_t>(word >> 32));
    }
    bool any_done = false;
    for (int l = 0; l < kLanes; ++l) any_done |= at[l] == kDone;
    if (!any_done) continue;
    for (int l = 0; l < kLanes; ++l) {
      if (at[l] != kDone) continue;
      finish(l);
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
    while (at[l] != kDone) step(l, bits.next32());
    finish(l);
  }

  for (const auto& rows : lane_rows) {
    for (int s = 0; s < kRows; ++s) tally.attempts[star_[s]] += rows[s].visits;
    for (int star = kRestartStar; star < STAR_SLOTS; ++star) {
      tally.destructions[star] += rows[restart_row(star)].visits;
    }
  }
}
