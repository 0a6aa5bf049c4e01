#include "sampling/lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sampling/path_sampler.h"
#include "support/pmf_fit.h"
#include "support/statistics.h"

namespace {

// One word, as the bit source of a single draw.
struct ScriptedWord {
  std::uint64_t word;
  std::uint64_t next() { return word; }
};

// Lane l draws the words of Rng(s_l), the s_l taken in order from the seeds'
// generator; a lane taken out, drawn from alone and put back goes on from
// where it stopped, and the other lanes do not notice.
TEST(LaneRng, EachLaneIsTheGeneratorItWasSeededWith) {
  Rng seeds(77);
  LaneRng lanes(seeds);
  Rng check_seeds(77);
  std::vector<Rng> alone;
  for (int l = 0; l < kSamplerLanes; ++l) alone.emplace_back(check_seeds.next());
  EXPECT_EQ(seeds.next(), check_seeds.next());
  for (int step = 0; step < 50; ++step) {
    const LaneBits words = lanes.next();
    for (int l = 0; l < kSamplerLanes; ++l) ASSERT_EQ(words[l], alone[l].next()) << "lane " << l;
    if (step % 7 == 3) {
      const int l = step % kSamplerLanes;
      Rng lane = lanes.lane(l);
      for (int k = 0; k < step; ++k) ASSERT_EQ(lane.next(), alone[l].next());
      lanes.set_lane(l, lane);
    }
  }
}

// The uniforms stay inside (0, 1) (and [0, 1)) at the words' extremes, and
// lane_floor is the floor at and around whole numbers up to 2^52.
TEST(LaneNumbers, UniformsStayInsideTheIntervalAndFloorsAreExact) {
  const LaneBits words = {0, 1ULL << 12, ~0ULL - (1ULL << 12), ~0ULL};
  const LaneVector open = lane_uniform(words);
  const LaneVector unit = lane_unit(words);
  EXPECT_EQ(open[0], 0x1p-53);
  EXPECT_EQ(open[1], 3 * 0x1p-53);
  EXPECT_EQ(open[3], 1.0 - 0x1p-53);
  EXPECT_EQ(unit[0], 0.0);
  EXPECT_EQ(unit[3], 1.0 - 0x1p-52);
  for (int l = 0; l < kSamplerLanes; ++l) {
    EXPECT_GT(open[l], 0.0);
    EXPECT_LT(open[l], 1.0);
  }
  const double xs[] = {0.0,          0.25,         0.5,          0.75,
                       1.0,          2.5,          1e6 - 0.5,    1e6,
                       0x1p52 - 1.0, 0x1p52 - 0.5, 0x1p51 + 0.5, std::nextafter(7.0, 0.0)};
  for (const double x : xs) {
    EXPECT_EQ(lane_floor(LaneVector{} + x)[0], std::floor(x)) << x;
  }
  for (const double x : xs) {
    EXPECT_EQ(BaselineLanes::floor(LaneVector{} + x)[0], std::floor(x)) << x;
  }
  // uniform_open's draw of each word, bit for bit, both sides of the top bit.
  Rng rng(5);
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t w = rng.next();
    const LaneBits some = {w, w | (1ULL << 63), w & ~(1ULL << 63),
                           i % 2 ? ~0ULL : 0x7FFULL << (i % 54)};
    const LaneVector open_of = lane_uniform_open(some);
    for (int l = 0; l < kSamplerLanes; ++l) {
      ScriptedWord word{some[l]};
      ASSERT_EQ(open_of[l], uniform_open(word)) << some[l];
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The AVX2 unit's own instructions on the test's inputs, for the test below:
// they stand only in code compiled for AVX2, and the vectors pass by
// reference, never by value, between it and the baseline's code.
struct UnitCase {
  LaneVector xs[3];
  LaneBits index;
  LaneMask where;
  LaneVector a;
  LaneVector b;
};
struct UnitResults {
  LaneVector floors[3];
  LaneVector gathered;
  LaneVector blended;
};
__attribute__((target("avx2"))) void avx2_results(const UnitCase& c, UnitResults& out) {
  for (int i = 0; i < 3; ++i) out.floors[i] = Avx2Lanes::floor(c.xs[i]);
  out.gathered = Avx2Lanes::gather(log_factorial_table(), c.index);
  out.blended = Avx2Lanes::select_by_sign(c.where, c.a, c.b);
}

// The AVX2 unit's floor, gather and blend by sign bits give the baseline's
// results: a floor at and just below whole numbers up to 2^52, the table's
// first and last entries, and a blend that reads the sign bit alone.
TEST(LaneUnits, TheAvx2UnitsOwnInstructionsGiveTheBaselines) {
  if (!PathSampler::supports(PathSampler::VectorUnit::kAvx2)) GTEST_SKIP() << "no AVX2";
  const UnitCase c = {
      {{0.0, 0.5, 1.0, std::nextafter(7.0, 0.0)},
       {2.5, 1e6 - 0.5, 1e6, 0x1p51 + 0.5},
       {0x1p52 - 1.0, 0x1p52 - 0.5, 0.25, 3.0}},
      {0, 1, kFactorialTable - 2, kFactorialTable - 1},
      // Lanes 1 and 3 have their sign bit set, lane 2 every bit but it.
      {0, static_cast<std::int64_t>(1ULL << 63), static_cast<std::int64_t>(~(1ULL << 63)), -1},
      {1.0, 2.0, 3.0, 4.0},
      {-1.0, -2.0, -3.0, -4.0}};
  UnitResults avx2;
  avx2_results(c, avx2);
  const LaneVector gathered = BaselineLanes::gather(log_factorial_table(), c.index);
  const LaneVector blended = BaselineLanes::select_by_sign(c.where, c.a, c.b);
  for (int l = 0; l < kSamplerLanes; ++l) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(avx2.floors[i][l], std::floor(c.xs[i][l])) << c.xs[i][l];
    }
    EXPECT_EQ(avx2.gathered[l], gathered[l]) << "entry " << c.index[l];
    EXPECT_EQ(avx2.blended[l], blended[l]) << "lane " << l;
  }
  EXPECT_EQ(blended[0], -1.0);
  EXPECT_EQ(blended[1], 2.0);
  EXPECT_EQ(blended[2], -3.0);
  EXPECT_EQ(blended[3], 4.0);
}
#endif

// A generator whose next word is the given one: xoshiro256**'s word is
// rotl(s1 5, 7) 9, which is inverted for s1; its other words from fill.
Rng rng_whose_next_is(std::uint64_t word, Rng& fill) {
  const auto inverse = [](std::uint64_t a) {
    std::uint64_t x = a;  // right in the low 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return x;
  };
  const std::uint64_t rotated = word * inverse(9);
  const std::uint64_t s1 = ((rotated >> 7) | (rotated << 57)) * inverse(5);
  return Rng({fill.next(), s1, fill.next(), fill.next()});
}

// How many words a draw took from a generator that started at before.
int words_taken(Rng before, const Rng& after) {
  for (int taken = 0; taken < 1000; ++taken) {
    if (before.state() == after.state()) return taken;
    before.next();
  }
  ADD_FAILURE() << "the generators never meet";
  return -1;
}

// Where no lane takes a rejection method (whose rounds take words in every
// lane), each lane's draw, and the words it takes, are the one-at-a-time
// sampler's on that lane's own generator: from random states, and from
// states whose first word is the largest uniform, where an inversion runs
// past the end of its rounded mass and starts over.
// The small counts drawn as vectors, as the AVX2 lanes draw them, on the
// baseline's unit.
struct SmallCountsAsVectors : BaselineLanes {
  static constexpr bool kSmallCountsAsVectors = true;
};

TEST(LaneSmallCounts, EachLaneDrawsAsTheScalarSamplerDoesOnItsOwnWords) {
  struct Case {
    const char* name;
    Lanes sizes;
    double p;
    bool negative;  // NegativeBinomial(r, p), else Binomial(n, p)
  };
  const Case cases[] = {
      {"binomial: none, one and inversion", {0, 1, 2, 30}, 0.3, false},
      {"binomial: one in every lane", {1, 1, 1, 1}, 0.3, false},
      {"binomial: inversion, starting over on the top word", {10, 2, 5, 33}, 0.1, false},
      {"binomial: inversion by symmetry", {30, 7, 1, 12}, 0.7, false},
      {"binomial: at one half", {19, 2, 1, 0}, 0.5, false},
      {"binomial: tiny p, huge n", {1e6, 1e9, 1, 2}, 1e-9, false},
      {"binomial: p 0", {0, 1, 5, 30}, 0.0, false},
      {"binomial: p 1", {0, 1, 5, 30}, 1.0, false},
      {"binomial: one lane alone by inversion", {0, 0, 7, 0}, 0.3, false},
      {"negative binomial: none, geometric, inversion and a sum", {0, 1, 2, 3}, 0.2, true},
      {"negative binomial: inversion, starting over on the top word", {4, 3, 7, 1}, 0.5, true},
      {"negative binomial: sums of every length", {1, 2, 3, 4}, 1e-6, true},
      {"negative binomial: sums past 2^53, of draws past 2^51", {2, 3, 4, 3}, 1e-15, true},
      {"negative binomial: inversion from near 1", {2, 1000, 1, 3}, 1.0 - 1e-12, true},
      {"negative binomial: q 0", {0, 1, 2, 5}, 1.0, true},
      {"negative binomial: one lane alone by inversion", {0, 6, 0, 0}, 0.5, true},
  };
  constexpr int kRounds = 3000;
  std::uint64_t seed = 901;
  for (const Case& c : cases) {
    const BinomialParams bp = binomial_params(c.p, 1.0 - c.p);
    const NegativeBinomialParams nb = negative_binomial_params(c.p, 1.0 - c.p);
    // The path sampler's kept inversion starts draw the same.
    const BinomialInversionStarts binomial_starts(bp);
    const NegativeBinomialInversionStarts negative_starts(nb);
    Rng fill(seed++);
    LaneRng lanes(fill);
    int restarts = 0;
    for (int round = 0; round < kRounds; ++round) {
      std::array<Rng, kSamplerLanes> alone = {lanes.lane(0), lanes.lane(1), lanes.lane(2),
                                              lanes.lane(3)};
      if (round % 3 == 0) {
        const int l = round / 3 % kSamplerLanes;
        alone[l] = rng_whose_next_is(~std::uint64_t{0}, fill);
        lanes.set_lane(l, alone[l]);
      }
      LaneRng kept_lanes = lanes;
      const LaneVector drawn =
          c.negative ? lane_negative_binomial<SmallCountsAsVectors>(lanes, load(c.sizes), nb)
                     : lane_binomial<SmallCountsAsVectors>(lanes, load(c.sizes), bp);
      const LaneVector kept_drawn = c.negative
                                        ? lane_negative_binomial<SmallCountsAsVectors>(
                                              kept_lanes, load(c.sizes), nb, &negative_starts)
                                        : lane_binomial<SmallCountsAsVectors>(
                                              kept_lanes, load(c.sizes), bp, &binomial_starts);
      for (int l = 0; l < kSamplerLanes; ++l) {
        ASSERT_EQ(kept_drawn[l], drawn[l]) << c.name << ", kept starts, lane " << l;
        ASSERT_EQ(kept_lanes.lane(l).state(), lanes.lane(l).state()) << c.name << ", lane " << l;
        const Rng before = alone[l];
        const auto size = static_cast<std::int64_t>(c.sizes[l]);
        const std::int64_t want =
            c.negative ? negative_binomial(alone[l], size, nb) : binomial(alone[l], size, bp);
        ASSERT_EQ(drawn[l], static_cast<double>(want)) << c.name << ", lane " << l;
        ASSERT_EQ(lanes.lane(l).state(), alone[l].state()) << c.name << ", lane " << l;
        const bool sum = c.negative && size <= kGeometricSumLimit && size * nb.odds >= kSmallMean;
        if (!sum && words_taken(before, alone[l]) > 1) ++restarts;
      }
    }
    if (std::string(c.name).find("starting over") != std::string::npos) {
      EXPECT_GT(restarts, 0) << c.name;
    }
  }
}

// The geometrics the vectors draw with their own logarithm, where the
// quotient log(u) / log(q) lies next to a whole number, so that the
// logarithms' last bits decide its floor: the uniforms nearest q^k, each
// lane a different one, and the draws and words are the scalar sampler's.
TEST(LaneSmallCounts, GeometricsNextToAWholeQuotientDrawAsTheScalarSampler) {
  Rng fill(77);
  int next_to_whole = 0;
  for (const double p : {0.5, 0.2, 0.9, 0.37, 1e-3}) {
    const NegativeBinomialParams nb = negative_binomial_params(p, 1.0 - p);
    for (int k = 1; k <= 60; ++k) {
      const double target = std::pow(1.0 - p, k);
      if (target < 0x1p-40) break;
      // uniform_open's top bits j give (j + 1/2) 2^-53.
      const auto j = static_cast<std::int64_t>(target * 0x1p53);
      for (std::int64_t from = j - 4; from <= j + 1; from += kSamplerLanes) {
        LaneRng lanes(fill);
        std::vector<Rng> alone;
        for (int l = 0; l < kSamplerLanes; ++l) {
          alone.push_back(rng_whose_next_is(static_cast<std::uint64_t>(from + l) << 11, fill));
          lanes.set_lane(l, alone[l]);
          const double u = uniform_open_of(static_cast<double>(from + l));
          if (std::abs(std::log(u) / nb.log_q - k) < 1e-9) ++next_to_whole;
        }
        const LaneVector drawn =
            lane_negative_binomial<SmallCountsAsVectors>(lanes, LaneVector{} + 1.0, nb);
        for (int l = 0; l < kSamplerLanes; ++l) {
          const std::int64_t want = negative_binomial(alone[l], 1, nb);
          ASSERT_EQ(drawn[l], static_cast<double>(want)) << "p " << p << ", k " << k;
          ASSERT_EQ(lanes.lane(l).state(), alone[l].state()) << "p " << p << ", k " << k;
        }
      }
    }
  }
  EXPECT_GT(next_to_whole, 100);
}

// Fills kSamplerLanes draws at a time, the tested size in lanes 0 and 2 and,
// beside them, sizes that take the other branches (none, one, inversion and
// rejection, changing from call to call), and hands out lanes 0 and 2.
class LaneDraws {
 public:
  using Fill = std::function<void(LaneRng&, const Lanes&, Lanes&)>;
  LaneDraws(std::uint64_t seed, double size, std::vector<double> neighbours, Fill fill)
      : seeds_(seed),
        rng_(seeds_),
        size_(size),
        neighbours_(std::move(neighbours)),
        fill_(std::move(fill)) {}

  std::int64_t next() {
    if (ready_.empty()) {
      const double a = neighbours_[calls_ % neighbours_.size()];
      const double b = neighbours_[(calls_ / neighbours_.size() + 1) % neighbours_.size()];
      ++calls_;
      Lanes out;
      fill_(rng_, Lanes{size_, a, size_, b}, out);
      last_ = out;
      ready_ = {out[2], out[0]};
    }
    const double k = ready_.back();
    ready_.pop_back();
    return static_cast<std::int64_t>(k);
  }
  const Lanes& last() const { return last_; }

 private:
  Rng seeds_;
  LaneRng rng_;
  double size_;
  std::vector<double> neighbours_;
  Fill fill_;
  std::size_t calls_ = 0;
  std::vector<double> ready_;
  Lanes last_{};
};

// Each lane's binomial draws follow the pmf whatever the lanes beside it
// draw; two lanes of the same size are uncorrelated (the words a finished
// lane skips while others go on must not tie them together).
TEST(LaneBinomial, EveryLaneFollowsThePmfBesideEveryOtherBranch) {
  struct Case {
    const char* name;
    std::int64_t n;
    double p;
  };
  // Beside each, the error in p that fails the fit 99% of the time. The
  // correlation's bound (alpha 5.7e-7) fails as often for |r| >= 0.033.
  const Case cases[] = {
      {"one", 1, 0.3},                          // 0.0056
      {"inversion", 30, 0.2},                   // 0.0012
      {"rejection", 100, 0.3},                  // 0.00086
      {"rejection by symmetry", 100, 0.8},      // 0.00073
      {"rejection, large n", 10000000, 0.3},    // 7.8e-6: 0.054 sd, the bins single values
      {"rejection around k = 256", 600, 0.45},  // 0.00045
      {"rejection, every factorial past the table", 2000, 0.2},  // 0.00021
  };
  std::uint64_t seed = 601;
  for (const Case& c : cases) {
    const BinomialParams params = binomial_params(c.p, 1.0 - c.p);
    LaneDraws draws(seed++, static_cast<double>(c.n), {0.0, 1.0, 7.0, 1000.0, 123456.0},
                    [&](LaneRng& rng, const Lanes& n, Lanes& out) {
                      store(lane_binomial(rng, load(n), params), out);
                      for (int l = 0; l < kSamplerLanes; ++l) {
                        ASSERT_GE(out[l], 0.0);
                        ASSERT_LE(out[l], n[l]);
                        ASSERT_EQ(out[l], std::floor(out[l]));
                      }
                    });
    const double mean = static_cast<double>(c.n) * c.p;
    const double sd = std::sqrt(mean * (1 - c.p));
    const auto lo = static_cast<std::int64_t>(std::max(0.0, mean - 6 * sd));
    const auto hi = static_cast<std::int64_t>(std::min(static_cast<double>(c.n), mean + 6 * sd));
    expect_fits(
        c.name, [&] { return draws.next(); },
        [&](std::int64_t k) { return binomial_pmf(c.n, c.p, k); }, lo, hi);

    // Lanes 0 and 2, pair by pair: their correlation within five standard errors of 0.
    constexpr int kPairs = 50000;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < kPairs; ++i) {
      const double x = static_cast<double>(draws.next());
      const double y = static_cast<double>(draws.next());
      sx += x;
      sy += y;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
    }
    const double cov = sxy / kPairs - sx / kPairs * sy / kPairs;
    const double vx = sxx / kPairs - sx / kPairs * sx / kPairs;
    const double vy = syy / kPairs - sy / kPairs * sy / kPairs;
    EXPECT_LT(std::abs(cov / std::sqrt(vx * vy)), 5 / std::sqrt(kPairs)) << c.name;
  }
}

// The gamma draws of the lanes against the one-at-a-time sampler's, by a
// two-sample KS test at the shapes where the gamma's own rejection test
// rejects most (it is 1 - 1/3 of the way to a plain transform of a normal),
// each lane beside lanes that do not want a draw. At alpha = 0.001 with
// 100,002 draws a side it fails 99% of the time for a shape off by 2.9%,
// 2.5% and 1.5%.
TEST(LaneGamma, EveryLaneFollowsTheGammaLaw) {
  constexpr int kDraws = 100000;
  std::uint64_t seed = 801;
  for (const double shape : {1.0, 1.5, 5.0}) {
    Rng seeds(seed++);
    LaneRng lanes(seeds);
    std::vector<double> drawn;
    const LaneMask wanted = {-1, 0, -1, -1};
    while (drawn.size() < kDraws) {
      const LaneVector value = lane_gamma(lanes, LaneVector{shape, 0.0, shape, shape}, wanted);
      drawn.insert(drawn.end(), {value[0], value[2], value[3]});
    }
    std::vector<double> reference;
    Rng rng(seed++);
    for (std::size_t i = 0; i < drawn.size(); ++i) reference.push_back(gamma_variate(rng, shape));
    EXPECT_LT(ks_statistic(drawn, reference), ks_critical(0.001, drawn.size(), reference.size()))
        << "shape " << shape;
  }
}

TEST(LaneNegativeBinomial, EveryLaneFollowsThePmfBesideEveryOtherBranch) {
  struct Case {
    const char* name;
    std::int64_t r;
    double p;
  };
  // Beside each, the relative error in p that fails the fit 99% of the time.
  const Case cases[] = {
      {"geometric", 1, 0.2},           // 1.7%
      {"inversion", 6, 0.6},           // 0.45%
      {"sum of geometrics", 3, 0.1},   // 1.3%
      {"gamma and Poisson", 20, 0.4},  // 0.36%
      // The smallest shape the gamma draws: where its own rejection test matters most.
      {"gamma and Poisson, r = 5", 5, 0.002},         // 2.3%
      {"gamma and Poisson, large mean", 1000, 0.01},  // 0.19%
      {"gamma and Poisson, huge r", 3000000, 0.3},    // 0.0028%
  };
  std::uint64_t seed = 701;
  for (const Case& c : cases) {
    const NegativeBinomialParams params = negative_binomial_params(c.p, 1.0 - c.p);
    LaneDraws draws(seed++, static_cast<double>(c.r), {0.0, 1.0, 3.0, 8.0, 5000.0},
                    [&](LaneRng& rng, const Lanes& r, Lanes& out) {
                      store(lane_negative_binomial(rng, load(r), params), out);
                      for (int l = 0; l < kSamplerLanes; ++l) {
                        ASSERT_GE(out[l], 0.0);
                        ASSERT_EQ(out[l], std::floor(out[l]));
                        if (r[l] == 0.0) {
                          ASSERT_EQ(out[l], 0.0);
                        }
                      }
                    });
    const double mean = static_cast<double>(c.r) * (1 - c.p) / c.p;
    const double sd = std::sqrt(mean / c.p);
    const auto lo = static_cast<std::int64_t>(std::max(0.0, mean - 6 * sd));
    const auto hi = static_cast<std::int64_t>(mean + 8 * sd);
    expect_fits(
        c.name, [&] { return draws.next(); },
        [&](std::int64_t k) { return negative_binomial_pmf(c.r, c.p, k); }, lo, hi);
  }
}

}  // namespace
