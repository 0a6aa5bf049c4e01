// Sorting a batch's records by cost (or by another value of theirs),
// cheapest first, with a radix sort on the value's bits: a few linear passes
// instead of n log n comparisons.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "sampling/tally.h"

namespace record_sort_detail {

// Five digits of twelve bits and the top four: those hold the sign and the
// exponent's top bits, the same for every value from 2 up to 2^256, so a
// sort of costs makes five passes, over tables that stay in cache.
inline constexpr int kDigitBits = 12;
inline constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
inline constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
// Below this many records the passes' fixed cost outweighs their gain.
inline constexpr std::size_t kSmallSort = 512;

// The bits of a value that is never negative (nor -0.0 nor NaN), read as an
// unsigned integer, order such values as the values do. (memcpy rather than
// std::bit_cast, which the page's library lacks.)
inline std::uint64_t key_of(double value) {
  std::uint64_t key;
  std::memcpy(&key, &value, sizeof key);
  return key;
}

inline std::size_t digit_of(std::uint64_t key, int d) {
  return static_cast<std::size_t>(key >> (d * kDigitBits)) & (kBuckets - 1);
}

}  // namespace record_sort_detail

// Sorts records by value(record), smallest first; records of equal value
// keep their order. scratch is overwritten. Requires every value >= 0 (not
// -0.0, not NaN), scratch.size() >= records.size() and fewer than 2^32
// records.
template <class Value>
void sort_by_value(std::span<TrialRecord> records, std::span<TrialRecord> scratch, Value value) {
  using namespace record_sort_detail;
  assert(scratch.size() >= records.size() && records.size() <= UINT32_MAX);
  assert(std::all_of(records.begin(), records.end(), [&](const TrialRecord& r) {
    return value(r) >= 0.0 && !std::signbit(value(r));
  }));
  const std::size_t n = records.size();
  if (n < kSmallSort) {
    std::stable_sort(
        records.begin(), records.end(),
        [&](const TrialRecord& a, const TrialRecord& b) { return value(a) < value(b); });
    return;
  }
  // Every digit's counts in one read; a digit that all keys share needs no pass.
  std::vector<std::array<std::uint32_t, kBuckets>> counts(kDigits);
  for (const TrialRecord& record : records) {
    const std::uint64_t key = key_of(value(record));
    for (int d = 0; d < kDigits; ++d) ++counts[d][digit_of(key, d)];
  }
  const std::uint64_t first_key = key_of(value(records.front()));
  TrialRecord* from = records.data();
  TrialRecord* to = scratch.data();
  for (int d = 0; d < kDigits; ++d) {
    std::array<std::uint32_t, kBuckets>& next = counts[d];
    if (next[digit_of(first_key, d)] == n) continue;
    std::uint32_t offset = 0;
    for (std::uint32_t& c : next) {
      const std::uint32_t count = c;
      c = offset;
      offset += count;
    }
    for (std::size_t i = 0; i < n; ++i) to[next[digit_of(key_of(value(from[i])), d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != records.data()) std::copy(from, from + n, records.data());
}
