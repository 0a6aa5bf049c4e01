#include "sampling/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

TEST(SplitMix64, MatchesTheReferenceSequence) {
  std::uint64_t state = 1234567;
  EXPECT_EQ(splitmix64(state), 6457827717110365317ULL);
  EXPECT_EQ(splitmix64(state), 3203168211198807973ULL);
  EXPECT_EQ(splitmix64(state), 9817491932198370423ULL);
}

TEST(Rng, XoshiroStepMatchesItsDefinition) {
  // Values from an independent implementation of xoshiro256** seeded with
  // four SplitMix64 outputs of 42.
  Rng rng(42);
  EXPECT_EQ(rng.next(), 1546998764402558742ULL);
  EXPECT_EQ(rng.next(), 6990951692964543102ULL);
  EXPECT_EQ(rng.next(), 12544586762248559009ULL);
}

TEST(Rng, PercentDrawsAreUniformOverZeroToNinetyNine) {
  Rng rng(7);
  constexpr int kDraws = 2000000;
  std::array<int, 100> counts{};
  for (int i = 0; i < kDraws; ++i) {
    const int r = rng.percent();
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 100);
    ++counts[r];
  }
  // Chi-square with 99 degrees of freedom: mean 99, sd 14; 99 + 6 sd, alpha
  // 5.7e-7. It fails 99% of the time for one value drawn 8.5% too often, but
  // not for a bias as small as a 15-bit draw taken modulo 100 (noncentrality
  // 4): the exact draws of below() are pinned in the stability tests.
  const double expected = kDraws / 100.0;
  double chi2 = 0.0;
  for (int c : counts) chi2 += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chi2, 99 + 6 * std::sqrt(2 * 99.0));
}

TEST(Rng, BelowStaysInRangeForAwkwardBounds) {
  Rng rng(11);
  for (std::uint32_t bound : {1u, 3u, 10000u, 0x80000001u, 0xffffffffu}) {
    for (int i = 0; i < 10000; ++i) ASSERT_LT(rng.below(bound), bound) << "bound " << bound;
  }
}

}  // namespace
