// The bodies of the samplers of discrete_samplers.h, for any bit source with
// Rng's next(). Included where a sampler is instantiated: discrete_samplers.cpp
// for Rng, and tests that drive the samplers with chosen words.
#pragma once

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sampling/discrete_samplers.h"

// The helpers have internal linkage, as they would beside the one
// instantiation in a source file: the compiler then inlines and specialises
// them as freely, and each file that includes this header instantiates its
// own bit sources only.
namespace {

// Inversion by sequential search: P(0) = first, P(k) = P(k - 1) * ratio(k),
// for k up to last. A search that runs into mass below kTinyMass (where
// rounding has eaten the rest) starts over with a new uniform.
template <class Bits, class Ratio>
std::int64_t sequential_search(Bits& bits, double first, std::int64_t last, Ratio ratio) {
  for (;;) {
    double u = uniform_open(bits);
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
template <class Bits>
std::int64_t binomial_inversion(Bits& bits, std::int64_t n, const BinomialParams& bp,
                                const BinomialInversionStarts* starts) {
  const auto nd = static_cast<double>(n);
  return sequential_search(bits, inversion_start(nd, bp, starts), n, [&](std::int64_t k) {
    return binomial_inversion_ratio(nd, static_cast<double>(k), bp);
  });
}

// BTRS: transformed rejection with squeeze. Requires p <= 1/2 and n p >= 10.
template <class Bits>
std::int64_t binomial_btrs(Bits& bits, std::int64_t n, const BinomialParams& bp) {
  assert(bp.p <= 0.5 && static_cast<double>(n) * bp.p >= 10.0);
  const BtrsHat hat = btrs_hat(static_cast<double>(n), bp);
  for (;;) {
    const double u = uniform_open(bits);
    const double v = uniform_open(bits);
    const double x = btrs_proposal(hat, u);
    if (btrs_quick_accepts(hat, u, v, x)) return static_cast<std::int64_t>(x);
    if (binomial_btrs_full_test(n, bp, hat, u, v, x)) return static_cast<std::int64_t>(x);
  }
}

template <class Bits>
std::int64_t geometric(Bits& bits, const NegativeBinomialParams& nb) {
  return geometric_of(uniform_open(bits), nb);
}

// Sequential search from P(0) = p^r with P(k) / P(k - 1) = q (r + k - 1) / k.
template <class Bits>
std::int64_t negative_binomial_inversion(Bits& bits, std::int64_t r,
                                         const NegativeBinomialParams& nb,
                                         const NegativeBinomialInversionStarts* starts) {
  const auto rd = static_cast<double>(r);
  return sequential_search(bits, inversion_start(rd, nb, starts), INT64_MAX, [&](std::int64_t k) {
    return negative_binomial_inversion_ratio(rd, static_cast<double>(k), nb);
  });
}

template <class Bits>
std::int64_t poisson_inversion(Bits& bits, double mean) {
  const double first = std::exp(-mean);
  for (;;) {
    double u = uniform_open(bits);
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

// PTRS: transformed rejection with squeeze. Requires mean >= 10.
template <class Bits>
std::int64_t poisson_ptrs(Bits& bits, double mean) {
  assert(mean >= 10.0);
  const PtrsHat hat = ptrs_hat(mean);
  for (;;) {
    const double u = uniform_open(bits);
    const double v = uniform_open(bits);
    const double x = ptrs_proposal(hat, u);
    if (ptrs_quick_accepts(hat, u, v, x)) return static_cast<std::int64_t>(x);
    if (poisson_ptrs_full_test(hat, u, v, x)) return static_cast<std::int64_t>(x);
  }
}

// The full test of a gamma proposal (x, t = c x > -1, u) the quick acceptance
// did not take.
inline bool gamma_full_test(const GammaHat& hat, double x, double t, double u) {
  return std::log(u) < gamma_log_bound(hat, x, t, std::log1p(t));
}

// A normal of the given layer and sign at position x (|draw| = x) that fell
// outside the layer's inner rectangle: the tail or the wedge test, with draws
// from bits. True with the result when it is accepted.
template <class Bits>
bool standard_normal_outside(Bits& bits, std::size_t layer, bool negative, double x,
                             double& result) {
  const Ziggurat& z = ziggurat();
  if (layer == 0) {
    // Beyond r in the base layer: the tail, exactly (Marsaglia 1964).
    double a = 0.0;
    double b = 0.0;
    do {
      a = -std::log(uniform_open(bits)) / kZigguratR;
      b = -std::log(uniform_open(bits));
    } while (b + b < a * a);
    result = negative ? -(kZigguratR + a) : kZigguratR + a;
    return true;
  }
  // In the wedge of the layer: a height within it, under the curve or not.
  const double y = z.f[layer] + uniform_open(bits) * (z.f[layer + 1] - z.f[layer]);
  result = negative ? -x : x;
  return y < std::exp(-0.5 * x * x);
}

}  // namespace

template <class Bits>
std::int64_t binomial(Bits& bits, std::int64_t n, const BinomialParams& params,
                      const BinomialInversionStarts* starts) {
  assert(n >= 0);
  std::int64_t k = 0;
  if (n == 0 || params.p == 0.0) {
    k = 0;
  } else if (n == 1) {
    k = uniform_open(bits) < params.p ? 1 : 0;
  } else if (!binomial_by_btrs(static_cast<double>(n), params)) {
    k = binomial_inversion(bits, n, params, starts);
  } else {
    k = binomial_btrs(bits, n, params);
  }
  return params.flip ? n - k : k;
}

template <class Bits>
std::int64_t binomial(Bits& bits, std::int64_t n, double p) {
  return binomial(bits, n, binomial_params(p, 1.0 - p));
}

template <class Bits>
std::int64_t negative_binomial(Bits& bits, std::int64_t r, const NegativeBinomialParams& params,
                               const NegativeBinomialInversionStarts* starts) {
  assert(r >= 0);
  if (r == 0 || params.q == 0.0) return 0;
  if (r == 1) return geometric(bits, params);
  const double mean = static_cast<double>(r) * params.odds;
  if (mean < kSmallMean) return negative_binomial_inversion(bits, r, params, starts);
  if (r <= kGeometricSumLimit) {
    std::int64_t k = 0;
    for (std::int64_t i = 0; i < r; ++i) k += geometric(bits, params);
    return k;
  }
  assert(negative_binomial_by_gamma(static_cast<double>(r), params));
  return poisson(bits, gamma_variate(bits, static_cast<double>(r)) * params.odds);
}

template <class Bits>
std::int64_t negative_binomial(Bits& bits, std::int64_t r, double p) {
  return negative_binomial(bits, r, negative_binomial_params(p, 1.0 - p));
}

template <class Bits>
std::int64_t poisson(Bits& bits, double mean) {
  assert(mean >= 0.0);
  if (mean <= 0.0) return 0;
  return mean < kSmallMean ? poisson_inversion(bits, mean) : poisson_ptrs(bits, mean);
}

template <class Bits>
double gamma_variate(Bits& bits, double shape) {
  assert(shape >= 1.0);
  const GammaHat hat = gamma_hat(shape);
  for (;;) {
    double x = 0.0;
    double t = 0.0;
    do {
      x = standard_normal(bits);
      t = hat.c * x;
    } while (t <= -1.0);
    const double u = uniform_open(bits);
    if (gamma_quick_accepts(x, u)) return gamma_value(hat, t);
    if (gamma_full_test(hat, x, t, u)) return gamma_value(hat, t);
  }
}

template <class Bits>
double gamma_finish(Bits& bits, double shape, double x, double u) {
  const GammaHat hat = gamma_hat(shape);
  const double t = hat.c * x;
  if (t > -1.0 && gamma_full_test(hat, x, t, u)) return gamma_value(hat, t);
  return gamma_variate(bits, shape);
}

template <class Bits>
double standard_normal(Bits& bits) {
  const Ziggurat& z = ziggurat();
  for (;;) {
    // Independent bits of one word: the layer, the sign and the position.
    const std::uint64_t word = bits.next();
    const auto layer = static_cast<std::size_t>(word & (kZigguratLayers - 1));
    const bool negative = ((word >> 8) & 1) != 0;
    const double x = static_cast<double>(word >> 11) * 0x1p-53 * z.x[layer];
    if (x < z.x[layer + 1]) return negative ? -x : x;  // inside the rectangle under the curve
    double result = 0.0;
    if (standard_normal_outside(bits, layer, negative, x, result)) return result;
  }
}

template <class Bits>
double standard_normal_finish(Bits& bits, std::size_t layer, bool negative, double x) {
  double result = 0.0;
  if (standard_normal_outside(bits, layer, negative, x, result)) return result;
  return standard_normal(bits);
}
