#include "sampling/discrete_samplers.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Below this many the log factorial comes from a table; above it Stirling's
// series with two correction terms is accurate to about 1e-16.
constexpr int kFactorialTable = 256;

// A sequential search whose remaining probability has fallen below this has
// been pushed past the end of the distribution by rounding; it starts over.
// Legitimately reaching it has probability far below 1e-290.
constexpr double kTinyMass = 1e-300;

// Within this many steps of the mode a binomial's f(k) / f(mode) is taken as
// a product of ratios, which costs less than the factorials' logarithms; it
// is also where the squeeze of binomial_squeeze_applies ends.
constexpr std::int64_t kBinomialProductSteps = 20;

constexpr double kPi = 3.14159265358979323846;
const double kHalfLog2Pi = 0.5 * std::log(2.0 * kPi);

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

// The remainder of Stirling's series: log x! - ((x + 1/2) log x - x + log sqrt(2 pi)).
double stirling_tail(double x) {
  const double r = 1.0 / x;
  const double r2 = r * r;
  return r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 / 1260.0));
}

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
  if (k < kFactorialTable) return -mu + x * log_mu - log_factorial_table()[k];
  return (x - mu) + x * std::log1p((mu - x) / x) - 0.5 * std::log(x) - kHalfLog2Pi -
         stirling_tail(x);
}

// Inversion by sequential search: P(0) = first, P(k) = P(k - 1) * ratio(k),
// for k up to last. A search that runs into mass below kTinyMass (where
// rounding has eaten the rest) starts over with a new uniform.
template <class Ratio>
std::int64_t sequential_search(Rng& rng, double first, std::int64_t last, Ratio ratio) {
  for (;;) {
    double u = uniform_open(rng);
    double f = first;
    std::int64_t k = 0;
    while (u > f && k <= last && f >= kTinyMass) {
      u -= f;
      ++k;
      f *= ratio(k);
    }
    if (u <= f && k <= last) return k;
  }
}

// Sequential search over the binomial probabilities from P(0) = q^n.
std::int64_t binomial_inversion(Rng& rng, std::int64_t n, const BinomialParams& bp) {
  const auto nd = static_cast<double>(n);
  return sequential_search(rng, std::exp(nd * bp.log_q), n, [&](std::int64_t k) {
    return bp.ratio * (nd - static_cast<double>(k) + 1) / static_cast<double>(k);
  });
}

}  // namespace

bool binomial_btrs_full_test(std::int64_t n, const BinomialParams& bp, const BtrsHat& hat, double u,
                             double v, double x) {
  if (!btrs_in_range(hat, x)) return false;
  const auto nd = static_cast<double>(n);
  const auto k = static_cast<std::int64_t>(x);
  const double us = 0.5 - std::abs(u - 0.5);
  const double npq = nd * bp.p * bp.q;
  const double spq = std::sqrt(npq);
  const auto m = static_cast<std::int64_t>((nd + 1.0) * bp.p);  // the mode
  // Near the mode the ratio is a short product of the pmf's successive
  // ratios; farther out, where the bounds of the squeeze decide it, without
  // the factorials' logarithms, else with them.
  const double alpha = (2.83 + 5.1 / hat.b) * spq;
  const double scaled_v = v * alpha / (hat.a / (us * us) + hat.b);
  const std::int64_t distance = k > m ? k - m : m - k;
  if (distance <= kBinomialProductSteps) {
    // f(k) / f(m) is the product of the ratios ratio (n - j + 1) / j over j
    // between them (or its inverse): taken as two products, each term scaled
    // by 1 / c (c near the terms' size, so neither product leaves the range
    // of doubles), it needs one division, not one a step.
    const double scale = 1.0 / hat.c;
    double up = 1.0;    // the ratios' numerators
    double down = 1.0;  // their denominators
    const std::int64_t low = std::min(k, m);
    for (std::int64_t j = low + 1; j <= low + distance; ++j) {
      const auto jd = static_cast<double>(j);
      up *= bp.ratio * (nd - jd + 1.0) * scale;
      down *= jd * scale;
    }
    return k > m ? scaled_v * down <= up : scaled_v * up <= down;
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
  }
  const double log_v = std::log(scaled_v);
  if (squeezed) {
    if (log_v < range.low) return true;
    if (log_v > range.high) return false;
  }
  const double log_f = log_factorial_difference(m, k) + log_factorial_difference(n - m, n - k) +
                       static_cast<double>(k - m) * bp.log_ratio;
  return log_v <= log_f;
}

namespace {

// BTRS: transformed rejection with squeeze. Requires p <= 1/2 and n p >= 10.
std::int64_t binomial_btrs(Rng& rng, std::int64_t n, const BinomialParams& bp) {
  assert(bp.p <= 0.5 && static_cast<double>(n) * bp.p >= 10.0);
  const BtrsHat hat = btrs_hat(static_cast<double>(n), bp);
  for (;;) {
    const double u = uniform_open(rng);
    const double v = uniform_open(rng);
    const double x = btrs_proposal(hat, u);
    if (btrs_quick_accepts(hat, u, v, x)) return static_cast<std::int64_t>(x);
    if (binomial_btrs_full_test(n, bp, hat, u, v, x)) return static_cast<std::int64_t>(x);
  }
}

// Failures before one success: the floor of an exponential scaled by -1 / log q.
std::int64_t geometric(Rng& rng, const NegativeBinomialParams& nb) {
  return static_cast<std::int64_t>(std::log(uniform_open(rng)) / nb.log_q);
}

// Sequential search from P(0) = p^r with P(k) / P(k - 1) = q (r + k - 1) / k.
std::int64_t negative_binomial_inversion(Rng& rng, std::int64_t r,
                                         const NegativeBinomialParams& nb) {
  const auto rd = static_cast<double>(r);
  return sequential_search(rng, std::exp(rd * nb.log_p), INT64_MAX, [&](std::int64_t k) {
    return nb.q * (rd + static_cast<double>(k) - 1) / static_cast<double>(k);
  });
}

std::int64_t poisson_inversion(Rng& rng, double mean) {
  const double first = std::exp(-mean);
  for (;;) {
    double u = uniform_open(rng);
    double f = first;
    std::int64_t k = 0;
    bool lost = false;
    while (u > f) {
      u -= f;
      ++k;
      f *= mean / static_cast<double>(k);
      if (f < kTinyMass) {
        lost = true;
        break;
      }
    }
    if (!lost) return k;
  }
}

}  // namespace

bool poisson_ptrs_full_test(const PtrsHat& hat, double u, double v, double x) {
  if (!ptrs_in_range(x)) return false;
  const double us = 0.5 - std::abs(u - 0.5);
  const auto k = static_cast<std::int64_t>(x);
  if (us < 0.013 && v > us) return false;
  const double inv_alpha = 1.1239 + 1.1328 / (hat.b - 3.4);
  // log(mean) only where the pmf is taken from the factorial table.
  const double log_mu = k < kFactorialTable ? std::log(hat.mean) : 0.0;
  const double scaled_v = v * inv_alpha / (hat.a / (us * us) + hat.b);
  const double log_f = log_poisson_pmf(k, hat.mean, log_mu);
  const LogRange near_v = log_range(scaled_v);
  if (near_v.high <= log_f) return true;
  if (near_v.low > log_f) return false;
  return std::log(scaled_v) <= log_f;
}

namespace {

// PTRS: transformed rejection with squeeze. Requires mean >= 10.
std::int64_t poisson_ptrs(Rng& rng, double mean) {
  assert(mean >= 10.0);
  const PtrsHat hat = ptrs_hat(mean);
  for (;;) {
    const double u = uniform_open(rng);
    const double v = uniform_open(rng);
    const double x = ptrs_proposal(hat, u);
    if (ptrs_quick_accepts(hat, u, v, x)) return static_cast<std::int64_t>(x);
    if (poisson_ptrs_full_test(hat, u, v, x)) return static_cast<std::int64_t>(x);
  }
}

// The ziggurat of Marsaglia and Tsang (2000) over exp(-x^2 / 2): 256 layers
// of equal area v stacked from the x axis. Layer i >= 1 is the rectangle
// [0, x_i] x [f(x_i), f(x_i+1)]; the base layer is [0, r] x [0, f(r)] with
// the tail beyond r, its width x_0 = v / f(r) making its area v too.
constexpr double kZigguratR = 3.6541528853610088;  // x_1, the start of the tail

}  // namespace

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

LogRange log_range(double x) {
  assert(x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max());
  // x = 2^e m with m in [1, 2); on that interval log m lies above the chord
  // (m - 1) log 2 and below the tangent of the same slope, at m = 1 / log 2.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  constexpr int kMantissaBits = 52;
  const auto exponent = static_cast<int>(bits >> kMantissaBits) - 1023;
  bits =
      (bits & ((std::uint64_t{1} << kMantissaBits) - 1)) | (std::uint64_t{1023} << kMantissaBits);
  double m = 0.0;
  std::memcpy(&m, &bits, sizeof m);
  constexpr double kLog2 = 0.69314718055994530942;
  constexpr double kLogLog2 = -0.36651292058166432701;
  // Far more than the rounding of these few operations.
  constexpr double kMargin = 1e-9;
  const double base = static_cast<double>(exponent) * kLog2;
  return {base + (m - 1.0) * kLog2 - kMargin, base + m * kLog2 - 1.0 - kLogLog2 + kMargin};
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

std::int64_t binomial(Rng& rng, std::int64_t n, const BinomialParams& params) {
  assert(n >= 0);
  std::int64_t k = 0;
  if (n == 0 || params.p == 0.0) {
    k = 0;
  } else if (n == 1) {
    k = uniform_open(rng) < params.p ? 1 : 0;
  } else if (!binomial_by_btrs(static_cast<double>(n), params)) {
    k = binomial_inversion(rng, n, params);
  } else {
    k = binomial_btrs(rng, n, params);
  }
  return params.flip ? n - k : k;
}

std::int64_t binomial(Rng& rng, std::int64_t n, double p) {
  return binomial(rng, n, binomial_params(p, 1.0 - p));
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

std::int64_t negative_binomial(Rng& rng, std::int64_t r, const NegativeBinomialParams& params) {
  assert(r >= 0);
  if (r == 0 || params.q == 0.0) return 0;
  if (r == 1) return geometric(rng, params);
  const double mean = static_cast<double>(r) * params.odds;
  if (mean < kSmallMean) return negative_binomial_inversion(rng, r, params);
  if (r <= kGeometricSumLimit) {
    std::int64_t k = 0;
    for (std::int64_t i = 0; i < r; ++i) k += geometric(rng, params);
    return k;
  }
  assert(negative_binomial_by_gamma(static_cast<double>(r), params));
  return poisson(rng, gamma_variate(rng, static_cast<double>(r)) * params.odds);
}

std::int64_t negative_binomial(Rng& rng, std::int64_t r, double p) {
  return negative_binomial(rng, r, negative_binomial_params(p, 1.0 - p));
}

std::int64_t poisson(Rng& rng, double mean) {
  assert(mean >= 0.0);
  if (mean <= 0.0) return 0;
  return mean < kSmallMean ? poisson_inversion(rng, mean) : poisson_ptrs(rng, mean);
}

namespace {

// The full test of a gamma proposal (x, t = c x > -1, u) the quick acceptance
// did not take.
bool gamma_full_test(const GammaHat& hat, double x, double t, double u) {
  // 1 - v + log v, expanded in t so that it keeps its precision for large d.
  const double x2 = x * x;
  return std::log(u) < 0.5 * x2 + hat.d * (3.0 * std::log1p(t) - t * (3.0 + t * (3.0 + t)));
}

// A normal of the given layer and sign at position x (|draw| = x) that fell
// outside the layer's inner rectangle: the tail or the wedge test, with draws
// from rng. True with the result when it is accepted.
bool standard_normal_outside(Rng& rng, std::size_t layer, bool negative, double x, double& result) {
  const Ziggurat& z = ziggurat();
  if (layer == 0) {
    // Beyond r in the base layer: the tail, exactly (Marsaglia 1964).
    double a = 0.0;
    double b = 0.0;
    do {
      a = -std::log(uniform_open(rng)) / kZigguratR;
      b = -std::log(uniform_open(rng));
    } while (b + b < a * a);
    result = negative ? -(kZigguratR + a) : kZigguratR + a;
    return true;
  }
  // In the wedge of the layer: a height within it, under the curve or not.
  const double y = z.f[layer] + uniform_open(rng) * (z.f[layer + 1] - z.f[layer]);
  result = negative ? -x : x;
  return y < std::exp(-0.5 * x * x);
}

}  // namespace

double gamma_variate(Rng& rng, double shape) {
  assert(shape >= 1.0);
  const GammaHat hat = gamma_hat(shape);
  for (;;) {
    double x = 0.0;
    double t = 0.0;
    do {
      x = standard_normal(rng);
      t = hat.c * x;
    } while (t <= -1.0);
    const double u = uniform_open(rng);
    if (gamma_quick_accepts(x, u)) return gamma_value(hat, t);
    if (gamma_full_test(hat, x, t, u)) return gamma_value(hat, t);
  }
}

double gamma_finish(Rng& rng, double shape, double x, double u) {
  const GammaHat hat = gamma_hat(shape);
  const double t = hat.c * x;
  if (t > -1.0 && gamma_full_test(hat, x, t, u)) return gamma_value(hat, t);
  return gamma_variate(rng, shape);
}

double standard_normal(Rng& rng) {
  const Ziggurat& z = ziggurat();
  for (;;) {
    // Independent bits of one word: the layer, the sign and the position.
    const std::uint64_t word = rng.next();
    const auto layer = static_cast<std::size_t>(word & (kZigguratLayers - 1));
    const bool negative = ((word >> 8) & 1) != 0;
    const double x = static_cast<double>(word >> 11) * 0x1p-53 * z.x[layer];
    if (x < z.x[layer + 1]) return negative ? -x : x;  // inside the rectangle under the curve
    double result = 0.0;
    if (standard_normal_outside(rng, layer, negative, x, result)) return result;
  }
}

double standard_normal_finish(Rng& rng, std::size_t layer, bool negative, double x) {
  double result = 0.0;
  if (standard_normal_outside(rng, layer, negative, x, result)) return result;
  return standard_normal(rng);
}
