// The full tests of BTRS and PTRS for all tested lanes at once. Each lane is
// decided only where its decision is sure to be the one the one-at-a-time
// full test makes; the others (a share of about twice the margin below, in
// log(scaled_v)) are left undecided, for that test to decide.
//
// The lanes' samplers meet about one and a half tested lanes a round, and
// the work here costs about as much as two one-at-a-time tests: PTRS's
// decisions are taken for rounds that test kPtrsLanesTestedTogether lanes or
// more, a lone lane's by the scalar test. BTRS's one-at-a-time test is
// cheaper still (mostly the short product near the mode), and its decisions
// here cost more than that at every number of lanes that bench/
// instructions.sh met, so its lanes keep the scalar test.
//
// Why a decision far enough from the boundary is the scalar test's: each of
// the scalar test's ways to decide (the product near the mode, the squeezes,
// the comparison of logarithms) agrees with the exact comparison of
// log(scaled_v) and log(f(k) / f(m)) (or log f(k)) wherever the two lie
// farther apart than that way's own error: below 16 ulps of the magnitudes
// of the terms it sums (the factorials' Stirling terms, d log(p / q),
// log(scaled_v); the squeeze's bounds are below d in size), plus the
// factorial table's half ulps and the product's (5 d + 1) 2^-53. The vector
// computes the same sums with logarithms within 3 ulps and its own rounding,
// its error below the same kind of bound. kLaneTestRelative and
// kLaneTestAbsolute are far above both together, so where the vector's gap
// exceeds the margin, the exact comparison, and so the scalar test, goes the
// same way.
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
LANE_INLINE LaneVector lane_table_log_factorial(LaneVector j) {
  const LaneVector clamped =
      select(j < kFactorialTable - 1.0, j, LaneVector{} + (kFactorialTable - 1.0));
  // A whole number below 2^52 plus 2^52 has the number in its low bits.
  const LaneBits index = bits_of(clamped + 0x1p52) & (kFactorialTable - 1);
  const auto& table = log_factorial_table();
  return LaneVector{table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
}

// log a! - log b!, as log_factorial_difference takes it, for whole a >= 1 and
// b >= 0 with log_a = log a, and the magnitude of the terms it sums (with
// the error of log b, taken as log a - log(a / b)). Only the lanes in wanted
// mean anything.
struct LaneLogFactorialDifference {
  LaneVector value;
  LaneVector size;
};
template <class Unit = BaselineLanes>
LANE_INLINE LaneLogFactorialDifference lane_log_factorial_difference(LaneVector a, LaneVector b,
                                                                     LaneVector log_a,
                                                                     LaneMask wanted) {
  // Each of the three ways only where a lane takes it: most draws take one.
  const LaneMask large_a = a >= kFactorialTable;
  const LaneMask large_b = b >= kFactorialTable;
  const LaneMask stirling = wanted & large_a & large_b;
  const LaneMask mixed = wanted & (large_a ^ large_b);
  LaneVector value{};
  LaneVector size{};  // the table's own errors are in kLaneTestAbsolute
  if (Unit::any(wanted & ~large_a & ~large_b)) {
    value = lane_table_log_factorial(a) - lane_table_log_factorial(b);
  }
  if (!Unit::any(stirling | mixed)) return {value, size};
  // log(a / b), and from it log b, where b is past the table.
  const LaneVector ratio = logarithm_1p(select(large_b, (a - b) / b, LaneVector{}));
  const LaneVector log_b = log_a - ratio;
  if (Unit::any(stirling)) {
    const LaneVector d = magnitude(a - b);
    value = select(stirling, stirling_factorial_difference(a, b, ratio, log_b), value);
    size = select(stirling, (a + 0.5 + d) * magnitude(ratio) + d * (magnitude(log_b) + 1.0) + 1.0,
                  size);
  }
  if (Unit::any(mixed)) {
    const auto whole = [&](LaneVector j, LaneVector log_j) {
      return select(j < kFactorialTable, lane_table_log_factorial(j),
                    stirling_log_factorial(j, log_j));
    };
    value = select(mixed, whole(a, log_a) - whole(b, log_b), value);
    size = select(mixed, (a + b + 1.0) * (magnitude(log_a) + magnitude(ratio) + 1.0) + 2.0, size);
  }
  return {value, size};
}

// binomial_btrs_full_test for the lanes of one lane_binomial draw, each
// lane drawing by BTRS: made once for the draw, it decides the tested
// lanes of each round of proposals.
template <class Unit = BaselineLanes>
class BtrsLaneFullTest {
 public:
  LANE_INLINE BtrsLaneFullTest(LaneVector n, const BinomialParams& bp,
                               const BtrsHatOf<LaneVector>& hat)
      : n_(n), bp_(bp), hat_(hat), m_(lane_floor((n + 1.0) * bp.p)) {}

  // The lanes in tested have their proposal x in range and not quickly accepted.
  LANE_INLINE LaneDecisions decide(LaneVector u, LaneVector v, LaneVector x, LaneMask tested) {
    assert(!Unit::any(tested & ~btrs_in_range(hat_, x)));
    const LaneVector k = select(tested, lane_floor(x), m_);
    const LaneVector scaled_v = btrs_scaled_v(n_, bp_, hat_, u, v);
    const LaneVector distance = magnitude(k - m_);
    const LaneMask near = tested & (distance <= static_cast<double>(kBinomialProductSteps));
    LaneDecisions out{};
    if (Unit::any(near)) {
      // The scalar test's own products, bit for bit, and so its decision:
      // where its convex squeeze decides first, the products decide alike
      // (see binomial_convex_squeeze).
      const LaneVector low = select(k < m_, k, m_);
      const LaneVector steps = select(near, distance, LaneVector{});
      const LaneVector scale = 1.0 / hat_.c;
      LaneVector up = LaneVector{} + 1.0;
      LaneVector down = up;
      for (double i = 1.0; Unit::any(steps >= i); i += 1.0) {
        LaneVector next_up = up;
        LaneVector next_down = down;
        binomial_product_step(n_, bp_, scale, low + i, next_up, next_down);
        const LaneMask step = steps >= i;
        up = select(step, next_up, up);
        down = select(step, next_down, down);
      }
      out.decided = near;
      out.accepted = near & binomial_product_accepts(k, m_, scaled_v, up, down);
    }
    const LaneMask far = tested & ~near;
    if (!Unit::any(far)) return out;
    // The scalar test's first step past the products, bit for bit: the
    // squeeze's range against log_range.
    const LaneVector npq = n_ * bp_.p * bp_.q;
    const LaneMask squeezed = far & binomial_squeeze_applies(distance, npq);
    if (Unit::any(squeezed)) {
      const LogRangeOf<LaneVector> range = binomial_log_ratio_range_of(distance, npq);
      const LogRangeOf<LaneVector> near_v = log_range_of(scaled_v);
      const LaneMask below = squeezed & (near_v.high < range.low);
      const LaneMask above = squeezed & (near_v.low > range.high);
      out.decided |= below | above;
      out.accepted |= below;
    }
    const LaneMask rest = far & ~out.decided;
    if (!Unit::any(rest)) return out;
    // The logarithms of the factorials, to within the margin.
    if (!have_logs_) {
      log_m_ = logarithm(m_);
      log_rest_ = logarithm(n_ - m_);
      have_logs_ = true;
    }
    const LaneVector log_v = logarithm(scaled_v);
    const LaneLogFactorialDifference to_mode =
        lane_log_factorial_difference<Unit>(m_, k, log_m_, rest);
    const LaneLogFactorialDifference rest_to_mode =
        lane_log_factorial_difference<Unit>(n_ - m_, n_ - k, log_rest_, rest);
    const LaneVector d = k - m_;
    const LaneVector log_f = to_mode.value + rest_to_mode.value + d * bp_.log_ratio;
    const LaneVector size = to_mode.size + rest_to_mode.size +
                            magnitude(d) * (std::abs(bp_.log_ratio) + 2.0) + magnitude(log_v);
    out.margin = kLaneTestRelative * size + kLaneTestAbsolute;
    const LaneVector gap = log_f - log_v;
    const LaneMask decided = rest & (magnitude(gap) > out.margin);
    out.decided |= decided;
    out.accepted |= decided & (gap > 0.0);
    return out;
  }

 private:
  LaneVector n_;
  const BinomialParams& bp_;
  const BtrsHatOf<LaneVector>& hat_;
  LaneVector m_;  // the mode
  // log m and log(n - m), once a lane needs them.
  LaneVector log_m_{};
  LaneVector log_rest_{};
  bool have_logs_ = false;
};

// binomial_btrs_full_test's decisions for the lanes in tested of one
// lane_binomial draw by BTRS (n, its hat, m = floor((n + 1) p) its mode),
// each with its proposal x in range and not quickly accepted. At the mode
// f(k) / f(m) is 1, and the comparison is the product test's, bit for bit;
// elsewhere the convex squeeze decides, with the one-at-a-time squeeze's
// operations lane by lane, and so always as the full test does (see
// binomial_convex_squeeze); the lanes it leaves are undecided.
template <class Unit = BaselineLanes>
LANE_INLINE LaneDecisions btrs_squeeze_decisions(LaneVector n, const BinomialParams& bp,
                                                 const BtrsHatOf<LaneVector>& hat, LaneVector m,
                                                 LaneVector u, LaneVector v, LaneVector x,
                                                 LaneMask tested) {
  assert(!Unit::any(tested & ~btrs_in_range(hat, x)));
  const LaneVector k = select(tested, lane_floor(select(tested, x, LaneVector{})), m);
  const LaneVector scaled_v = btrs_scaled_v(n, bp, hat, u, v);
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
  const LaneBits steps = bits_of(select(squeezed, distance, LaneVector{} + 1.0) + 0x1p52) &
                         ((std::uint64_t{1} << 52) - 1);
  const SqueezeBoundsOf<LaneVector> bounds = binomial_convex_bounds(
      n, bp, first, last, k > m, steps, [](LaneMask set) { return Unit::any(set); });
  const LaneMask rejected = squeezed & binomial_convex_rejects(bounds, scaled_v);
  const LaneMask accepted = squeezed & ~rejected & binomial_convex_accepts(bounds, scaled_v);
  out.decided |= rejected | accepted;
  out.accepted |= accepted;
  return out;
}

// poisson_ptrs_full_test's decisions for the lanes in tested, each of which
// draws by PTRS with its proposal x in range and not quickly accepted, from
// log_mean = log(hat.mean).
template <class Unit = BaselineLanes>
LANE_INLINE LaneDecisions ptrs_full_decisions(const PtrsHatOf<LaneVector>& hat, LaneVector log_mean,
                                              LaneVector u, LaneVector v, LaneVector x,
                                              LaneMask tested) {
  assert(!Unit::any(tested & ~ptrs_in_range(x)));
  const LaneVector k = select(tested, lane_floor(x), LaneVector{} + kFactorialTable);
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
    const LaneVector log_factorial = lane_table_log_factorial(k);
    log_f = select(by_table, poisson_log_pmf_by_table(k, mean, log_mean, log_factorial), log_f);
    size = select(by_table, mean + k * magnitude(log_mean) + log_factorial, size);
  }
  const LaneVector margin = kLaneTestRelative * (size + magnitude(log_v)) + kLaneTestAbsolute;
  const LaneVector gap = log_f - log_v;
  const LaneMask decided = tested & (outright | (magnitude(gap) > margin));
  return {decided, decided & ~outright & (gap > 0.0), margin};
}
