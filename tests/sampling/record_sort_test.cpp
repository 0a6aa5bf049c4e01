#include "sampling/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "sampling/batch.h"
#include "sampling/discrete_samplers.h"
#include "support/model_for.h"
#include "support/sort_by_cost.h"

namespace {

std::vector<TrialRecord> stably_sorted(std::vector<TrialRecord> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const TrialRecord& a, const TrialRecord& b) { return a.cost < b.cost; });
  return records;
}

void expect_sorts_like_a_stable_sort(std::vector<TrialRecord> records, const char* name) {
  const std::vector<TrialRecord> expected = stably_sorted(records);
  std::vector<TrialRecord> scratch(records.size() + 3);
  sort_by_cost(records, scratch);
  ASSERT_EQ(records.size(), expected.size()) << name;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Bits, not values: a record's own cost and destructions must travel with it.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(records[i].cost),
              std::bit_cast<std::uint64_t>(expected[i].cost))
        << name << ", record " << i;
    ASSERT_EQ(records[i].brk, expected[i].brk) << name << ", record " << i;
  }
}

// Records whose destructions number them, so that a tie out of order shows.
std::vector<TrialRecord> numbered(const std::vector<double>& costs) {
  std::vector<TrialRecord> records;
  for (double cost : costs) records.push_back({cost, static_cast<std::int64_t>(records.size())});
  return records;
}

TEST(SortByCost, OrdersAsAStableSortDoes) {
  constexpr std::uint64_t kDigitValues = std::uint64_t{1} << record_sort_detail::kDigitBits;
  Rng rng(12);
  std::vector<double> wide, ties, low_bits, two_digits, spread;
  for (int i = 0; i < 5000; ++i) {
    // Anything from zero and the smallest subnormals to the largest finite costs.
    const double r = uniform_open(rng);
    wide.push_back(i % 97 == 0 ? 0.0 : std::ldexp(r, static_cast<int>(rng.below(2098)) - 1074));
    ties.push_back(1000.0 * rng.below(7));
    // One digit of the key varies (an odd number of passes), or two (even).
    low_bits.push_back(1.0 + rng.below(kDigitValues) * 0x1p-52);
    two_digits.push_back(1.0 + rng.below(kDigitValues * kDigitValues) * 0x1p-52);
    spread.push_back(1e8 * r);
  }
  expect_sorts_like_a_stable_sort(numbered(wide), "zero to the largest doubles");
  expect_sorts_like_a_stable_sort(numbered(ties), "seven costs");
  expect_sorts_like_a_stable_sort(numbered(low_bits), "only the lowest digit varies");
  expect_sorts_like_a_stable_sort(numbered(two_digits), "the two lowest digits vary");
  expect_sorts_like_a_stable_sort(numbered(spread), "uniform costs");
  expect_sorts_like_a_stable_sort(numbered(std::vector<double>(3000, 5.0)), "all equal");
  std::vector<double> descending;
  for (int i = 3000; i > 0; --i) descending.push_back(i);
  expect_sorts_like_a_stable_sort(numbered(descending), "descending");
  for (std::size_t n : {0u, 1u, 2u, 511u, 512u, 513u}) {
    std::vector<double> costs;
    for (std::size_t i = 0; i < n; ++i) costs.push_back(static_cast<double>(rng.below(50)));
    expect_sorts_like_a_stable_sort(numbered(costs), "a small batch");
  }
}

TEST(SortByCost, SortsARealBatch) {
  const RunModel model = model_for(150, 0, 12, 17);
  std::vector<TrialRecord> records(20000);
  Tally tally;
  run_batch(model, BatchPlan{3, 2, EngineKind::kDirect}, records, tally);
  expect_sorts_like_a_stable_sort(records, "12 to 17");
}

// The total cost, replacements included, orders records differently from the
// cost alone; sorted on its bits, ties keep their order as with the cost.
TEST(SortByValue, OrdersByTheTotalCostAsAStableSortDoes) {
  Rng rng(5);
  std::vector<TrialRecord> records;
  for (int i = 0; i < 6000; ++i) {
    // Few destruction counts and round costs, so that totals tie often.
    records.push_back(
        {1e7 * static_cast<double>(rng.below(40)), static_cast<std::int64_t>(rng.below(4))});
  }
  const auto total = [](const TrialRecord& r) {
    return r.cost + static_cast<double>(r.brk) * 2.5e7;
  };
  std::vector<TrialRecord> expected = records;
  std::stable_sort(expected.begin(), expected.end(),
                   [&](const TrialRecord& a, const TrialRecord& b) { return total(a) < total(b); });
  std::vector<TrialRecord> scratch(records.size());
  sort_by_value(records, scratch, total);
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(records[i].cost, expected[i].cost) << i;
    ASSERT_EQ(records[i].brk, expected[i].brk) << i;
  }
}

// The values at a few ranks, without the sort: those the sorted records hold
// there, whatever the spread of the keys (one bucket of the selection's digit
// or many, ties across a rank, the lowest digit alone), asked in any order
// and more than once.
TEST(ValuesAtRanks, AreTheSortedValuesThere) {
  constexpr std::uint64_t kDigitValues = std::uint64_t{1} << record_sort_detail::kDigitBits;
  Rng rng(31);
  struct Case {
    const char* name;
    std::vector<double> values;
  };
  std::vector<Case> cases = {{"zero to the largest doubles", {}},
                             {"seven values", {}},
                             {"only the lowest digit varies", {}},
                             {"two digits vary", {}},
                             {"uniform", {}},
                             {"most at one value", {}},
                             {"all equal", std::vector<double>(3000, 5.0)}};
  for (int i = 0; i < 5000; ++i) {
    const double r = uniform_open(rng);
    cases[0].values.push_back(
        i % 97 == 0 ? 0.0 : std::ldexp(r, static_cast<int>(rng.below(2098)) - 1074));
    cases[1].values.push_back(1000.0 * rng.below(7));
    cases[2].values.push_back(1.0 + rng.below(kDigitValues) * 0x1p-52);
    cases[3].values.push_back(1.0 + rng.below(kDigitValues * kDigitValues) * 0x1p-52);
    cases[4].values.push_back(1e8 * r);
    cases[5].values.push_back(i % 50 == 0 ? 1e8 * r : 1e8);
  }
  for (std::size_t n : {1u, 2u, 511u, 512u, 513u}) {
    std::vector<double> small;
    for (std::size_t i = 0; i < n; ++i) small.push_back(static_cast<double>(rng.below(50)));
    cases.push_back({"a small batch", small});
  }
  for (const Case& c : cases) {
    const std::vector<TrialRecord> records = numbered(c.values);
    const std::vector<TrialRecord> sorted = stably_sorted(records);
    const std::size_t n = records.size();
    // The highest first, the lowest twice, the report's positions between.
    const std::array<std::size_t, 9> ranks = {n - 1, 0,         n / 100,      n / 10, n / 4,
                                              n / 2, 3 * n / 4, 99 * n / 100, 0};
    std::vector<TrialRecord> work(n + 2);
    const auto values = values_at_ranks(std::span<const TrialRecord>(records), std::span(work),
                                        ranks, [](const TrialRecord& r) { return r.cost; });
    for (std::size_t k = 0; k < ranks.size(); ++k) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(values[k]),
                std::bit_cast<std::uint64_t>(sorted[ranks[k]].cost))
          << c.name << ", n " << n << ", rank " << ranks[k];
    }
  }
}

// Of the total cost, from records in cost order, as the run selects them.
TEST(ValuesAtRanks, OfTheTotalCostAreThoseOfTheSortByTotal) {
  const RunModel model = model_for(150, 0, 12, 17);
  std::vector<TrialRecord> records(20000);
  Tally tally;
  run_batch(model, BatchPlan{3, 2, EngineKind::kDirect}, records, tally);
  std::vector<TrialRecord> scratch(records.size());
  sort_by_cost(records, scratch);
  const auto total = [](const TrialRecord& r) {
    return r.cost + static_cast<double>(r.brk) * 2.5e8;
  };
  std::array<std::size_t, 7> ranks{};
  for (std::size_t k = 0; k < ranks.size(); ++k) ranks[k] = (2 * k + 1) * records.size() / 14;
  const auto values =
      values_at_ranks(std::span<const TrialRecord>(records), std::span(scratch), ranks, total);
  sort_by_value(records, scratch, total);
  for (std::size_t k = 0; k < ranks.size(); ++k) {
    EXPECT_EQ(values[k], total(records[ranks[k]])) << "rank " << ranks[k];
  }
}

}  // namespace
