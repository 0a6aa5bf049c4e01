// Exact samplers for the binomial, negative binomial, Poisson and gamma
// distributions at any size of parameter. "Exact" means rejection or
// inversion methods whose output follows the distribution up to
// floating-point rounding; no normal or other approximations.
//
// Each sampler takes its bits from any source with Rng's next(), so that
// tests can drive every branch with chosen words. The program draws from Rng
// only, whose instantiations discrete_samplers.cpp compiles once (declared
// extern below); the bodies are in discrete_samplers_impl.h.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "sampling/lane_vector.h"
#include "sampling/random.h"

// The uniform of a word's top 53 bits j (given as a double, which holds
// them exactly), centred in their cell: (j + 1/2) 2^-53.
template <class T>
LANE_INLINE T uniform_open_of(T top_bits) {
  return (top_bits + 0.5) * 0x1p-53;
}

// A double uniform on the open interval (0, 1): 53 random bits, centred in
// their cell, so it is never 0 or 1 and its logarithm is always finite.
template <class Bits>
inline double uniform_open(Bits& bits) {
  return uniform_open_of(static_cast<double>(bits.next() >> 11));
}

// A sequential search whose remaining probability has fallen below this has
// been pushed past the end of the distribution by rounding; it starts over.
// Legitimately reaching it has probability far below 1e-290.
inline constexpr double kTinyMass = 1e-300;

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
template <class T>
struct LogRangeOf {
  T low;
  T high;
};
using LogRange = LogRangeOf<double>;
// Requires binomial_squeeze_applies(km, npq).
LogRange binomial_log_ratio_range(double km, double npq);

// A range that holds log(x), kLogRangeHalfWidth either side of a short
// series: a comparison of log(x) with a number outside it needs no
// logarithm. Requires x positive, normal and finite; for a double and, lane
// by lane with the same operations, a vector.
//
// As logarithm takes it, x = 2^e m with m in [sqrt(1/2), sqrt(2)) and log m =
// 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.171573: the series to s^5 leaves
// out at most 2 |s|^7 / (7 (1 - s^2)) < 1.2885e-6, and the rounding of these
// few operations is far below the rest.
inline constexpr double kLogRangeHalfWidth = 1.29e-6;
template <class T>
LANE_INLINE LogRangeOf<T> log_range(T x) {
  if constexpr (std::is_same_v<T, double>) {
    assert(x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max());
  }
  const auto [e, f] = log_reduced(x);
  const T s = f / (2.0 + f);
  const T z = s * s;
  const T value = e * kLog2High + (2.0 * s + (s * z * (2.0 / 3.0 + z * 0.4) + e * kLog2Low));
  return {value - kLogRangeHalfWidth, value + kLogRangeHalfWidth};
}

// Below this many the log factorial comes from a table; above it Stirling's
// series with three correction terms, whose first term left out is below
// 1e-20 there.
inline constexpr int kFactorialTable = 256;
// log k! for k below kFactorialTable, each within half an ulp.
const std::array<double, kFactorialTable>& log_factorial_table();

inline constexpr double kHalfLog2Pi = 0x1.d67f1c864beb4p-1;  // log sqrt(2 pi)

// The remainder of Stirling's series: log x! - ((x + 1/2) log x - x + log sqrt(2 pi)).
template <class T>
LANE_INLINE T stirling_tail(T x) {
  const T r = 1.0 / x;
  const T r2 = r * r;
  return r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 / 1260.0));
}

// Below this mean, inversion by sequential search takes a handful of steps and
// beats the setup of a rejection method; the rejection methods also require it.
inline constexpr double kSmallMean = 10.0;

// Whether binomial draws Binomial(n, p) by BTRS: n p >= kSmallMean (so n >= 20).
template <class T>
LANE_INLINE auto binomial_by_btrs(T n, const BinomialParams& params) {
  return n * params.p >= kSmallMean;
}

// Inversion's P(0) = q^n and P(k) / P(k - 1) of Binomial(n, p), p as params
// take it, k >= 1.
inline double binomial_inversion_start(double n, const BinomialParams& params) {
  return std::exp(n * params.log_q);
}
template <class T>
LANE_INLINE T binomial_inversion_ratio(T n, T k, const BinomialParams& params) {
  return params.ratio * (n - k + 1.0) / k;
}

// success and failure are the two probabilities (summing to 1 up to rounding);
// giving both keeps full precision when one of them is tiny.
BinomialParams binomial_params(double success, double failure);

template <class Params>
class InversionStarts;
// Binomial(n, p): BTRS transformed rejection (Hormann 1993) when n p >= 10,
// else inversion by sequential search, from starts (InversionStarts of
// params, below) where it keeps n's. Requires n >= 0.
template <class Bits>
std::int64_t binomial(Bits& bits, std::int64_t n, const BinomialParams& params,
                      const InversionStarts<BinomialParams>* starts = nullptr);
template <class Bits>
std::int64_t binomial(Bits& bits, std::int64_t n, double p);

// BTRS's hat for Binomial(n, p) with p <= 1/2, and the proposal and quick
// acceptance it makes from two uniforms: the whole of nearly every draw,
// written once here for the one-at-a-time draw (T double) and the path
// sampler's lanes (T LaneVector). The tests combine with & rather than &&,
// which the vectors need and which leaves a double's draw unchanged.
template <class T>
struct BtrsHatOf {
  T a;
  T b;
  T c;    // n p + 1/2, the centre of the proposals
  T v_r;  // the quick acceptance's bound on v
  T end;  // n + 1: a proposal x is k = floor(x) in 0..n when 0 <= x < end
};
using BtrsHat = BtrsHatOf<double>;
template <class T>
LANE_INLINE BtrsHatOf<T> btrs_hat(T n, const BinomialParams& bp) {
  const T spq = square_root(n * bp.p * bp.q);
  const T b = 1.15 + 2.53 * spq;
  return {-0.0873 + 0.0248 * b + 0.01 * bp.p, b, n * bp.p + 0.5, 0.92 - 4.2 / b, n + 1.0};
}
// The proposal x from the first uniform, u in (0, 1).
template <class T>
LANE_INLINE T btrs_proposal(const BtrsHatOf<T>& hat, T u) {
  const T uc = u - 0.5;
  const T us = 0.5 - magnitude(uc);
  return (2.0 * hat.a / us + hat.b) * uc + hat.c;
}
template <class T>
LANE_INLINE auto btrs_in_range(const BtrsHatOf<T>& hat, T x) {
  return (x >= 0.0) & (x < hat.end);
}
// Accepted without the full test: then floor(x) is the draw.
template <class T>
LANE_INLINE auto btrs_quick_accepts(const BtrsHatOf<T>& hat, T u, T v, T x) {
  return btrs_in_range(hat, x) & (0.5 - magnitude(u - 0.5) >= 0.07) & (v <= hat.v_r);
}
// The full test compares scaled_v = v alpha / (a / us^2 + b) with f(k) / f(m),
// m = floor((n + 1) p) the mode; alpha is the draw's, the same each round.
template <class T>
LANE_INLINE T btrs_alpha(T n, const BinomialParams& bp, const BtrsHatOf<T>& hat) {
  const T spq = square_root(n * bp.p * bp.q);
  return (2.83 + 5.1 / hat.b) * spq;
}
template <class T>
LANE_INLINE T btrs_scaled_v(T alpha, const BtrsHatOf<T>& hat, T u, T v) {
  const T us = 0.5 - magnitude(u - 0.5);
  return v * alpha / (hat.a / (us * us) + hat.b);
}
// The full test of a BTRS proposal x from (u, v) for Binomial(n, p), p <= 1/2,
// n p >= 10, that the quick acceptance did not take: whether floor(x) is the
// draw (before any flip of BinomialParams). kTried: the convex squeeze
// (binomial_convex_squeeze) is known to leave it undecided, as the lanes'
// squeeze does the lanes it leaves, and is not run again.
enum class ConvexSqueeze { kTry, kTried };
bool binomial_btrs_full_test(std::int64_t n, const BinomialParams& bp, const BtrsHat& hat, double u,
                             double v, double x, ConvexSqueeze squeeze = ConvexSqueeze::kTry);

// Within this many steps of the mode a binomial's f(k) / f(mode) is taken as
// a product of ratios, which costs less than the factorials' logarithms; it
// is also where the squeeze of binomial_squeeze_applies ends.
inline constexpr std::int64_t kBinomialProductSteps = 20;
// The parts of that full test for k = floor(x) in 0..n, m the mode and
// scaled_v = v alpha / (a / us^2 + b): binomial_product_test near the mode
// (|k - m| up to kBinomialProductSteps), binomial_log_factorial_test farther
// out, and binomial_convex_squeeze, which bounds f(k) / f(m) from both sides
// and decides (1 accepted, -1 rejected) where scaled_v lies clear of both,
// for counts below kConvexSqueezeCounts, |k - m| up to kConvexSqueezeSteps
// and k, m <= (n + 1) / 2, always as the other two do; 0 where it does not.
inline constexpr std::int64_t kConvexSqueezeSteps = 4096;
inline constexpr std::int64_t kConvexSqueezeCounts = std::int64_t{1} << 52;
inline constexpr double kConvexSqueezeMargin = 1e-7;
int binomial_convex_squeeze(std::int64_t n, const BinomialParams& bp, std::int64_t m,
                            std::int64_t k, double scaled_v);
// The squeeze's two bounds of f(k) / f(m), for a double and (lane by lane,
// with the same operations) a vector: distance = |k - m| >= 1 with its
// bits, first and last the ends of the terms, rising where k > m, on the
// lanes' Unit (OneLane for a double). Requires the squeeze's conditions.
template <class T>
struct SqueezeBoundsOf {
  T low;
  T high;
};
// The terms f(j) / f(j - 1) where k > m, their inverses where k < m, each
// of them near 1 (and none past it by more than rounding): their powers
// stay in range. One division: numerator and denominator change places.
// A function, not a lambda, that is always inlined: a vector must not pass
// by value out of the AVX2 code (lane_vector.h).
template <class T, class Mask>
LANE_INLINE T binomial_squeeze_term(T n, const BinomialParams& bp, T j, Mask rising) {
  const T up = bp.ratio * (n - j + 1.0);
  return select(rising, up, j) / select(rising, j, up);
}
template <class Unit, class T, class Bits, class Mask>
LANE_INLINE SqueezeBoundsOf<T> binomial_convex_bounds(T n, const BinomialParams& bp, T first,
                                                      T last, Mask rising, Bits distance) {
  const T at_mid = binomial_squeeze_term(n, bp, 0.5 * (first + last), rising);
  const T chord = square_root(binomial_squeeze_term(n, bp, first, rising) *
                              binomial_squeeze_term(n, bp, last, rising));
  // For k < m the sum is of -g, which is concave: the bounds change places.
  T low_base = select(rising, at_mid, chord);
  T high_base = select(rising, chord, at_mid);
  SqueezeBoundsOf<T> bounds{T{} + 1.0, T{} + 1.0};
  for (Bits e = distance;;) {
    const auto odd = low_bit_set(e);
    bounds.low = Unit::select_by_sign(odd, bounds.low * low_base, bounds.low);
    bounds.high = Unit::select_by_sign(odd, bounds.high * high_base, bounds.high);
    e >>= 1;
    if (!Unit::any(nonzero_words(e))) break;
    low_base *= low_base;
    high_base *= high_base;
  }
  return bounds;
}
// The squeeze's decision from its bounds: rejected where scaled_v lies above
// the high one, accepted where below the low one, by more than the margin.
// A power that has come near the smallest doubles has lost its precision;
// scaled_v is always far above these.
inline constexpr double kConvexSqueezeTiny = 0x1p-1000;
template <class T>
LANE_INLINE auto binomial_convex_rejects(const SqueezeBoundsOf<T>& bounds, T scaled_v) {
  const T high = select(bounds.high < kConvexSqueezeTiny, T{} + kConvexSqueezeTiny, bounds.high);
  return scaled_v > high * (1.0 + kConvexSqueezeMargin);
}
template <class T>
LANE_INLINE auto binomial_convex_accepts(const SqueezeBoundsOf<T>& bounds, T scaled_v) {
  return (bounds.low >= kConvexSqueezeTiny) &
         (scaled_v <= bounds.low * (1.0 - kConvexSqueezeMargin));
}
bool binomial_product_test(std::int64_t n, const BinomialParams& bp, const BtrsHat& hat,
                           std::int64_t m, std::int64_t k, double scaled_v);
bool binomial_log_factorial_test(std::int64_t n, const BinomialParams& bp, std::int64_t m,
                                 std::int64_t k, double log_v);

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

// Up to this many, a sum of geometric draws costs less than a gamma and a Poisson draw.
inline constexpr std::int64_t kGeometricSumLimit = 4;

// Whether negative_binomial draws NegativeBinomial(r, p) as Poisson(Gamma(r)
// q / p): r past kGeometricSumLimit and a mean of kSmallMean or more (so q > 0).
template <class T>
LANE_INLINE auto negative_binomial_by_gamma(T r, const NegativeBinomialParams& params) {
  return (r > static_cast<double>(kGeometricSumLimit)) & (r * params.odds >= kSmallMean);
}

// Inversion's P(0) = p^r and P(k) / P(k - 1) of NegativeBinomial(r, p), k >= 1.
inline double negative_binomial_inversion_start(double r, const NegativeBinomialParams& params) {
  return std::exp(r * params.log_p);
}
template <class T>
LANE_INLINE T negative_binomial_inversion_ratio(T r, T k, const NegativeBinomialParams& params) {
  return params.q * (r + k - 1.0) / k;
}

// Inversion's P(0) for the small counts of one params, each taken once: the
// path sampler draws by inversion from many small counts. Params is
// BinomialParams or NegativeBinomialParams.
inline double inversion_start(double n, const BinomialParams& params) {
  return binomial_inversion_start(n, params);
}
inline double inversion_start(double r, const NegativeBinomialParams& params) {
  return negative_binomial_inversion_start(r, params);
}
// The counts below which a draw is by inversion: its mean below kSmallMean
// (none when the mean is 0: those draws are 0 without a search).
inline double counts_by_inversion(const BinomialParams& params) {
  return params.p > 0.0 ? std::ceil(kSmallMean / params.p) : 0.0;
}
inline double counts_by_inversion(const NegativeBinomialParams& params) {
  return params.odds > 0.0 ? std::ceil(kSmallMean / params.odds) : 0.0;
}
template <class Params>
class InversionStarts {
 public:
  // The counts below this are kept.
  static constexpr int kKept = 128;
  InversionStarts() = default;
  explicit InversionStarts(const Params& params)
      : kept_(std::min<double>(kKept, counts_by_inversion(params))) {
    for (std::size_t n = 0; n < static_cast<std::size_t>(kept_); ++n) {
      starts_[n] = inversion_start(static_cast<double>(n), params);
    }
  }
  // The counts below kept() have their start, inversion_start(n, params),
  // at table()[n]; the rest of the table is 0.
  double kept() const { return kept_; }
  const std::array<double, kKept>& table() const { return starts_; }

 private:
  std::array<double, kKept> starts_{};
  double kept_ = 0.0;
};
using BinomialInversionStarts = InversionStarts<BinomialParams>;
using NegativeBinomialInversionStarts = InversionStarts<NegativeBinomialParams>;
// inversion_start(n, params), from starts where it keeps n's.
template <class Params>
double inversion_start(double n, const Params& params, const InversionStarts<Params>* starts) {
  return starts && n < starts->kept() ? starts->table()[static_cast<std::size_t>(n)]
                                      : inversion_start(n, params);
}

// Failures before one success from a uniform u in (0, 1): the floor of an
// exponential scaled by -1 / log q. Requires q > 0.
inline std::int64_t geometric_of(double u, const NegativeBinomialParams& params) {
  return static_cast<std::int64_t>(std::log(u) / params.log_q);
}

// NegativeBinomial(r, p): inversion when the mean is small, a sum of
// geometric draws for small r, else the Poisson mixture over a
// Gamma(r, q / p) mean; the inversion from starts as binomial's. Requires
// r >= 0.
template <class Bits>
std::int64_t negative_binomial(Bits& bits, std::int64_t r, const NegativeBinomialParams& params,
                               const InversionStarts<NegativeBinomialParams>* starts = nullptr);
template <class Bits>
std::int64_t negative_binomial(Bits& bits, std::int64_t r, double p);

// Poisson(mean): PTRS transformed rejection (Hormann 1993) for mean >= 10,
// else inversion. Requires mean >= 0.
template <class Bits>
std::int64_t poisson(Bits& bits, double mean);

// PTRS's hat for Poisson(mean), mean >= 10, with its proposal and quick
// acceptance, as BTRS's above.
template <class T>
struct PtrsHatOf {
  T a;
  T b;
  T mean;
  T v_r;
};
using PtrsHat = PtrsHatOf<double>;
template <class T>
LANE_INLINE PtrsHatOf<T> ptrs_hat(T mean) {
  const T b = 0.931 + 2.53 * square_root(mean);
  return {-0.059 + 0.02483 * b, b, mean, 0.9277 - 3.6224 / (b - 2.0)};
}
template <class T>
LANE_INLINE T ptrs_proposal(const PtrsHatOf<T>& hat, T u) {
  const T uc = u - 0.5;
  const T us = 0.5 - magnitude(uc);
  return (2.0 * hat.a / us + hat.b) * uc + hat.mean + 0.43;
}
// k = floor(x), wanted >= 0: x >= 0, where the floor is the truncation. An x
// past 2^62 (us within 2^-50 of 0) has no chance of acceptance and would not fit k.
template <class T>
LANE_INLINE auto ptrs_in_range(T x) {
  return (x >= 0.0) & (x < 0x1p62);
}
template <class T>
LANE_INLINE auto ptrs_quick_accepts(const PtrsHatOf<T>& hat, T u, T v, T x) {
  return ptrs_in_range(x) & (0.5 - magnitude(u - 0.5) >= 0.07) & (v <= hat.v_r);
}
// The full test compares log(scaled_v) with log f(k), for us = 0.5 - |u - 0.5|
// (rejected outright where us < 0.013 and v > us).
template <class T>
LANE_INLINE T ptrs_scaled_v(const PtrsHatOf<T>& hat, T us, T v) {
  const T inv_alpha = 1.1239 + 1.1328 / (hat.b - 3.4);
  return v * inv_alpha / (hat.a / (us * us) + hat.b);
}
// log P(X = x) for X ~ Poisson(mean): from the table's log_factorial = log x!
// and log_mean, or, past the table, by Stirling's series written so that the
// huge terms x log mean and log x! cancel analytically, from log1p_ratio =
// log1p((mean - x) / x) and log_x = log x.
template <class T>
LANE_INLINE T poisson_log_pmf_by_table(T x, T mean, T log_mean, T log_factorial) {
  return -mean + x * log_mean - log_factorial;
}
template <class T>
LANE_INLINE T poisson_log_pmf_by_stirling(T x, T mean, T log1p_ratio, T log_x) {
  return (x - mean) + x * log1p_ratio - 0.5 * log_x - kHalfLog2Pi - stirling_tail(x);
}
// The full test of a PTRS proposal x from (u, v) that the quick acceptance
// did not take: whether floor(x) is the draw. Requires mean >= 10.
bool poisson_ptrs_full_test(const PtrsHat& hat, double u, double v, double x);

// Gamma(shape, 1) by Marsaglia and Tsang (2000). Requires shape >= 1.
template <class Bits>
double gamma_variate(Bits& bits, double shape);

// Its constants and quick acceptance, as BTRS's above: from a normal x with
// t = c x > -1 and a uniform u, the draw is d (1 + t)^3.
template <class T>
struct GammaHatOf {
  T d;
  T c;
};
using GammaHat = GammaHatOf<double>;
template <class T>
LANE_INLINE GammaHatOf<T> gamma_hat(T shape) {
  const T d = shape - 1.0 / 3.0;
  return {d, 1.0 / square_root(9.0 * d)};
}
template <class T>
LANE_INLINE auto gamma_quick_accepts(T x, T u) {
  const T x2 = x * x;
  return u < 1.0 - 0.0331 * x2 * x2;
}
template <class T>
LANE_INLINE T gamma_value(const GammaHatOf<T>& hat, T t) {
  return hat.d * ((1.0 + t) * (1.0 + t) * (1.0 + t));
}
// The full test's bound on log u for a proposal (x, t = c x > -1) that the
// quick acceptance did not take, from log1p_t = log1p(t): the draw is taken
// where log u lies below it. 1 - v + log v, expanded in t so that it keeps
// its precision for large d.
template <class T>
LANE_INLINE T gamma_log_bound(const GammaHatOf<T>& hat, T x, T t, T log1p_t) {
  return 0.5 * (x * x) + hat.d * (3.0 * log1p_t - t * (3.0 + t * (3.0 + t)));
}
// Finishes a draw whose proposal (x, u) was made elsewhere and not quickly
// accepted (or had t <= -1): its full test, then proposals from bits.
template <class Bits>
double gamma_finish(Bits& bits, double shape, double x, double u);

// Standard normal by the ziggurat method (Marsaglia and Tsang 2000, 256
// layers; the tail beyond 3.65 by Marsaglia's exact method): one random word
// and no logarithm for nearly every draw.
template <class Bits>
double standard_normal(Bits& bits);

// The ziggurat's layers: layer i >= 1 is the rectangle [0, x_i] x [f(x_i),
// f(x_(i+1))]; a position below x_(i+1) is under the curve. The base layer
// 0 holds the tail beyond x_1 = kZigguratR.
inline constexpr std::size_t kZigguratLayers = 256;
inline constexpr double kZigguratR = 3.6541528853610088;
struct Ziggurat {
  std::array<double, kZigguratLayers + 1> x{};  // x_0 .. x_256 = 0
  std::array<double, kZigguratLayers + 1> f{};  // exp(-x_i^2 / 2); f_256 = 1
};
const Ziggurat& ziggurat();
// Finishes a normal of the given layer and sign at position x (|draw| = x)
// that fell outside the layer's inner rectangle: the tail or the wedge test,
// then whole draws from bits until one is accepted.
template <class Bits>
double standard_normal_finish(Bits& bits, std::size_t layer, bool negative, double x);

// log(a!) - log(b!) for a, b >= 0, accurate even when a and b are large and
// close (no cancellation between two huge log factorials).
double log_factorial_difference(std::int64_t a, std::int64_t b);

// The program's instantiations, compiled in discrete_samplers.cpp.
extern template std::int64_t binomial(Rng&, std::int64_t, const BinomialParams&,
                                      const BinomialInversionStarts*);
extern template std::int64_t binomial(Rng&, std::int64_t, double);
extern template std::int64_t negative_binomial(Rng&, std::int64_t, const NegativeBinomialParams&,
                                               const NegativeBinomialInversionStarts*);
extern template std::int64_t negative_binomial(Rng&, std::int64_t, double);
extern template std::int64_t poisson(Rng&, double);
extern template double gamma_variate(Rng&, double);
extern template double gamma_finish(Rng&, double, double, double);
extern template double standard_normal(Rng&);
extern template double standard_normal_finish(Rng&, std::size_t, bool, double);
