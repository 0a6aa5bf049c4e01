// Exact samplers for the binomial, negative binomial, Poisson and gamma
// distributions at any size of parameter, driven by Rng. "Exact" means
// rejection or inversion methods whose output follows the distribution up to
// floating-point rounding; no normal or other approximations.
#pragma once

#include <cstdint>

#include "sampling/random.h"

// A double uniform on the open interval (0, 1): 53 random bits, centred in
// their cell, so it is never 0 or 1 and its logarithm is always finite.
inline double uniform_open(Rng& rng) {
  return (static_cast<double>(rng.next() >> 11) + 0.5) * 0x1p-53;
}

// The constants of Binomial(n, p) that do not depend on n, for drawing many
// counts with one probability. The draw works on the smaller of p and 1 - p.
struct BinomialParams {
  double p = 0.0;          // the smaller side, <= 0.5
  double q = 1.0;          // 1 - p
  double ratio = 0.0;      // p / q
  double log_ratio = 0.0;  // log(p / q)
  double log_q = 0.0;      // log(q)
  bool flip = false;       // p is the failure side: the result is n - draw
};

// Where log(f(k) / f(m)) of Binomial(n, p), m = floor((n + 1) p) its mode,
// lies within a cheap range around the normal's -(k - m)^2 / (2 n p q):
// km = |k - m| past 20 and short of n p q / 2 - 1, where the range holds
// for every n and p (Kachitvichyanukul and Schmeiser 1988).
constexpr bool binomial_squeeze_applies(double km, double npq) {
  return km > 20.0 && km < npq / 2.0 - 1.0;
}
struct LogRange {
  double low;
  double high;
};
// Requires binomial_squeeze_applies(km, npq).
LogRange binomial_log_ratio_range(double km, double npq);

// A range that holds log(x), about 0.06 wide, from x's binary exponent and two
// straight lines through its mantissa: a comparison of log(x) with a number
// outside it needs no logarithm. Requires x positive, normal and finite.
LogRange log_range(double x);

// success and failure are the two probabilities (summing to 1 up to rounding);
// giving both keeps full precision when one of them is tiny.
BinomialParams binomial_params(double success, double failure);

// Binomial(n, p): BTRS transformed rejection (Hormann 1993) when n p >= 10,
// else inversion by sequential search. Requires n >= 0.
std::int64_t binomial(Rng& rng, std::int64_t n, const BinomialParams& params);
std::int64_t binomial(Rng& rng, std::int64_t n, double p);

// The constants of NegativeBinomial(r, p), the number of failures before the
// r-th success, that do not depend on r.
struct NegativeBinomialParams {
  double p = 1.0;      // success probability, > 0
  double q = 0.0;      // failure probability
  double odds = 0.0;   // q / p, the mean number of failures per success
  double log_p = 0.0;  // log(p)
  double log_q = 0.0;  // log(q), -infinity when q == 0
};

NegativeBinomialParams negative_binomial_params(double success, double failure);

// NegativeBinomial(r, p): inversion when the mean is small, a sum of
// geometric draws for small r, else the Poisson mixture over a
// Gamma(r, q / p) mean. Requires r >= 0.
std::int64_t negative_binomial(Rng& rng, std::int64_t r, const NegativeBinomialParams& params);
std::int64_t negative_binomial(Rng& rng, std::int64_t r, double p);

// Poisson(mean): PTRS transformed rejection (Hormann 1993) for mean >= 10,
// else inversion. Requires mean >= 0.
std::int64_t poisson(Rng& rng, double mean);

// Gamma(shape, 1) by Marsaglia and Tsang (2000). Requires shape >= 1.
double gamma_variate(Rng& rng, double shape);

// Standard normal by the ziggurat method (Marsaglia and Tsang 2000, 256
// layers; the tail beyond 3.65 by Marsaglia's exact method): one random word
// and no logarithm for nearly every draw.
double standard_normal(Rng& rng);

// log(a!) - log(b!) for a, b >= 0, accurate even when a and b are large and
// close (no cancellation between two huge log factorials).
double log_factorial_difference(std::int64_t a, std::int64_t b);
