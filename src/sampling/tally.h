// What a batch of trials leaves: every trial's cost and destructions, and
// per-star counts over all its trials. Engines fill these and nothing else,
// so a new figure needs no engine change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/star_rules.h"

// One trial: its total attempt cost (currency units) and its destructions.
struct TrialRecord {
  double cost = 0.0;
  std::int64_t brk = 0;
};
static_assert(sizeof(TrialRecord) == 16, "the batch holds one record per trial");

// The most records of which a run keeps a second copy (a sort's scratch, a
// second price table's records): 64 MB. Larger batches do without, so the
// memory per trial stays the one record the help states.
inline constexpr std::size_t kSecondCopyMaxRecords = std::size_t{1} << 22;

struct Tally {
  std::array<std::int64_t, STAR_SLOTS> attempts{};      // attempts made at each star
  std::array<std::int64_t, STAR_SLOTS> destructions{};  // destructions of an item at each star

  std::int64_t total_attempts() const {
    std::int64_t sum = 0;
    for (std::int64_t a : attempts) sum += a;
    return sum;
  }
  std::int64_t brk() const {
    std::int64_t sum = 0;
    for (std::int64_t d : destructions) sum += d;
    return sum;
  }
  Tally& operator+=(const Tally& other) {
    for (int s = 0; s < STAR_SLOTS; ++s) {
      attempts[s] += other.attempts[s];
      destructions[s] += other.destructions[s];
    }
    return *this;
  }
};
