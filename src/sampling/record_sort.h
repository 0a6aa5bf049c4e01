// Sorting a batch's records by cost (or by another value of theirs),
// cheapest first, with a radix sort on the value's bits: a few linear passes
// instead of n log n comparisons; and the values a few ranks of that order
// hold, without the sort.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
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

// The values at ranks (each below records.size()) of value(record) over
// records: value(r) for the r a stable sort by value would put at each rank,
// in any order of records. work is overwritten. Requires records non-empty,
// work.size() >= records.size() and every value >= 0 (not -0.0, not NaN).
template <class Value, std::size_t K>
std::array<double, K> values_at_ranks(std::span<const TrialRecord> records,
                                      std::span<TrialRecord> work,
                                      const std::array<std::size_t, K>& ranks, Value value) {
  using namespace record_sort_detail;
  const std::size_t n = records.size();
  assert(n > 0 && work.size() >= n && n <= UINT32_MAX);
  assert(std::all_of(ranks.begin(), ranks.end(), [n](std::size_t r) { return r < n; }));
  // The values as the costs of work, which the selection below reorders.
  std::uint64_t shared_ones = ~std::uint64_t{0};
  std::uint64_t any_ones = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = value(records[i]);
    assert(v >= 0.0 && !std::signbit(v));
    work[i] = TrialRecord{v, 0};
    shared_ones &= key_of(v);
    any_ones |= key_of(v);
  }
  std::array<std::size_t, K> order{};  // the ranks' indices, the lowest rank first
  for (std::size_t k = 0; k < K; ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
  std::array<std::size_t, K> among{};  // each rank's rank among the records kept
  for (std::size_t k = 0; k < K; ++k) among[k] = ranks[k];
  std::size_t kept = n;
  const std::uint64_t varying = shared_ones ^ any_ones;
  if (n >= kSmallSort && varying != 0) {
    // One digit's counts, on the highest bits in which the keys differ, say
    // which buckets hold the ranks; only those buckets' records are kept,
    // the others' counts taken off the ranks below them.
    const int top = std::bit_width(varying);
    const int shift = std::max(0, top - kDigitBits);
    const auto bucket = [shift](double v) {
      return static_cast<std::size_t>(key_of(v) >> shift) & (kBuckets - 1);
    };
    std::vector<std::uint32_t> counts(kBuckets, 0);
    for (std::size_t i = 0; i < n; ++i) ++counts[bucket(work[i].cost)];
    std::vector<std::uint8_t> wanted(kBuckets, 0);
    std::size_t k = 0;
    std::size_t below = 0;       // the records in the buckets before b
    std::size_t kept_below = 0;  // those of them kept
    for (std::size_t b = 0; b < kBuckets && k < K; ++b) {
      for (; k < K && ranks[order[k]] < below + counts[b]; ++k) {
        wanted[b] = 1;
        among[order[k]] = ranks[order[k]] - below + kept_below;
      }
      below += counts[b];
      if (wanted[b]) kept_below += counts[b];
    }
    kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (wanted[bucket(work[i].cost)]) work[kept++] = work[i];
    }
    assert(kept == kept_below);
  }
  // The kept records' ranks in turn: each selection leaves the records at
  // and past its rank from there on, the next rank among them.
  std::array<double, K> values{};
  std::size_t from = 0;
  const auto cheaper = [](const TrialRecord& a, const TrialRecord& b) { return a.cost < b.cost; };
  for (const std::size_t k : order) {
    std::nth_element(work.begin() + from, work.begin() + among[k], work.begin() + kept, cheaper);
    values[k] = work[among[k]].cost;
    from = among[k];
  }
  return values;
}
