#include "sampling/discrete_samplers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/pmf_fit.h"

namespace {

constexpr int kDraws = 200000;

// Running sums for the sample mean and variance and the standard errors of
// both, the latter from the sample's fourth central moment.
class SampleMoments {
 public:
  void add(double x) { values_.push_back(x); }
  double mean() const {
    double s = 0.0;
    for (double x : values_) s += x;
    return s / static_cast<double>(values_.size());
  }
  double central(int power) const {
    const double m = mean();
    double s = 0.0;
    for (double x : values_) s += std::pow(x - m, power);
    return s / static_cast<double>(values_.size());
  }
  double variance() const {
    const double n = static_cast<double>(values_.size());
    return central(2) * n / (n - 1.0);
  }
  double mean_error() const { return std::sqrt(variance() / static_cast<double>(values_.size())); }
  double variance_error() const {
    const double m2 = central(2);
    return std::sqrt((central(4) - m2 * m2) / static_cast<double>(values_.size()));
  }

 private:
  std::vector<double> values_;
};

// Checks the sample against the theoretical mean and variance within five
// standard errors; a distribution with no spread must be hit exactly. Each
// check has alpha = 5.7e-7, and fails 99% of the time for a mean off by 7.3
// standard errors (0.016 sd at 200,000 draws) or, for a near-normal law, a
// variance off by 7.3 of its own (2.3%).
void expect_moments(const std::string& name, const std::function<double()>& draw, double mean,
                    double variance) {
  SampleMoments moments;
  for (int i = 0; i < kDraws; ++i) moments.add(draw());
  if (variance == 0.0) {
    EXPECT_EQ(moments.mean(), mean) << name;
    EXPECT_EQ(moments.variance(), 0.0) << name;
    return;
  }
  EXPECT_NEAR(moments.mean(), mean, 5 * std::sqrt(variance / kDraws)) << name;
  EXPECT_NEAR(moments.variance(), variance, 5 * moments.variance_error()) << name;
}

// At Binomial(1000, 0.3) a chance p off by 0.00024 moves the mean by 7.3 SE.
TEST(Binomial, MeanAndVarianceMatchTheoryOnEveryBranch) {
  struct Case {
    const char* name;
    std::int64_t n;
    double success, failure;
  };
  const Case cases[] = {
      {"n = 0", 0, 0.3, 0.7},
      {"p = 0", 1000, 0.0, 1.0},
      {"p = 1", 1000, 1.0, 0.0},
      {"n = 1", 1, 0.3, 0.7},
      {"inversion, small n", 20, 0.2, 0.8},
      {"inversion just below n p = 10", 100, 0.099, 0.901},
      {"inversion, huge n", 1000000000, 3e-9, 1 - 3e-9},
      {"rejection at n p = 10", 20, 0.5, 0.5},
      {"rejection, moderate n", 1000, 0.3, 0.7},
      {"rejection, huge n", 1000000000, 0.4, 0.6},
      {"p > 1/2 by symmetry, inversion", 50, 0.9, 0.1},
      {"p > 1/2 by symmetry, rejection", 1000000, 0.75, 0.25},
      {"p within 1e-7 of 1", 100000000, 1 - 1e-7, 1e-7},
  };
  Rng rng(101);
  for (const Case& c : cases) {
    const BinomialParams params = binomial_params(c.success, c.failure);
    const double n = static_cast<double>(c.n);
    expect_moments(
        c.name, [&] { return static_cast<double>(binomial(rng, c.n, params)); }, n * c.success,
        n * c.success * c.failure);
  }
}

// The squeeze's range against log f(k) / f(m) as the full test computes it
// (log_factorial_difference, itself checked below against sums of logs), on
// both sides of the mode wherever the range applies, over sizes from the
// smallest it applies to up to 10^12 and chances from 10^-9 to 1/2.
TEST(Binomial, SqueezeRangeHoldsTheExactRatio) {
  int checked = 0;
  for (const std::int64_t n : {180LL, 1000LL, 54321LL, 10000000LL, 1000000000000LL}) {
    for (const double p : {1e-9, 1e-4, 0.01, 0.2, 0.37, 0.5}) {
      const auto nd = static_cast<double>(n);
      const double npq = nd * p * (1 - p);
      const auto m = static_cast<std::int64_t>((nd + 1.0) * p);
      const double log_odds = std::log(p) - std::log1p(-p);
      // Every distance near the mode and near the range's far end, about 400
      // spread between them.
      const auto end = static_cast<std::int64_t>(npq / 2.0) + 2;
      const std::int64_t step = std::max<std::int64_t>(1, end / 400);
      for (std::int64_t km = 1; km <= end; km += km < 40 || km > end - 40 ? 1 : step) {
        if (!binomial_squeeze_applies(static_cast<double>(km), npq)) continue;
        const LogRange range = binomial_log_ratio_range(static_cast<double>(km), npq);
        for (const std::int64_t k : {m - km, m + km}) {
          if (k < 0 || k > n) continue;
          const double exact = log_factorial_difference(m, k) +
                               log_factorial_difference(n - m, n - k) +
                               static_cast<double>(k - m) * log_odds;
          ASSERT_LE(range.low, exact) << "n " << n << ", p " << p << ", k " << k;
          ASSERT_GE(range.high, exact) << "n " << n << ", p " << p << ", k " << k;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 5000);
}

// The cheap range holds the logarithm, and is narrow enough to decide most
// comparisons: at the ends of the doubles, at powers of two, at the reduced
// mantissa's edges sqrt(1/2) and sqrt(2), where the series leaves out the
// most, and at random values in between; a vector's lanes are the double's.
TEST(LogRange, HoldsTheLogarithmWithinAFixedWidth) {
  std::vector<double> xs = {std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            1.0,
                            2.0,
                            0.5,
                            std::nextafter(2.0, 0.0),
                            std::nextafter(1.0, 2.0),
                            1.0 / std::log(2.0),
                            std::sqrt(2.0),
                            std::nextafter(std::sqrt(2.0), 0.0),
                            std::sqrt(0.5),
                            std::nextafter(std::sqrt(0.5), 1.0),
                            0x1p-700 * std::sqrt(2.0),
                            3e-300,
                            0.07,
                            12345.678};
  Rng rng(103);
  for (int i = 0; i < 20000; ++i) {
    xs.push_back(std::ldexp(1.0 + uniform_open(rng), static_cast<int>(rng.below(2000)) - 1000));
  }
  for (const double x : xs) {
    const LogRange range = log_range(x);
    const auto exact = std::log(static_cast<long double>(x));
    ASSERT_LE(range.low, exact) << x;
    ASSERT_GE(range.high, exact) << x;
    ASSERT_LE(range.high - range.low, 2.6e-6) << x;
    const LogRangeOf<LaneVector> lanes = log_range(LaneVector{x, 1.0, x, 2.0});
    ASSERT_EQ(lanes.low[2], range.low) << x;
    ASSERT_EQ(lanes.high[2], range.high) << x;
  }
}

// The kept starts are inversion's own P(0), bit for bit, for exactly the
// counts that draw by inversion (up to the table's size), the rest of the
// table 0; for a probability of 0, tiny, middling and 1/2 (and, for the
// negative binomial, near 1).
template <class Params, class Start, class Inverts>
void expect_kept_starts_are(Start start, Inverts inverts, const Params& params, double p) {
  const InversionStarts<Params> starts(params);
  const auto kept = static_cast<int>(starts.kept());
  ASSERT_LE(kept, InversionStarts<Params>::kKept) << p;
  if (kept < InversionStarts<Params>::kKept) {
    EXPECT_FALSE(inverts(kept)) << p;
  }
  for (int n = 0; n < InversionStarts<Params>::kKept; ++n) {
    const auto nd = static_cast<double>(n);
    if (n < kept) {
      ASSERT_TRUE(inverts(n)) << p << " " << n;
      ASSERT_EQ(starts.table()[n], start(nd, params)) << p << " " << n;
    } else {
      ASSERT_EQ(starts.table()[n], 0.0) << p << " " << n;
    }
  }
}

TEST(Binomial, KeptInversionStartsAreTheStartsThemselves) {
  for (const double p : {0.0, 1e-9, 0.013, 0.3, 0.5}) {
    const BinomialParams bp = binomial_params(p, 1.0 - p);
    const auto inverts = [&](int n) {
      return bp.p > 0.0 && !binomial_by_btrs(static_cast<double>(n), bp);
    };
    expect_kept_starts_are(binomial_inversion_start, inverts, bp, p);
  }
  for (const double p : {1e-9, 0.013, 0.3, 0.5, 0.999}) {
    const NegativeBinomialParams nb = negative_binomial_params(p, 1.0 - p);
    const auto inverts = [&](int r) { return static_cast<double>(r) * nb.odds < kSmallMean; };
    expect_kept_starts_are(negative_binomial_inversion_start, inverts, nb, p);
  }
}

TEST(Binomial, StaysWithinZeroToN) {
  Rng rng(102);
  for (const std::int64_t n : {2, 15, 40, 1000}) {
    for (const double p : {0.01, 0.3, 0.5, 0.97}) {
      for (int i = 0; i < 20000; ++i) {
        const std::int64_t k = binomial(rng, n, p);
        ASSERT_GE(k, 0) << n << " " << p;
        ASSERT_LE(k, n) << n << " " << p;
      }
    }
  }
}

TEST(Binomial, FollowsThePmfOnEveryBranch) {
  struct Case {
    const char* name;
    std::int64_t n;
    double p;
  };
  // Beside each, the error in p that fails the fit 99% of the time.
  const Case cases[] = {
      {"inversion", 30, 0.2},                 // 0.0012
      {"rejection", 100, 0.3},                // 0.00086
      {"rejection by symmetry", 100, 0.8},    // 0.00073
      {"rejection, large n", 10000000, 0.3},  // 7.8e-6: 0.054 sd, the bins single values
      // Factorials on both sides of the table's end, and all past it.
      {"rejection around k = 256", 600, 0.45},                   // 0.00045
      {"rejection, every factorial past the table", 2000, 0.2},  // 0.00021
  };
  Rng rng(103);
  for (const Case& c : cases) {
    const double sd = std::sqrt(static_cast<double>(c.n) * c.p * (1 - c.p));
    const double mean = static_cast<double>(c.n) * c.p;
    const auto lo = static_cast<std::int64_t>(std::max(0.0, mean - 6 * sd));
    const auto hi = static_cast<std::int64_t>(std::min(static_cast<double>(c.n), mean + 6 * sd));
    expect_fits(
        c.name, [&] { return binomial(rng, c.n, c.p); },
        [&](std::int64_t k) { return binomial_pmf(c.n, c.p, k); }, lo, hi);
  }
}

TEST(NegativeBinomial, MeanAndVarianceMatchTheoryOnEveryBranch) {
  struct Case {
    const char* name;
    std::int64_t r;
    double success, failure;
  };
  const Case cases[] = {
      {"r = 0", 0, 0.3, 0.7},
      {"p = 1", 1000, 1.0, 0.0},
      {"geometric", 1, 0.3, 0.7},
      {"geometric with a tiny success chance", 1, 1e-6, 1 - 1e-6},
      {"inversion, small r", 3, 0.5, 0.5},
      {"inversion, large r and p near 1", 1000000, 1 - 1e-6, 1e-6},
      {"sum of geometrics", 3, 0.05, 0.95},
      {"gamma and Poisson", 1000, 0.5, 0.5},
      {"gamma and Poisson, huge r", 10000000, 0.3, 0.7},
      {"gamma and Poisson, tiny p", 10000, 1e-4, 1 - 1e-4},
  };
  Rng rng(201);
  for (const Case& c : cases) {
    const NegativeBinomialParams params = negative_binomial_params(c.success, c.failure);
    const double r = static_cast<double>(c.r);
    expect_moments(
        c.name, [&] { return static_cast<double>(negative_binomial(rng, c.r, params)); },
        r * c.failure / c.success, r * c.failure / (c.success * c.success));
  }
}

TEST(NegativeBinomial, FollowsThePmfOnEveryBranch) {
  struct Case {
    const char* name;
    std::int64_t r;
    double p;
  };
  // Beside each, the relative error in p that fails the fit 99% of the time.
  const Case cases[] = {
      {"geometric", 1, 0.2},                          // 1.7%
      {"inversion", 6, 0.6},                          // 0.45%
      {"sum of geometrics", 3, 0.1},                  // 1.3%
      {"gamma and Poisson", 20, 0.4},                 // 0.36%
      {"gamma and Poisson, large mean", 1000, 0.01},  // 0.19%
  };
  Rng rng(202);
  for (const Case& c : cases) {
    const double mean = static_cast<double>(c.r) * (1 - c.p) / c.p;
    const double sd = std::sqrt(mean / c.p);
    const auto lo = static_cast<std::int64_t>(std::max(0.0, mean - 6 * sd));
    const auto hi = static_cast<std::int64_t>(mean + 8 * sd);
    expect_fits(
        c.name, [&] { return negative_binomial(rng, c.r, c.p); },
        [&](std::int64_t k) { return negative_binomial_pmf(c.r, c.p, k); }, lo, hi);
  }
}

TEST(Poisson, MeanVarianceAndPmfMatchTheory) {
  Rng rng(301);
  for (const double mu : {0.0, 0.5, 9.9, 10.0, 1000.0, 1e9}) {
    expect_moments(
        "mean " + std::to_string(mu), [&] { return static_cast<double>(poisson(rng, mu)); }, mu,
        mu);
  }
  // The fits fail 99% of the time for a mean off by 0.8%, 0.35% and 0.005%.
  for (const double mu : {4.0, 30.0, 1e6}) {
    const double sd = std::sqrt(mu);
    expect_fits(
        "pmf at mean " + std::to_string(mu), [&] { return poisson(rng, mu); },
        [&](std::int64_t k) { return poisson_pmf(mu, k); },
        static_cast<std::int64_t>(std::max(0.0, mu - 6 * sd)),
        static_cast<std::int64_t>(mu + 7 * sd));
  }
}

// A mean off by 0.016 sd is 1.6% of shape 1 and 1.6e-6 of shape 1e8.
TEST(Gamma, MeanAndVarianceEqualTheShape) {
  Rng rng(401);
  for (const double shape : {1.0, 2.5, 40.0, 1e8}) {
    expect_moments(
        "shape " + std::to_string(shape), [&] { return gamma_variate(rng, shape); }, shape, shape);
  }
}

// Catches a mean off by 0.016 or a variance off by 2.3%.
TEST(StandardNormal, HasZeroMeanAndUnitVariance) {
  Rng rng(501);
  expect_moments(
      "normal", [&] { return standard_normal(rng); }, 0.0, 1.0);
}

// The law at a fine grain: in bins of 0.01 the layers' wedges, where a
// draw is accepted or not by the curve, would show a wrong test; the tails,
// too thin for the bins, as counts beyond 3.65 (where the tail method takes
// over) and beyond 4.5, each within five of its binomial standard errors.
// The bins catch a scale off by 0.54%, the count beyond 3.65 a tail method
// drawing 23% too many or too few; the count beyond 4.5 (27 expected) only
// a tail drawn not at all (5.2 SE) or 2.4 times too often.
TEST(StandardNormal, FollowsTheNormalLawIntoItsTails) {
  Rng rng(502);
  const auto phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  constexpr int kFineDraws = 4000000;
  constexpr double kWidth = 0.01;
  const double bounds[] = {kZigguratR, 4.5};
  long beyond[2] = {};
  expect_fits(
      "normal in bins of 0.01",
      [&] {
        const double x = standard_normal(rng);
        for (int b = 0; b < 2; ++b) beyond[b] += std::abs(x) > bounds[b];
        return static_cast<std::int64_t>(std::floor(x / kWidth));
      },
      [&](std::int64_t k) {
        return phi(static_cast<double>(k + 1) * kWidth) - phi(static_cast<double>(k) * kWidth);
      },
      -400, 399, kFineDraws);
  for (int b = 0; b < 2; ++b) {
    const double p = 2.0 * phi(-bounds[b]);
    const double expected = p * kFineDraws;
    EXPECT_NEAR(static_cast<double>(beyond[b]), expected, 5 * std::sqrt(expected * (1 - p)))
        << "beyond " << bounds[b];
  }
}

TEST(LogFactorialDifference, MatchesDirectSumsOfLogarithms) {
  struct Case {
    std::int64_t a, b;
  };
  const Case cases[] = {{5, 3},
                        {300, 10},
                        {10, 300},
                        {1000, 999},
                        {100000, 99000},
                        {1000000007, 1000000000},
                        {4000000000000, 4000000000003}};
  for (const Case& c : cases) {
    // log(a! / b!) = +- the sum of log i between them; kept short enough to sum.
    long double direct = 0.0L;
    if (c.b < 300 || c.a < 300) {
      direct = std::lgamma(static_cast<long double>(c.a) + 1) -
               std::lgamma(static_cast<long double>(c.b) + 1);
    } else {
      const std::int64_t lo = std::min(c.a, c.b);
      const std::int64_t hi = std::max(c.a, c.b);
      for (std::int64_t i = lo + 1; i <= hi; ++i) direct += std::log(static_cast<long double>(i));
      if (c.a < c.b) direct = -direct;
    }
    const double tolerance = 1e-12 * std::max(1.0L, std::abs(direct));
    EXPECT_NEAR(log_factorial_difference(c.a, c.b), static_cast<double>(direct), tolerance)
        << c.a << "! / " << c.b << "!";
  }
}

}  // namespace
