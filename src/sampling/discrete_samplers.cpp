#include "sampling/discrete_samplers.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "sampling/discrete_samplers_impl.h"

namespace {

// From this many steps the squeeze of binomial_convex_squeeze is tried first.
constexpr std::int64_t kSqueezedProductSteps = 6;

constexpr double kPi = 3.14159265358979323846;

double log_factorial(std::int64_t k) {
  if (k < kFactorialTable) return log_factorial_table()[k];
  const auto x = static_cast<double>(k);
  return (x + 0.5) * std::log(x) - x + kHalfLog2Pi + stirling_tail(x);
}

// log P(X = k) for X ~ Poisson(mu), written so that the huge terms
// k log mu and log k! cancel analytically rather than in rounding. log_mu is
// read only for k below the factorial table.
double log_poisson_pmf(std::int64_t k, double mu, double log_mu) {
  const auto x = static_cast<double>(k);
  if (k < kFactorialTable) return poisson_log_pmf_by_table(x, mu, log_mu, log_factorial_table()[k]);
  return poisson_log_pmf_by_stirling(x, mu, std::log1p((mu - x) / x), std::log(x));
}

}  // namespace

const std::array<double, kFactorialTable>& log_factorial_table() {
  static const std::array<double, kFactorialTable> table = [] {
    std::array<double, kFactorialTable> t{};
    long double sum = 0.0L;
    for (int k = 1; k < kFactorialTable; ++k) {
      sum += std::log(static_cast<long double>(k));
      t[k] = static_cast<double>(sum);
    }
    return t;
  }();
  return table;
}

bool binomial_btrs_full_test(std::int64_t n, const BinomialParams& bp, const BtrsHat& hat, double u,
                             double v, double x, ConvexSqueeze squeeze) {
  if (!btrs_in_range(hat, x)) return false;
  const auto nd = static_cast<double>(n);
  const auto k = static_cast<std::int64_t>(x);
  const double npq = nd * bp.p * bp.q;
  const auto m = static_cast<std::int64_t>((nd + 1.0) * bp.p);  // the mode
  // Near the mode the ratio is a short product of the pmf's successive
  // ratios; farther out, where the bounds of the squeeze decide it, without
  // the factorials' logarithms, else with them.
  const double scaled_v = btrs_scaled_v(btrs_alpha(nd, bp, hat), hat, u, v);
  const auto convex_squeeze = [&] {
    return squeeze == ConvexSqueeze::kTry ? binomial_convex_squeeze(n, bp, m, k, scaled_v) : 0;
  };
  const std::int64_t distance = k > m ? k - m : m - k;
  if (distance <= kBinomialProductSteps) {
    // The longer products cost more than the squeeze's bounds.
    if (distance >= kSqueezedProductSteps) {
      if (const int decided = convex_squeeze()) return decided > 0;
    }
    return binomial_product_test(n, bp, hat, m, k, scaled_v);
  }
  const auto km = static_cast<double>(distance);
  const bool squeezed = binomial_squeeze_applies(km, npq);
  LogRange range{};
  if (squeezed) {
    // Most draws fall clear of the squeeze's bounds by more than the
    // width of log_range, which then decides without a logarithm.
    range = binomial_log_ratio_range(km, npq);
    const LogRange near_v = log_range(scaled_v);
    if (near_v.high < range.low) return true;
    if (near_v.low > range.high) return false;
  } else if (const int decided = convex_squeeze()) {
    return decided > 0;
  }
  const double log_v = std::log(scaled_v);
  if (squeezed) {
    if (log_v < range.low) return true;
    if (log_v > range.high) return false;
    if (const int decided = convex_squeeze()) return decided > 0;
  }
  return binomial_log_factorial_test(n, bp, m, k, log_v);
}

bool binomial_product_test(std::int64_t n, const BinomialParams& bp, const BtrsHat& hat,
                           std::int64_t m, std::int64_t k, double scaled_v) {
  assert((k > m ? k - m : m - k) <= kBinomialProductSteps);
  // f(k) / f(m) is the product of the ratios ratio (n - j + 1) / j over j
  // between them (or its inverse): taken as two products, each term scaled
  // by 1 / c (c near the terms' size, so neither product leaves the range
  // of doubles), it needs one division, not one a step.
  const auto nd = static_cast<double>(n);
  const double scale = 1.0 / hat.c;
  double up = 1.0;    // the ratios' numerators
  double down = 1.0;  // their denominators
  const std::int64_t low = std::min(k, m);
  const std::int64_t high = std::max(k, m);
  for (std::int64_t j = low + 1; j <= high; ++j) {
    const auto jd = static_cast<double>(j);
    up *= bp.ratio * (nd - jd + 1.0) * scale;
    down *= jd * scale;
  }
  return k > m ? scaled_v * down <= up : scaled_v * up <= down;
}

bool binomial_log_factorial_test(std::int64_t n, const BinomialParams& bp, std::int64_t m,
                                 std::int64_t k, double log_v) {
  const double log_f = log_factorial_difference(m, k) + log_factorial_difference(n - m, n - k) +
                       static_cast<double>(k - m) * bp.log_ratio;
  return log_v <= log_f;
}

// With g(j) = log(ratio (n - j + 1) / j), log(f(k) / f(m)) is the sum of g
// over j = m + 1 .. k (for k > m; minus the sum over k + 1 .. m for k < m),
// d = |k - m| terms. g'' = 1 / j^2 - 1 / (n + 1 - j)^2 >= 0 for j <= (n + 1) / 2,
// so there the sum lies between d g(mid), mid the terms' mean j (Jensen),
// and d (g(first) + g(last)) / 2 (each term below the chord): f(k) / f(m)
// lies between two d-th powers, which take a few multiplications. Their
// rounding stays below 10 d 2^-53 and the full test's (the products' below
// (5 d + 1) 2^-53; the factorials' Stirling series and its sums and
// logarithms, for counts below 2^52 and d up to kConvexSqueezeSteps, below
// 1e-9), so beyond a margin of kConvexSqueezeMargin both sides decide as the
// exact ratio does, and so alike.
int binomial_convex_squeeze(std::int64_t n, const BinomialParams& bp, std::int64_t m,
                            std::int64_t k, double scaled_v) {
  assert(k >= 0 && k <= n && m >= 0 && m <= n && scaled_v > 0.0);
  const std::int64_t distance = k > m ? k - m : m - k;
  const std::int64_t first = std::min(k, m) + 1;
  const std::int64_t last = std::max(k, m);
  if (distance == 0 || distance > kConvexSqueezeSteps || n >= kConvexSqueezeCounts ||
      2 * last > n + 1) {
    return 0;
  }
  const SqueezeBoundsOf<double> bounds = binomial_convex_bounds<OneLane>(
      static_cast<double>(n), bp, static_cast<double>(first), static_cast<double>(last), k > m,
      static_cast<std::uint64_t>(distance));
  if (binomial_convex_rejects(bounds, scaled_v)) return -1;
  if (binomial_convex_accepts(bounds, scaled_v)) return 1;
  return 0;
}

bool poisson_ptrs_full_test(const PtrsHat& hat, double u, double v, double x) {
  if (!ptrs_in_range(x)) return false;
  const double us = 0.5 - std::abs(u - 0.5);
  const auto k = static_cast<std::int64_t>(x);
  if (us < 0.013 && v > us) return false;
  // log(mean) only where the pmf is taken from the factorial table.
  const double log_mu = k < kFactorialTable ? std::log(hat.mean) : 0.0;
  const double scaled_v = ptrs_scaled_v(hat, us, v);
  const double log_f = log_poisson_pmf(k, hat.mean, log_mu);
  const LogRange near_v = log_range(scaled_v);
  if (near_v.high <= log_f) return true;
  if (near_v.low > log_f) return false;
  return std::log(scaled_v) <= log_f;
}

// The ziggurat of Marsaglia and Tsang (2000) over exp(-x^2 / 2): 256 layers
// of equal area v stacked from the x axis. Layer i >= 1 is the rectangle
// [0, x_i] x [f(x_i), f(x_i+1)]; the base layer is [0, r] x [0, f(r)] with
// the tail beyond r, its width x_0 = v / f(r) making its area v too.
const Ziggurat& ziggurat() {
  static const Ziggurat table = [] {
    Ziggurat z;
    const double r = kZigguratR;
    const double fr = std::exp(-0.5 * r * r);
    const double v = r * fr + std::sqrt(0.5 * kPi) * std::erfc(r / std::sqrt(2.0));
    z.x[0] = v / fr;
    z.x[1] = r;
    z.f[1] = fr;
    for (std::size_t i = 1; i + 1 < kZigguratLayers; ++i) {
      z.f[i + 1] = z.f[i] + v / z.x[i];
      z.x[i + 1] = std::sqrt(-2.0 * std::log(z.f[i + 1]));
    }
    // With r as above the last layer closes at the top: f_255 + v / x_255
    // is 1 to within 3e-15.
    z.x[kZigguratLayers] = 0.0;
    z.f[kZigguratLayers] = 1.0;
    return z;
  }();
  return table;
}

double log_factorial_difference(std::int64_t a, std::int64_t b) {
  if (a == b) return 0.0;
  if (a < kFactorialTable || b < kFactorialTable) return log_factorial(a) - log_factorial(b);
  // (a + 1/2) log a - (b + 1/2) log b - (a - b), regrouped around log(a / b).
  const auto x = static_cast<double>(a);
  const auto y = static_cast<double>(b);
  const double d = x - y;
  return (x + 0.5) * std::log1p(d / y) + d * (std::log(y) - 1.0) + stirling_tail(x) -
         stirling_tail(y);
}

LogRange binomial_log_ratio_range(double km, double npq) {
  assert(binomial_squeeze_applies(km, npq));
  const double rho = km / npq * ((km * (km / 3.0 + 0.625) + 1.0 / 6.0) / npq + 0.5);
  const double t = -km * km / (2.0 * npq);
  return {t - rho, t + rho};
}

BinomialParams binomial_params(double success, double failure) {
  const double total = success + failure;
  const double ps = success / total;
  const double pf = failure / total;
  BinomialParams bp;
  bp.flip = pf < ps;
  bp.p = bp.flip ? pf : ps;
  bp.q = bp.flip ? ps : pf;
  bp.ratio = bp.p / bp.q;
  bp.log_ratio = bp.p > 0.0 ? std::log(bp.p) - std::log(bp.q) : 0.0;
  bp.log_q = std::log1p(-bp.p);
  return bp;
}

NegativeBinomialParams negative_binomial_params(double success, double failure) {
  const double total = success + failure;
  NegativeBinomialParams nb;
  nb.p = success / total;
  nb.q = failure / total;
  nb.odds = nb.q / nb.p;
  // Each logarithm from whichever side is not close to 1.
  nb.log_p = nb.p > 0.5 ? std::log1p(-nb.q) : std::log(nb.p);
  nb.log_q = nb.q == 0.0  ? -std::numeric_limits<double>::infinity()
             : nb.q > 0.5 ? std::log1p(-nb.p)
                          : std::log(nb.q);
  return nb;
}

// The program's samplers, on its generator.
template std::int64_t binomial(Rng&, std::int64_t, const BinomialParams&,
                               const BinomialInversionStarts*);
template std::int64_t binomial(Rng&, std::int64_t, double);
template std::int64_t negative_binomial(Rng&, std::int64_t, const NegativeBinomialParams&,
                                        const NegativeBinomialInversionStarts*);
template std::int64_t negative_binomial(Rng&, std::int64_t, double);
template std::int64_t poisson(Rng&, double);
template double gamma_variate(Rng&, double);
template double gamma_finish(Rng&, double, double, double);
template double standard_normal(Rng&);
template double standard_normal_finish(Rng&, std::size_t, bool, double);
