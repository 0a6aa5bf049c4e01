// Attempt-by-attempt trials driven by the derived transition table: one
// 32-bit draw per attempt, several trials interleaved.
#pragma once

#include <cstdint>
#include <span>

#include "sampling/random.h"
#include "model/settings.h"
#include "model/transitions.h"

class DirectEngine {
 public:
  // Requires 0 <= stari and starf <= 25.
  DirectEngine(const TransitionTable& table, const Tables& tables, int stari, int starf);

  // Runs velt.size() trials, writing their costs (in no particular order) to
  // velt and adding to counters. Allocates nothing.
  void run(Rng& rng, std::span<double> velt, Counters& counters) const;

  // One state's attempt. A draw u in 0..9999 leads to next[0] (success) when
  // u < t_success, to next[1] (destroyed) when u < t_destroyed, and to
  // next[2] (plain failure) otherwise. next holds byte offsets of rows, so
  // the hot loop needs no index arithmetic; visits counts attempts made here.
  struct Row {
    double price;
    std::uint16_t t_success;
    std::uint16_t t_destroyed;
    std::uint16_t next[3];
    std::int64_t visits;
  };

  // All transient states, plus a copy of (12, 0) entered only by
  // destruction, so visit counts alone give every counter.
  static constexpr int kRows = kStateCount + 1;
  static constexpr int kDestroyedRow = kStateCount;
  static constexpr std::uint16_t kDone = kRows * sizeof(Row);

 private:
  Row rows_[kRows];
  std::int8_t star_[kRows];
  std::uint16_t start_;
};
