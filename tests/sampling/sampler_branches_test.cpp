// Every branch of the samplers driven by chosen words: which words a branch
// takes, and the draw it makes of them, against the distributions' own
// formulas where one gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sampling/discrete_samplers.h"
#include "sampling/discrete_samplers_impl.h"
#include "support/pmf_fit.h"
#include "support/scripted_bits.h"

namespace {

// Outside any cell of a uniform: far from where a cdf is rounded, close
// enough that the next value is not reached.
constexpr double kBeside = 1e-9;
// The largest uniform, 1 - 2^-54: a sequential search whose sums rounded
// below it runs off the end and starts over.
constexpr std::uint64_t kTopWord = ~std::uint64_t{0};

struct WordCase {
  const char* name;
  std::vector<std::uint64_t> words;
  std::int64_t draw;
};

void expect_draws(const std::string& sampler, const WordCase& c, std::int64_t got,
                  const ScriptedBits& bits) {
  EXPECT_EQ(got, c.draw) << sampler << ": " << c.name;
  EXPECT_EQ(bits.taken(), c.words.size()) << sampler << ": " << c.name;
}

double binomial_cdf(std::int64_t n, double p, std::int64_t k) {
  double sum = 0.0;
  for (std::int64_t j = 0; j <= k; ++j) sum += binomial_pmf(n, p, j);
  return sum;
}

// The first draw for which the sampler needs no words, one uniform, a
// search over the pmf (ending where the cdf reaches the uniform, and
// starting over when rounding runs it past n), and each step of BTRS: the
// quick acceptance, the full test's acceptance and rejection, a proposal
// outside 0..n, and the flip of a p above 1/2.
TEST(SamplerBranches, Binomial) {
  const double inversion_cut = binomial_cdf(20, 0.2, 3);
  const BinomialParams btrs = binomial_params(0.3, 0.7);
  const BtrsHat hat = btrs_hat(1000.0, btrs);
  // us = 0.05: short of the quick acceptance's 0.07.
  const auto far_draw =
      static_cast<std::int64_t>(btrs_proposal(hat, uniform_of(uniform_word(0.95))));
  ASSERT_GT(far_draw, 320) << "a proposal well away from the mode, where v near 1 is rejected";
  struct Case {
    WordCase words;
    std::int64_t n;
    double p;
  };
  const Case cases[] = {
      {{"n = 0", {}, 0}, 0, 0.3},
      {{"p = 0", {}, 0}, 1000, 0.0},
      {{"p = 1", {}, 1000}, 1000, 1.0},
      {{"n = 1, u below p", {uniform_word(0.3 - kBeside)}, 1}, 1, 0.3},
      {{"n = 1, u above p", {uniform_word(0.3 + kBeside)}, 0}, 1, 0.3},
      {{"inversion, u at P(0)", {uniform_word(std::pow(0.8, 20) - kBeside)}, 0}, 20, 0.2},
      {{"inversion, u past P(0)", {uniform_word(std::pow(0.8, 20) + kBeside)}, 1}, 20, 0.2},
      {{"inversion, u at F(3)", {uniform_word(inversion_cut - kBeside)}, 3}, 20, 0.2},
      {{"inversion, u past F(3)", {uniform_word(inversion_cut + kBeside)}, 4}, 20, 0.2},
      {{"inversion by symmetry", {uniform_word(inversion_cut + kBeside)}, 16}, 20, 0.8},
      {{"inversion run past n starts over", {kTopWord, uniform_word(0.5)}, 0}, 2, 0.1},
      {{"BTRS quick acceptance at the centre", {uniform_word(0.5), uniform_word(0.01)}, 300},
       1000,
       0.3},
      {{"BTRS full test accepts a small v", {uniform_word(0.95), uniform_word(1e-6)}, far_draw},
       1000,
       0.3},
      {{"BTRS full test rejects v near 1, then accepts",
        {uniform_word(0.95), kTopWord, uniform_word(0.5), uniform_word(0.01)},
        300},
       1000,
       0.3},
      {{"BTRS proposal below 0 rejected untested",
        {0, uniform_word(1e-6), uniform_word(0.5), uniform_word(0.01)},
        300},
       1000,
       0.3},
      {{"BTRS by symmetry", {uniform_word(0.5), uniform_word(0.01)}, 700}, 1000, 0.7},
  };
  for (const Case& c : cases) {
    ScriptedBits bits(c.words.words);
    expect_draws("binomial", c.words, binomial(bits, c.n, binomial_params(c.p, 1.0 - c.p)), bits);
  }
}

double poisson_cdf(double mu, std::int64_t k) {
  double sum = 0.0;
  for (std::int64_t j = 0; j <= k; ++j) sum += poisson_pmf(mu, j);
  return sum;
}

// Inversion (with the start over of a search whose mass rounding has eaten),
// and PTRS's quick acceptance, full test and its early rejection of a v
// above a small us.
TEST(SamplerBranches, Poisson) {
  const PtrsHat hat = ptrs_hat(100.0);
  const auto far_draw =
      static_cast<std::int64_t>(ptrs_proposal(hat, uniform_of(uniform_word(0.95))));
  struct Case {
    WordCase words;
    double mean;
  };
  const Case cases[] = {
      {{"mean 0", {}, 0}, 0.0},
      {{"inversion, u at P(0)", {uniform_word(std::exp(-4.0) - kBeside)}, 0}, 4.0},
      {{"inversion, u at F(5)", {uniform_word(poisson_cdf(4.0, 5) - kBeside)}, 5}, 4.0},
      {{"inversion, u past F(5)", {uniform_word(poisson_cdf(4.0, 5) + kBeside)}, 6}, 4.0},
      {{"inversion whose mass ran out starts over", {kTopWord, uniform_word(0.5)}, 0}, 0.5},
      {{"PTRS quick acceptance at the centre", {uniform_word(0.5), uniform_word(0.01)}, 100},
       100.0},
      {{"PTRS full test accepts a small v", {uniform_word(0.95), uniform_word(1e-6)}, far_draw},
       100.0},
      {{"PTRS rejects a v above a us under 0.013",
        {uniform_word(0.99), uniform_word(0.0101), uniform_word(0.5), uniform_word(0.01)},
        100},
       100.0},
  };
  for (const Case& c : cases) {
    ScriptedBits bits(c.words.words);
    expect_draws("poisson", c.words, poisson(bits, c.mean), bits);
  }
}

double negative_binomial_cdf(std::int64_t r, double p, std::int64_t k) {
  double sum = 0.0;
  for (std::int64_t j = 0; j <= k; ++j) sum += negative_binomial_pmf(r, p, j);
  return sum;
}

// The geometric draw is the inverse of its survival function q^k; the other
// branches are inversion, a sum of geometric draws, and a gamma draw whose
// words come first and then the Poisson's.
TEST(SamplerBranches, NegativeBinomial) {
  const double q3 = std::pow(0.8, 3);
  // Gamma(1000) from a normal near 0 (inside layer 200) and u = 1/2,
  // then PTRS's centre: floor(mean + 0.43), the mean the gamma draw.
  const std::uint64_t near_zero = normal_word(200, false, 0.01);
  const double d = 1000.0 - 1.0 / 3.0;
  const double t = normal_position(near_zero) / std::sqrt(9.0 * d);
  const auto mixture_draw = static_cast<std::int64_t>(d * std::pow(1.0 + t, 3) + 0.43);
  struct Case {
    WordCase words;
    std::int64_t r;
    double p;
  };
  const Case cases[] = {
      {{"r = 0", {}, 0}, 0, 0.3},
      {{"p = 1", {}, 0}, 1000, 1.0},
      {{"geometric, u just below q^3", {uniform_word(q3 - kBeside)}, 3}, 1, 0.2},
      {{"geometric, u just above q^3", {uniform_word(q3 + kBeside)}, 2}, 1, 0.2},
      {{"inversion, u at F(2)", {uniform_word(negative_binomial_cdf(3, 0.5, 2) - kBeside)}, 2},
       3,
       0.5},
      {{"inversion, u past F(2)", {uniform_word(negative_binomial_cdf(3, 0.5, 2) + kBeside)}, 3},
       3,
       0.5},
      {{"inversion whose mass ran out starts over", {kTopWord, uniform_word(0.5)}, 0}, 2, 0.8},
      {{"sum of geometrics",
        {uniform_word(q3 - kBeside), uniform_word(0.9), uniform_word(1.0 - kBeside)},
        3 + 0 + 0},
       3,
       0.2},
      {{"gamma, then Poisson",
        {near_zero, uniform_word(0.5), uniform_word(0.5), uniform_word(0.01)},
        mixture_draw},
       1000,
       0.5},
  };
  for (const Case& c : cases) {
    ScriptedBits bits(c.words.words);
    expect_draws("negative binomial", c.words,
                 negative_binomial(bits, c.r, negative_binomial_params(c.p, 1.0 - c.p)), bits);
  }
}

// Marsaglia and Tsang's gamma: from a normal x and a uniform u, d (1 + c
// x)^3 when u passes the quick acceptance or log u < x^2 / 2 + d (1 - v +
// log v), v = (1 + c x)^3; a normal with c x <= -1 is drawn again before any
// uniform.
TEST(SamplerBranches, Gamma) {
  struct Case {
    const char* name;
    double shape;
    std::vector<std::uint64_t> words;
    std::size_t accepted_normal;  // the index of the accepted proposal's normal word
  };
  // A normal of 2 and of -3 inside the rectangles of the layers that hold
  // them, and one near 0.
  const auto word_at = [](double x) {
    const Ziggurat& z = ziggurat();
    std::size_t layer = kZigguratLayers - 1;
    while (z.x[layer + 1] <= std::abs(x)) --layer;
    return normal_word(layer, x < 0, std::abs(x) / z.x[layer]);
  };
  const std::uint64_t two = word_at(2.0);
  const std::uint64_t minus_three = word_at(-3.0);
  const std::uint64_t near_zero = normal_word(200, false, 0.01);
  ASSERT_NEAR(normal_position(two), 2.0, 1e-12);
  ASSERT_NEAR(-normal_position(minus_three), -3.0, 1e-12);
  // At shape 5 and x = 2 the quick acceptance ends at u = 1 - 0.0331 x^4 =
  // 0.47 and the full test at exp(x^2 / 2 + d (1 - v + log v)) = 0.97.
  const Case cases[] = {
      {"quick acceptance", 5.0, {near_zero, uniform_word(0.5)}, 0},
      {"full test accepts", 5.0, {two, uniform_word(0.6)}, 0},
      {"full test rejects, then quick acceptance",
       5.0,
       {two, uniform_word(0.99), near_zero, uniform_word(0.5)},
       2},
      {"c x <= -1 drawn again", 1.0, {minus_three, near_zero, uniform_word(0.5)}, 1},
  };
  for (const Case& c : cases) {
    ScriptedBits bits(c.words);
    const double got = gamma_variate(bits, c.shape);
    const double d = c.shape - 1.0 / 3.0;
    const double x = normal_position(c.words[c.accepted_normal]);
    const double expected = d * std::pow(1.0 + x / std::sqrt(9.0 * d), 3);
    EXPECT_NEAR(got, expected, 1e-12 * expected) << c.name;
    EXPECT_EQ(bits.taken(), c.words.size()) << c.name;
    // The full test's bound, from its definition rather than its expansion.
    if (c.words[0] == two) {
      const double v = std::pow(1.0 + 2.0 / std::sqrt(9.0 * d), 3);
      const double bound = std::exp(2.0 + d * (1.0 - v + std::log(v)));
      EXPECT_GT(bound, 0.6) << c.name;
      EXPECT_LT(bound, 0.99) << c.name;
      EXPECT_GT(0.6, 1.0 - 0.0331 * 16.0) << c.name;
    }
  }
}

// The ziggurat: a position inside its layer's rectangle is the draw; one in
// the wedge is kept when a height within the layer falls under the curve;
// the base layer's position past r starts the tail, r + a from two
// uniforms with a = -log(u1) / r kept when -2 log(u2) >= a^2.
TEST(SamplerBranches, StandardNormal) {
  const Ziggurat& z = ziggurat();
  constexpr std::size_t kLayer = 100;
  // The middle of layer 100's wedge, past its rectangle.
  const double wedge = (z.x[kLayer + 1] / z.x[kLayer] + 1.0) / 2.0;
  const std::uint64_t in_wedge = normal_word(kLayer, true, wedge);
  const double wedge_x = normal_position(in_wedge);
  ASSERT_GT(wedge_x, z.x[kLayer + 1]);
  const double r = kZigguratR;
  const std::uint64_t past_r = normal_word(0, false, (r / z.x[0] + 1.0) / 2.0);
  const double a = -std::log(uniform_of(uniform_word(0.5))) / r;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> words;
    double draw;
  };
  const std::uint64_t inside = normal_word(kLayer, false, 0.5);
  const Case cases[] = {
      {"inside a rectangle", {inside}, normal_position(inside)},
      {"inside, negative", {inside | 1u << 8}, -normal_position(inside)},
      {"inside the base layer's rectangle",
       {normal_word(0, true, 0.5)},
       -normal_position(normal_word(0, true, 0.5))},
      {"wedge, height at its foot kept", {in_wedge, uniform_word(1e-9)}, -wedge_x},
      {"wedge, height at its top drawn again",
       {in_wedge, uniform_word(1.0 - 1e-9), inside},
       normal_position(inside)},
      {"tail", {past_r, uniform_word(0.5), uniform_word(0.1)}, r + a},
      {"tail, a second pair",
       {past_r, uniform_word(0.5), uniform_word(0.99), uniform_word(0.5), uniform_word(0.1)},
       r + a},
  };
  for (const Case& c : cases) {
    ScriptedBits bits(c.words);
    EXPECT_DOUBLE_EQ(standard_normal(bits), c.draw) << c.name;
    EXPECT_EQ(bits.taken(), c.words.size()) << c.name;
  }
  // The tail's second pair: -2 log(0.99) = 0.02 is short of a^2 = 0.036.
  EXPECT_LT(-2.0 * std::log(0.99), a * a);
  EXPECT_GT(-2.0 * std::log(0.1), a * a);
}

// The full tests decide as the methods define them (Hormann 1993): BTRS
// takes floor(x) = k when v <= f(k) / f(m) (a / us^2 + b) / alpha, alpha =
// (2.83 + 5.1 / b) sqrt(n p q), m the mode; PTRS when v <= f(k) (a / us^2 +
// b) / alpha, 1 / alpha = 1.1239 + 1.1328 / (b - 3.4), and never for v > us
// below us = 0.013. Checked a hair to each side of the bound, with the pmf
// from lgamma, at proposals over the whole range of u.
TEST(SamplerBranches, FullTestsAcceptExactlyUnderTheHat) {
  constexpr double kHair = 1e-7;
  constexpr int kSteps = 4000;
  int checked = 0;
  struct BinomialCase {
    std::int64_t n;
    double p;
  };
  for (const BinomialCase c : {BinomialCase{20, 0.5}, BinomialCase{1000, 0.3},
                               BinomialCase{600, 0.45}, BinomialCase{200000, 0.01}}) {
    const BinomialParams bp = binomial_params(c.p, 1.0 - c.p);
    const auto nd = static_cast<double>(c.n);
    const BtrsHat hat = btrs_hat(nd, bp);
    const auto m = static_cast<std::int64_t>((nd + 1.0) * c.p);
    const double alpha = (2.83 + 5.1 / hat.b) * std::sqrt(nd * c.p * (1.0 - c.p));
    for (int i = 1; i < kSteps; ++i) {
      const double u = static_cast<double>(i) / kSteps;
      const double x = btrs_proposal(hat, u);
      if (x < 0.0 || x >= nd + 1.0) continue;
      const auto k = static_cast<std::int64_t>(x);
      const double us = 0.5 - std::abs(u - 0.5);
      const double log_ratio =
          std::log(binomial_pmf(c.n, c.p, k)) - std::log(binomial_pmf(c.n, c.p, m));
      const double bound = std::exp(log_ratio) * (hat.a / (us * us) + hat.b) / alpha;
      for (const double side : {-1.0, 1.0}) {
        const double v = bound * (1.0 + side * kHair);
        if (v >= 1.0 || v < 0x1p-54) continue;  // no uniform_open draw
        ASSERT_EQ(binomial_btrs_full_test(c.n, bp, hat, u, v, x), side < 0)
            << "n " << c.n << ", p " << c.p << ", u " << u << ", k " << k;
        ++checked;
      }
    }
  }
  for (const double mean : {10.0, 75.5, 1000.0, 40000.0}) {
    const PtrsHat hat = ptrs_hat(mean);
    const double inv_alpha = 1.1239 + 1.1328 / (hat.b - 3.4);
    for (int i = 1; i < kSteps; ++i) {
      const double u = static_cast<double>(i) / kSteps;
      const double x = ptrs_proposal(hat, u);
      if (x < 0.0) continue;
      const auto k = static_cast<std::int64_t>(x);
      const double us = 0.5 - std::abs(u - 0.5);
      const double bound = poisson_pmf(mean, k) * (hat.a / (us * us) + hat.b) / inv_alpha;
      for (const double side : {-1.0, 1.0}) {
        const double v = bound * (1.0 + side * kHair);
        if (v >= 1.0 || v < 0x1p-54) continue;  // no uniform_open draw
        const bool accepted = side < 0 && !(us < 0.013 && v > us);
        ASSERT_EQ(poisson_ptrs_full_test(hat, u, v, x), accepted)
            << "mean " << mean << ", u " << u << ", k " << k;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20000);
}

// The BTRS full test's squeeze from convexity decides only as the products
// and the factorials do, over counts from BTRS's smallest to 2^40, p from 1/2 to 1e-9, |k - m|
// from 1 past the squeeze's reach, and scaled_v from a hair to far on each
// side of f(k) / f(m); never within half its margin of the boundary; and it
// decides most of those clear of the boundary.
TEST(SamplerBranches, ConvexSqueezeDecidesAsTheFullTest) {
  const std::vector<std::int64_t> counts = {
      20,   21,    37,     64,      100,     333,       1000,
      4097, 10000, 123457, 1000000, 9999991, 100000007, std::int64_t{1} << 40};
  const std::vector<double> probabilities = {0.5, 0.4999, 0.45, 0.3, 0.1, 0.01, 1e-3, 1e-5, 1e-9};
  const std::vector<std::int64_t> distances = {1,  2,  3,  7,   10,  13,  17,   20,   21,   22,
                                               30, 47, 64, 100, 257, 600, 1500, 4095, 4096, 4097};
  const std::vector<double> offsets = {1e-9, 4e-8, 1.5e-7, 1e-6, 1e-4, 1e-2,
                                       0.1,  0.5,  1.0,    3.0,  20.0};
  int checked = 0;
  int clear = 0;
  int clear_decided = 0;
  for (const std::int64_t n : counts) {
    for (const double p : probabilities) {
      const auto nd = static_cast<double>(n);
      if (nd * p < kSmallMean) continue;
      const BinomialParams bp = binomial_params(p, 1.0 - p);
      const auto m = static_cast<std::int64_t>((nd + 1.0) * bp.p);
      const BtrsHat hat = btrs_hat(nd, bp);
      for (const std::int64_t d : distances) {
        for (const std::int64_t k : {m - d, m + d}) {
          if (k < 0 || k > n) continue;
          // log(f(k) / f(m)) as the sum of the logarithms of the ratios
          // between them, in long double: exact enough at every count.
          const long double ratio = static_cast<long double>(bp.p) / static_cast<long double>(bp.q);
          long double log_ratio = 0.0L;
          for (std::int64_t j = std::min(k, m) + 1; j <= std::max(k, m); ++j) {
            log_ratio +=
                std::log(ratio * static_cast<long double>(n - j + 1) / static_cast<long double>(j));
          }
          if (k < m) log_ratio = -log_ratio;
          for (const double offset : offsets) {
            for (const double side : {-1.0, 1.0}) {
              const double scaled_v = static_cast<double>(std::exp(log_ratio + side * offset));
              if (!(scaled_v > 0x1p-900 && scaled_v < 2.0)) continue;
              const int decided = binomial_convex_squeeze(n, bp, m, k, scaled_v);
              const std::string where = "n " + std::to_string(n) + ", p " + std::to_string(p) +
                                        ", k " + std::to_string(k) + ", m " + std::to_string(m) +
                                        ", offset " + std::to_string(side * offset);
              if (offset < kConvexSqueezeMargin / 2) {
                ASSERT_EQ(decided, 0) << where;
              }
              if (offset >= 1.0 && d <= kConvexSqueezeSteps && 2 * std::max(k, m) <= n + 1) {
                ++clear;
                clear_decided += decided != 0;
              }
              if (decided == 0) continue;
              ASSERT_EQ(decided > 0, binomial_log_factorial_test(n, bp, m, k, std::log(scaled_v)))
                  << where;
              if (d <= kBinomialProductSteps) {
                ASSERT_EQ(decided > 0, binomial_product_test(n, bp, hat, m, k, scaled_v)) << where;
              }
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 10000);
  EXPECT_GT(clear_decided, clear * 9 / 10);
}

}  // namespace
