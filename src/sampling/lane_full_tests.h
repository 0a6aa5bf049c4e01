// The full tests of BTRS, PTRS and the gamma for all tested lanes at once.
// Each lane is decided only where its decision is sure to be the one the
// one-at-a-time full test makes; the others are left undecided, for that
// test to decide.
//
// BTRS's lanes are decided at the mode and by the convex squeeze, with the
// one-at-a-time squeeze's own operations (binomial_convex_bounds), a few
// multiplications and no logarithm: far cheaper than one one-at-a-time test,
// and few lanes are left to that test. PTRS's lanes are decided first
// without a logarithm where ranges of both sides decide them
// (ptrs_range_decisions); the rest need logarithms, which cost about as much
// as two one-at-a-time tests: they are taken for rounds that leave
// kPtrsLanesTestedTogether lanes or more, a lone lane's by the scalar test.
// The gamma's lanes are mostly accepted by a squeeze without a logarithm,
// the rest with them (gamma_full_decisions).
//
// Why a PTRS decision far enough from the boundary is the scalar test's:
// each of the scalar test's ways to decide (the comparison of log_range's
// bounds, then of the logarithms) agrees with the exact comparison of
// log(scaled_v) and log f(k) wherever the two lie farther apart than that
// way's own error: below 16 ulps of the magnitudes of the terms it sums
// (the factorials' Stirling terms, k log(mean), log(scaled_v)), plus the
// factorial table's half ulps. The vector computes the same sums with
// logarithms within 3 ulps and its own rounding, its error below the same
// kind of bound. kLaneTestRelative and kLaneTestAbsolute are far above both
// together, so where the vector's gap exceeds the margin, the exact
// comparison, and so the scalar test, goes the same way.
#pragma once

#include <cassert>

#include "sampling/discrete_samplers.h"
#include "sampling/lane_vector.h"

inline constexpr double kLaneTestRelative = 0x1p-40;
inline constexpr double kLaneTestAbsolute = 0x1p-30;

// From this many tested lanes in a round, ptrs_full_decisions costs less than
// the scalar test lane by lane.
inline constexpr int kPtrsLanesTestedTogether = 2;

// The tested lanes' decisions: decided, and among those accepted. margin is
// the gap in log that a lane needed to be decided.
struct LaneDecisions {
  LaneMask decided;
  LaneMask accepted;
  LaneVector margin;
};

// log j! from the table, for whole j in 0 .. kFactorialTable - 1 (larger j
// read its last entry).
template <class Unit>
LANE_INLINE LaneVector lane_table_log_factorial(LaneVector j) {
  const LaneVector clamped =
      select(j < kFactorialTable - 1.0, j, LaneVector{} + (kFactorialTable - 1.0));
  return Unit::gather(log_factorial_table(), whole_bits(clamped));
}

// binomial_btrs_full_test's decisions for the lanes in tested of one
// lane_binomial draw by BTRS (n, its hat, m = floor((n + 1) p) its mode and
// alpha = btrs_alpha), each with its proposal x in range and not quickly
// accepted. At the mode
// f(k) / f(m) is 1, and the comparison is the product test's, bit for bit;
// elsewhere the convex squeeze decides, with the one-at-a-time squeeze's
// operations lane by lane, and so always as the full test does (see
// binomial_convex_squeeze); the lanes it leaves are undecided.
//
// btrs_squeeze_decisions_at decides from each tested lane's k = floor(x) and
// scaled_v = btrs_scaled_v(alpha, hat, u, v), which the lanes of one vector
// may have taken from different draws of the same params; its other lanes'
// k and scaled_v mean nothing.
template <class Unit = BaselineLanes>
LANE_INLINE LaneDecisions btrs_squeeze_decisions_at(LaneVector n, const BinomialParams& bp,
                                                    LaneVector m, LaneVector k, LaneVector scaled_v,
                                                    LaneMask tested) {
  k = select(tested, k, m);
  const LaneVector distance = magnitude(k - m);
  const LaneMask at_mode = tested & (distance == 0.0);
  LaneDecisions out{at_mode, at_mode & (scaled_v <= 1.0), LaneVector{}};
  const LaneVector first = select(k < m, k, m) + 1.0;
  const LaneVector last = select(k > m, k, m);
  const LaneMask squeezed =
      tested & (distance > 0.0) & (distance <= static_cast<double>(kConvexSqueezeSteps)) &
      (n < static_cast<double>(kConvexSqueezeCounts)) & (2.0 * last <= n + 1.0);
  if (!Unit::any(squeezed)) return out;
  // The distances' bits, those of the other lanes 1, which ends their powers at once.
  const LaneBits steps = whole_bits(select(squeezed, distance, LaneVector{} + 1.0));
  const SqueezeBoundsOf<LaneVector> bounds =
      binomial_convex_bounds<Unit>(n, bp, first, last, k > m, steps);
  const LaneMask rejected = squeezed & binomial_convex_rejects(bounds, scaled_v);
  const LaneMask accepted = squeezed & ~rejected & binomial_convex_accepts(bounds, scaled_v);
  out.decided |= rejected | accepted;
  out.accepted |= accepted;
  return out;
}
template <class Unit = BaselineLanes>
LANE_INLINE LaneDecisions btrs_squeeze_decisions(LaneVector n, const BinomialParams& bp,
                                                 const BtrsHatOf<LaneVector>& hat, LaneVector m,
                                                 LaneVector alpha, LaneVector u, LaneVector v,
                                                 LaneVector x, LaneMask tested) {
  assert(!Unit::any(tested & ~btrs_in_range(hat, x)));
  return btrs_squeeze_decisions_at<Unit>(n, bp, m, Unit::floor(select(tested, x, LaneVector{})),
                                         btrs_scaled_v(alpha, hat, u, v), tested);
}

// poisson_ptrs_full_test's decisions, as ptrs_full_decisions's, that need no
// logarithm: the outright rejections, and past the factorial table, where
// |r| <= 1/4 for r = (mean - k) / k, log(scaled_v) by log_range against a
// range of log f(k) by Stirling's series, with k log1p(r) taken to r^4 and
// its remainder below k |r|^5 / (5 (3/4)^5) < 0.85 k |r|^5, and 0.5 log k
// by log_range; Stirling's remaining terms lie between 0 and 1 / (12 k),
// below kStirlingTailPastTable. The margin is ptrs_full_decisions's, its
// logarithms' sizes taken from their ranges (|log1p r| <= 2 |r|, so
// |log mean| <= log k + 2 |r|).
inline constexpr double kStirlingTailPastTable = 1.0 / (12.0 * (kFactorialTable - 1));
template <class Unit = BaselineLanes>
LANE_INLINE LaneDecisions ptrs_range_decisions(const PtrsHatOf<LaneVector>& hat, LaneVector u,
                                               LaneVector v, LaneVector x, LaneMask tested) {
  assert(!Unit::any(tested & ~ptrs_in_range(x)));
  const LaneVector k = select(tested, Unit::floor(x), LaneVector{} + kFactorialTable);
  const LaneVector& mean = hat.mean;
  const LaneVector us = 0.5 - magnitude(u - 0.5);
  const LaneMask outright = tested & (us < 0.013) & (v > us);
  const LaneVector r = (mean - k) / k;
  const LaneVector size_r = magnitude(r);
  const LaneMask ranged = tested & ~outright & (k >= kFactorialTable) & (size_r <= 0.25);
  if (!Unit::any(ranged)) return {outright, LaneMask{}, LaneVector{}};
  const LogRangeOf<LaneVector> near_v =
      log_range(select(ranged, ptrs_scaled_v(hat, us, v), LaneVector{} + 1.0));
  const LogRangeOf<LaneVector> log_k = log_range(select(ranged, k, LaneVector{} + 1.0));
  const LaneVector series = k * (r * (1.0 - r * (0.5 - r * (1.0 / 3.0 - r * 0.25))));
  const LaneVector size_r2 = size_r * size_r;
  const LaneVector rest = 0.85 * (k * (size_r2 * size_r2 * size_r));
  const LaneVector middle = (k - mean) + series - kHalfLog2Pi;
  const LaneVector low = middle - rest - 0.5 * log_k.high - kStirlingTailPastTable;
  const LaneVector high = middle + rest - 0.5 * log_k.low;
  const LaneVector log_v_size = select(near_v.low < 0.0, -near_v.low, near_v.high);
  const LaneVector size = magnitude(k - mean) + k * (2.0 * size_r) +
                          0.5 * (log_k.high + 4.0 * size_r) + 1.0 + log_v_size;
  const LaneVector margin = kLaneTestRelative * size + kLaneTestAbsolute;
  const LaneMask accepted = ranged & (near_v.high < low - margin);
  const LaneMask rejected = ranged & (near_v.low > high + margin);
  return {outright | accepted | rejected, accepted, margin};
}

// poisson_ptrs_full_test's decisions for the lanes in tested, each of which
// draws by PTRS with its proposal x in range and not quickly accepted, from
// log_mean = log(hat.mean).
template <class Unit = BaselineLanes>
LANE_INLINE LaneDecisions ptrs_full_decisions(const PtrsHatOf<LaneVector>& hat, LaneVector log_mean,
                                              LaneVector u, LaneVector v, LaneVector x,
                                              LaneMask tested) {
  assert(!Unit::any(tested & ~ptrs_in_range(x)));
  const LaneVector k = select(tested, Unit::floor(x), LaneVector{} + kFactorialTable);
  const LaneVector& mean = hat.mean;
  const LaneVector us = 0.5 - magnitude(u - 0.5);
  const LaneMask outright = (us < 0.013) & (v > us);
  const LaneVector log_v = logarithm(ptrs_scaled_v(hat, us, v));
  const LaneMask by_table = k < kFactorialTable;
  LaneVector log_f{};
  LaneVector size{};
  if (Unit::any(tested & ~by_table)) {
    const LaneVector ratio = logarithm_1p(select(by_table, LaneVector{}, (mean - k) / k));
    const LaneVector log_k = log_mean - ratio;
    log_f = poisson_log_pmf_by_stirling(k, mean, ratio, log_k);
    size = magnitude(k - mean) + k * magnitude(ratio) +
           0.5 * (magnitude(log_mean) + magnitude(ratio)) + 1.0;
  }
  if (Unit::any(tested & by_table)) {
    const LaneVector log_factorial = lane_table_log_factorial<Unit>(k);
    log_f = select(by_table, poisson_log_pmf_by_table(k, mean, log_mean, log_factorial), log_f);
    size = select(by_table, mean + k * magnitude(log_mean) + log_factorial, size);
  }
  const LaneVector margin = kLaneTestRelative * (size + magnitude(log_v)) + kLaneTestAbsolute;
  const LaneVector gap = log_f - log_v;
  const LaneMask decided = tested & (outright | (magnitude(gap) > margin));
  return {decided, decided & ~outright & (gap > 0.0), margin};
}

// gamma_finish's full test for the lanes in tested, each with a proposal
// (x, t = c x > -1, u) that the quick acceptance did not take: decided
// where log u and gamma_log_bound lie farther apart than the margin, which
// covers both sides' rounding as for PTRS above (each below a few ulps of
// the magnitudes it sums: log u, x^2 / 2 and d times the terms in t).
//
// Most of those lanes are accepted first without a logarithm. The bound is
// 3 d (log1p t - t + t^2 / 2 - t^3 / 3) (as x^2 / 2 = 4.5 d t^2, to rounding
// far below kLaneTestAbsolute), whose series' remainder past t^4 is positive
// for t >= 0 and for -1/4 <= t < 0 below |t|^5 / (5 (3/4)^5) <= 0.211 t^4:
// for |t| <= 1/4 the bound is at least -1.3822 d t^4 = -0.017064 x^4 / d
// (t = c x, c^2 = 1 / (9 d)); and log u <= u - 1. So where 1 - u exceeds
// kGammaQuarticSqueeze x^4 / d by more than the margin, log u lies below the
// bound by more: the margin's size there is at most 2 (1 - u) (u >= 1/2),
// x^2 / 2 and 8 d |t| (|log1p t| <= |t| / (3/4)).
inline constexpr double kGammaQuarticSqueeze = 0.0171;
template <class Unit = BaselineLanes>
LANE_INLINE LaneDecisions gamma_full_decisions(const GammaHatOf<LaneVector>& hat, LaneVector x,
                                               LaneVector t, LaneVector u, LaneMask tested) {
  const LaneVector below_one = 1.0 - u;
  const LaneVector x2 = x * x;
  const LaneVector squeeze_margin =
      kLaneTestRelative * (2.0 * below_one + 0.5 * x2 + 8.0 * (hat.d * magnitude(t))) +
      kLaneTestAbsolute;
  const LaneMask squeezed = tested & (magnitude(t) <= 0.25) & (u >= 0.5) &
                            (below_one - kGammaQuarticSqueeze * (x2 * x2) / hat.d > squeeze_margin);
  if (!Unit::any(tested & ~squeezed)) return {squeezed, squeezed, squeeze_margin};
  const LaneVector lane_t = select(tested, t, LaneVector{});
  const LaneVector log1p_t = logarithm_1p(lane_t);
  const LaneVector bound = gamma_log_bound(hat, x, lane_t, log1p_t);
  const LaneVector log_u = logarithm(u);
  const LaneVector size_t_terms =
      3.0 * magnitude(log1p_t) +
      magnitude(lane_t) * (3.0 + magnitude(lane_t) * (3.0 + magnitude(lane_t)));
  const LaneVector size = magnitude(log_u) + 0.5 * x2 + hat.d * size_t_terms;
  const LaneVector margin = kLaneTestRelative * size + kLaneTestAbsolute;
  const LaneVector gap = bound - log_u;
  const LaneMask decided = tested & (squeezed | (magnitude(gap) > margin));
  return {decided, decided & (squeezed | (gap > 0.0)), margin};
}
