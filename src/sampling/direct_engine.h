// Attempt-by-attempt trials driven by the derived transitions, several
// attempts to one 64-bit draw, several trials interleaved.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  // next() for 64 bits. Allocates nothing. With second not empty (it then
  // has velt's size, and the engine second prices), the same trials priced
  // by the second table go to second in the same order: each column is byte
  // for byte what an engine of its prices alone writes. Not for two threads
  // at once on one engine (each thread runs a copy).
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

  // One draw decides the next kAttemptsPerDraw attempts of a trial (fewer
  // when it reaches its target first): it is uniform on 0..kDrawTotal-1,
  // one pair of percentage draws per attempt.
  static constexpr int kAttemptsPerDraw = 3;
  static constexpr std::uint64_t kDrawTotal =
      std::uint64_t{kWeightTotal} * kWeightTotal * kWeightTotal;
  static_assert(kAttemptsPerDraw == 3, "kDrawTotal is kWeightTotal^kAttemptsPerDraw");

  // The draw of a 64-bit word the rejection keeps: floor(x kDrawTotal / 2^64).
  static std::uint64_t draw_of(std::uint64_t x);
  // The first word whose draw is t or more: draw_of(x) < t exactly when
  // x < first_word_at(t). Requires 1 <= t < kDrawTotal.
  static std::uint64_t first_word_at(std::uint64_t t);

  // A way through the next attempts from one state: the state it ends in
  // (as the engine numbers states; kDoneState at the target) and how many
  // of the kDrawTotal draws take it.
  static constexpr int kDoneState = kStateCount;
  struct Way {
    int to;
    std::uint64_t draws;
  };
  // Every draw from the state, as the engine's tables send it, summed by
  // the way it takes. Empty for a state no trial of the engine reaches.
  std::vector<Way> ways_from(TrialState state) const;

 private:
  // A state's ways are kColumns columns of an alias table, each of the same
  // share of the draws: the word's top bits pick the column, and a
  // threshold in the column the way. A power of two that divides kDrawTotal
  // and is at least the ways a state has (three outcomes an attempt).
  static constexpr int kColumnBits = 5;
  static constexpr int kColumns = 1 << kColumnBits;
  static_assert(kDrawTotal % kColumns == 0 && kColumns >= 3 * 3 * 3);
  struct Column {
    std::uint64_t first_above;  // words below it take way below, the others way above
    std::uint16_t below;
    std::uint16_t above;
  };
  // The way's figures the hot loop reads. next is the first column of the
  // state it ends in; a trial at its target has kDone.
  struct Path {
    double cost;
    std::uint16_t next;
    std::uint8_t brk;  // destructions on the way
    std::int8_t top;   // the highest star stood at on the way (the target when done)
  };
  // The way attempt by attempt, for the tallies and the passages.
  struct Steps {
    int count = 0;
    std::int8_t star[kAttemptsPerDraw] = {};   // attempted
    std::int8_t after[kAttemptsPerDraw] = {};  // stood at after it (the target when done)
    bool destroyed[kAttemptsPerDraw] = {};
    double paid[kAttemptsPerDraw] = {};  // the way's cost up to and with it
  };
  static constexpr std::uint16_t kDone = kStateCount * kColumns;
  static constexpr std::uint16_t kNoPath = UINT16_MAX;  // a state no trial reaches
  static_assert(kDone <= UINT16_MAX, "column indices are 16-bit");
  // Words whose product with kDrawTotal has a low half below this are
  // redrawn (Lemire), so that the draws are exactly uniform: about 4 in a
  // billion.
  static constexpr std::uint64_t kReject = (0 - kDrawTotal) % kDrawTotal;

  template <bool kSecond, bool kPassages, class Bits>
  void run_lanes(Bits& bits, std::span<TrialRecord> velt, std::span<TrialRecord> second,
                 std::span<const std::span<TrialRecord>> passages, Tally& tally) const;

  // The most passages a trial records: one per star below the target.
  static constexpr int kMaxPassages = STAR_SLOTS;
  // Independent trials in flight, to overlap their load chains.
  static constexpr int kLanes = 8;

  std::vector<Column> columns_;  // kColumns per state, kStateCount states
  std::vector<Path> paths_;
  std::vector<Steps> steps_;         // by path
  std::vector<double> second_cost_;  // by path: its cost at the second table's prices
  // Scratch of run: how often each lane took each path.
  mutable std::vector<std::int64_t> uses_;
  [[maybe_unused]] bool has_second_ = false;  // read by asserts only
  std::uint16_t start_ = kDone;
  int stari_ = 0;
  int starf_ = 0;
};

template <bool kSecond, bool kPassages, class Bits>
void DirectEngine::run_lanes(Bits& source, std::span<TrialRecord> velt,
                             std::span<TrialRecord> second,
                             std::span<const std::span<TrialRecord>> passages, Tally& tally) const {
  const std::size_t n = velt.size();
  if (start_ == kDone) {
    for (TrialRecord& record : velt) record = TrialRecord{};
    for (TrialRecord& record : second) record = TrialRecord{};
    for (std::span<TrialRecord> passage : passages) {
      for (TrialRecord& record : passage) record = TrialRecord{};
    }
    return;
  }

  // A copy of the generator stays in registers: the counts the loop writes
  // could otherwise be its state, for all the compiler knows.
  Bits bits = source;
  // Each lane counts its paths in its own row of uses_: lanes on the same
  // path do not chain increments through one word.
  const std::size_t path_count = paths_.size();
  std::fill(uses_.begin(), uses_.end(), 0);
  const Column* const columns = columns_.data();
  const Path* const paths = paths_.data();
  std::int64_t* uses[kLanes];
  for (int l = 0; l < kLanes; ++l) uses[l] = uses_.data() + l * path_count;
  std::uint16_t at[kLanes];  // first column of the lane's current state
  double cost[kLanes] = {};
  double second_cost[kLanes] = {};  // used with kSecond only
  std::int64_t brk[kLanes] = {};
  // With passages: the highest star the lane's trial has stood at, and what
  // it had paid on first standing at each star above its start.
  int highest[kLanes];
  TrialRecord paid[kPassages ? kLanes : 1][kPassages ? kMaxPassages : 1];
  for (int l = 0; l < kLanes; ++l) highest[l] = stari_;
  std::size_t started = 0;
  std::size_t written = 0;
  int lanes = 0;
  for (; lanes < kLanes && started < n; ++lanes, ++started) at[lanes] = start_;

  // What the trial had paid on first standing at each star its path stood
  // at above the highest before, short of the target (whose passage is the
  // trial's own record); cost and destructions are the lane's before the path.
  const auto record_passages = [&](int l, std::uint16_t p, double cost_before,
                                   std::int64_t brk_before) {
    const Steps& s = steps_[p];
    std::int64_t destroyed = brk_before;
    for (int i = 0; i < s.count; ++i) {
      destroyed += s.destroyed[i];
      const int star = s.after[i];
      if (star <= highest[l]) continue;
      for (int t = highest[l] + 1; t <= star && t < starf_; ++t) {
        paid[l][t - stari_ - 1] = {cost_before + s.paid[i], destroyed};
      }
      highest[l] = star;
    }
  };
  const auto step = [&](int l, std::uint64_t x) {
    // The low half of x * kDrawTotal, in 64-bit arithmetic.
    while (x * kDrawTotal < kReject) x = bits.next();
    const Column& column = columns[at[l] + (x >> (64 - kColumnBits))];
    const std::uint16_t p = x < column.first_above ? column.below : column.above;
    const Path& path = paths[p];
    if constexpr (kPassages) {
      // A trial first stands higher only a few times.
      if (path.top > highest[l]) record_passages(l, p, cost[l], brk[l]);
    }
    cost[l] += path.cost;
    if constexpr (kSecond) second_cost[l] += second_cost_[p];
    brk[l] += path.brk;
    ++uses[l][p];
    at[l] = path.next;
  };
  const auto finish = [&](int l) {
    if constexpr (kPassages) {
      for (std::size_t k = 0; k < passages.size(); ++k) passages[k][written] = paid[l][k];
      highest[l] = stari_;
    }
    if constexpr (kSecond) {
      second[written] = {second_cost[l], brk[l]};
      second_cost[l] = 0.0;
    }
    velt[written++] = {cost[l], brk[l]};
    cost[l] = 0.0;
    brk[l] = 0;
  };

  // All lanes busy: one draw each, a finish check per round.
  bool full = lanes == kLanes;
  while (full) {
#pragma GCC unroll 8
    for (int l = 0; l < kLanes; ++l) step(l, bits.next());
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
    while (at[l] != kDone) step(l, bits.next());
    finish(l);
  }
  source = bits;

  for (std::size_t p = 0; p < path_count; ++p) {
    std::int64_t taken = 0;
    for (int l = 0; l < kLanes; ++l) taken += uses[l][p];
    if (taken == 0) continue;
    const Steps& s = steps_[p];
    for (int i = 0; i < s.count; ++i) {
      tally.attempts[s.star[i]] += taken;
      if (s.destroyed[i]) tally.destructions[s.star[i]] += taken;
    }
  }
}
