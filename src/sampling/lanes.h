// Draws for kSamplerLanes trials side by side, each lane on its own
// generator: the work all lanes share (generator steps, the rejection
// methods' hats, proposals, quick acceptances and, where they are sure to
// decide as the one-at-a-time full tests do, the full tests of
// lane_full_tests.h) is done on LaneVector; a lane left undecided (or that
// takes a rare branch) runs it alone with the one-at-a-time samplers' code.
// The small counts (one trial, the inversions, the geometrics) are drawn on
// LaneVector too where two lanes or more need one and the unit says they
// pay (kSmallCountsAsVectors, lane_vector.h), each lane advancing its own
// generator only, bit for bit as those samplers draw them on that lane.
// Each lane's draws follow the distribution of those samplers exactly.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "sampling/discrete_samplers.h"
#include "sampling/lane_full_tests.h"
#include "sampling/lane_vector.h"
#include "sampling/random.h"

inline constexpr int kSamplerLanes = 4;

// One value per lane. Counts are held as doubles, exact far past any count a
// trial reaches (see kLaneCountLimit): the vector units convert doubles, not
// 64-bit integers.
using Lanes = std::array<double, kSamplerLanes>;
static_assert(sizeof(LaneVector) == sizeof(Lanes));

// x << shift, kept a shift. LLVM folds a shift of a word and an add of the
// word into a multiplication, which WebAssembly has for 64-bit lanes but
// engines emulate in several instructions; an empty asm on each half hides
// the shifted word from that fold there.
LANE_INLINE LaneBits kept_shift_left(LaneBits x, int shift) {
  const LaneBits shifted = x << shift;
#if defined(__wasm_simd128__)
  auto halves = halves_of<LaneWordHalf>(shifted);
  asm("" : "+r"(halves[0]));
  asm("" : "+r"(halves[1]));
  return joined_halves<LaneBits>(halves);
#else
  return shifted;
#endif
}

// kSamplerLanes xoshiro256** generators, stored word by word so that a step of all
// of them is a handful of vector operations.
// Aligned to its vectors' size: code for the baseline instruction set
// gives those only 16 bytes, and the AVX2 code's aligned loads of a LaneRng
// it did not place itself would fault.
class alignas(32) LaneRng {
 public:
  // Lane l starts from Rng(seeds.next()), the lanes in order.
  explicit LaneRng(Rng& seeds);

  // The next word of every lane. The multiplications by 5 and 9 are shifts
  // and adds, which SSE2 and AVX2 have for 64-bit lanes.
  [[gnu::always_inline]] LaneBits next() {
    const LaneBits s1 = s_[1];
    const LaneBits x = kept_shift_left(s1, 2) + s1;
    const LaneBits rotated = (x << 7) | (x >> 57);
    const LaneBits result = kept_shift_left(rotated, 3) + rotated;
    const LaneBits t = s1 << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s1;
    s_[1] = s1 ^ s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = (s_[3] << 45) | (s_[3] >> 19);
    return result;
  }

  // As next(), for the lanes in taking only: the others keep their state, so
  // that each lane takes exactly the words its own draws need.
  [[gnu::always_inline]] LaneBits next(LaneMask taking) {
    const LaneBits before[4] = {s_[0], s_[1], s_[2], s_[3]};
    const LaneBits result = next();
    const auto keep = (LaneBits)taking;
    for (int w = 0; w < 4; ++w) s_[w] = (s_[w] & keep) | (before[w] & ~keep);
    return result;
  }

  // Lane l's generator, to draw from alone, and put back after.
  Rng lane(int l) const {
    assert(l >= 0 && l < kSamplerLanes);
    return Rng({s_[0][l], s_[1][l], s_[2][l], s_[3][l]});
  }
  void set_lane(int l, const Rng& rng) {
    for (int w = 0; w < 4; ++w) s_[w][l] = rng.state()[w];
  }

 private:
  LaneBits s_[4] = {};
};

// A uniform on the open interval (0, 1) from each word's top 52 bits,
// centred in their cell: the bits become a double's mantissa, which needs no
// integer to double conversion (the vector units have none for 64 bits).
// Exact: 1 + j 2^-52 minus (1 - 2^-53) is (2j + 1) 2^-53.
LANE_INLINE LaneVector lane_uniform(LaneBits words) {
  return vector_of((words >> 12) | 0x3FF0000000000000ULL) - (1.0 - 0x1p-53);
}

// uniform_open's uniform of each word, bit for bit. Its top 53 bits j as a
// double without an integer conversion: the low 52 as the mantissa of 2^52 +
// (j mod 2^52), then 2^52 taken off again unless j's top bit is set.
LANE_INLINE LaneVector lane_uniform_open(LaneBits words) {
  constexpr std::uint64_t kTwo52 = 0x4330000000000000ULL;  // 2^52's bits
  const LaneVector low = vector_of(((words >> 11) & ((1ULL << 52) - 1)) | kTwo52);
  const LaneVector off = vector_of(((words >> 63) - 1) & kTwo52);
  return uniform_open_of(low - off);
}

// As lane_uniform, on [0, 1): j 2^-52.
LANE_INLINE LaneVector lane_unit(LaneBits words) {
  return vector_of((words >> 12) | 0x3FF0000000000000ULL) - 1.0;
}

// Runs draw(rng) -> double on lane l's own generator.
template <class Draw>
double on_lane(LaneRng& rng, int l, Draw draw) {
  Rng lane = rng.lane(l);
  const double value = draw(lane);
  rng.set_lane(l, lane);
  return value;
}

// Lane l's part of a hat, for its full test.
LANE_INLINE BtrsHat lane_of(const BtrsHatOf<LaneVector>& hat, int l) {
  return {hat.a[l], hat.b[l], hat.c[l], hat.v_r[l], hat.end[l]};
}
LANE_INLINE PtrsHat lane_of(const PtrsHatOf<LaneVector>& hat, int l) {
  return {hat.a[l], hat.b[l], hat.mean[l], hat.v_r[l]};
}

// Below this, a count's floor and the proposals around it are whole doubles
// that lane_floor takes: every count a trial can reach, by far.
inline constexpr double kLaneCountLimit = 0x1p52;

// The inversions' ratios P(k) / P(k - 1), lane by lane, for lane_inversion.
struct BinomialInversionSteps {
  LaneVector n;
  const BinomialParams& params;
  LANE_INLINE LaneVector ratio(LaneVector k) const {
    return binomial_inversion_ratio(n, k, params);
  }
};
struct NegativeBinomialInversionSteps {
  LaneVector r;
  const NegativeBinomialParams& params;
  LANE_INLINE LaneVector ratio(LaneVector k) const {
    return negative_binomial_inversion_ratio(r, k, params);
  }
};

// Lane l's draw by inversion from P(0) = first[l] for the lanes in wanted,
// the others 0: sequential_search step for step in every lane at once, each
// lane taking only its own words, so that its draw is the one-at-a-time
// sampler's bit for bit; a search that rounding ran out of mass (below
// kTinyMass) starts over on that lane's next word. The binomial's bound
// k <= n needs no test of its own: the step past n makes the mass 0, which
// ends the search unfound, as the bound does.
template <class Unit, class Steps>
LANE_INLINE LaneVector lane_inversion(LaneRng& rng, LaneMask wanted, LaneVector first,
                                      const Steps& steps) {
  LaneVector drawn{};
  LaneMask pending = wanted;
  do {
    LaneVector u = lane_uniform_open(rng.next(pending));
    LaneVector f = first;
    LaneVector k{};
    LaneMask searching = pending & (u > f) & (f >= kTinyMass);
    while (Unit::any(searching)) {
      u = select(searching, u - f, u);
      k = select(searching, k + 1.0, k);
      f = select(searching, f * steps.ratio(k), f);
      searching &= (u > f) & (f >= kTinyMass);
    }
    const LaneMask done = pending & (u <= f);
    drawn = select(done, k, drawn);
    pending &= ~done;
  } while (Unit::any(pending));
  return drawn;
}

// inversion_start(n[l], params) for the lanes in wanted (the others' mean
// nothing): the kept starts in one gather, the others lane by lane.
template <class Unit, class Params>
LANE_INLINE LaneVector lane_inversion_starts(LaneVector n, LaneMask wanted, const Params& params,
                                             const InversionStarts<Params>* starts) {
  LaneVector first{};
  LaneMask alone = wanted;
  if (starts) {
    const LaneMask kept = wanted & (n < starts->kept());
    first = Unit::gather(starts->table(), whole_bits(select(kept, n, LaneVector{})));
    alone &= ~kept;
    if (!Unit::any(alone)) return first;
  }
  for (int l = 0; l < kSamplerLanes; ++l) {
    if (alone[l]) first[l] = inversion_start(n[l], params);
  }
  return first;
}

// Lane l ~ Binomial(count[l], p) with params as binomial takes them, each
// count a whole number >= 0. The lanes' draws are independent.
template <class Unit = BaselineLanes>
LANE_INLINE LaneVector lane_binomial(LaneRng& rng, LaneVector count, const BinomialParams& params,
                                     const BinomialInversionStarts* starts = nullptr) {
  const LaneVector& n = count;
  const LaneMask btrs = binomial_by_btrs(count, params) & (count < kLaneCountLimit);
  LaneVector k{};
  if (Unit::any(btrs)) {
    // BTRS in every lane at once until each that needs a draw has one: every
    // lane takes the words of every round, also once it is done (a wasted
    // pair costs less than a branch per lane), and those words were never
    // looked at, so each lane's accepted proposals stay independent of
    // everything else.
    const BtrsHatOf<LaneVector> hat = btrs_hat(count, params);
    // The full tests' constants, the same each round.
    const LaneVector mode = Unit::floor((count + 1.0) * params.p);
    const LaneVector alpha = btrs_alpha(count, params, hat);
    LaneMask pending = btrs;
    do {
      const LaneVector u = lane_uniform(rng.next());
      const LaneVector v = lane_uniform(rng.next());
      const LaneVector x = btrs_proposal(hat, u);
      LaneMask accepted = pending & btrs_quick_accepts(hat, u, v, x);
      const LaneMask tested = pending & ~accepted & btrs_in_range(hat, x);
      if (Unit::any(tested)) {
        const LaneDecisions decisions =
            btrs_squeeze_decisions<Unit>(count, params, hat, mode, alpha, u, v, x, tested);
        accepted |= decisions.accepted;
        const LaneMask alone_tested = tested & ~decisions.decided;
        if (Unit::any(alone_tested)) {
          for (int l = 0; l < kSamplerLanes; ++l) {
            if (alone_tested[l] &&
                binomial_btrs_full_test(static_cast<std::int64_t>(n[l]), params, lane_of(hat, l),
                                        u[l], v[l], x[l], ConvexSqueeze::kTried)) {
              accepted[l] = -1;
            }
          }
        }
      }
      k = select(accepted, x, k);
      pending &= ~accepted;
    } while (Unit::any(pending));
    // The accepted proposals' floors, once; the other lanes' 0 stays 0.
    k = Unit::floor(k);
    if (params.flip) k = select(btrs, count - k, k);
  }
  LaneMask alone = ~btrs & (count != 0.0);
  if (!Unit::any(alone)) return k;
  // One trial, and inversion, in every lane at once; a lone lane's search
  // costs less on its own.
  if (Unit::kSmallCountsAsVectors && params.p > 0.0 && lanes_set(alone) > 1) {
    const LaneMask one = alone & (count == 1.0);
    const LaneMask inversion = alone & (count > 1.0) & (count < kLaneCountLimit);
    LaneVector small{};
    if (Unit::any(one)) {
      const LaneVector u = lane_uniform_open(rng.next(one));
      small = select(u < params.p, LaneVector{} + 1.0, small);
    }
    if (Unit::any(inversion)) {
      const LaneVector first = lane_inversion_starts<Unit>(count, inversion, params, starts);
      small =
          select(inversion,
                 lane_inversion<Unit>(rng, inversion, first, BinomialInversionSteps{count, params}),
                 small);
    }
    if (params.flip) small = count - small;
    k = select(one | inversion, small, k);
    alone &= ~(one | inversion);
    if (!Unit::any(alone)) return k;
  }
  for (int l = 0; l < kSamplerLanes; ++l) {
    if (!alone[l]) continue;
    k[l] = on_lane(rng, l, [&](Rng& lane) {
      return static_cast<double>(binomial(lane, static_cast<std::int64_t>(n[l]), params, starts));
    });
  }
  return k;
}

// value[l] ~ Gamma(shape[l], 1) for the lanes in wanted, each of those
// shapes >= 1; the other lanes' values mean nothing. The normal and the
// gamma each make one proposal in every lane.
// z is ziggurat(), which a caller drawing many can look up once.
template <class Unit = BaselineLanes>
LANE_INLINE LaneVector lane_gamma(LaneRng& rng, LaneVector shape, LaneMask wanted,
                                  const Ziggurat& z = ziggurat()) {
  const LaneBits words = rng.next();
  // The word's independent bits: the layer, the sign and the position.
  const LaneBits layer = words & (kZigguratLayers - 1);
  const LaneVector width = Unit::gather(z.x, layer);
  const LaneVector inner = Unit::gather(z.x, layer + 1);
  const LaneVector position = lane_unit(words) * width;
  const LaneMask inside = position < inner;
  // Bit 8 becomes the sign bit (SSE2 has no comparison of 64-bit words).
  LaneVector normal = vector_of(bits_of(position) ^ ((words >> 8) << 63));
  if (Unit::any(wanted & ~inside)) {
    for (int l = 0; l < kSamplerLanes; ++l) {
      if (!wanted[l] || inside[l]) continue;
      normal[l] = on_lane(rng, l, [&](Rng& lane) {
        return standard_normal_finish(lane, layer[l], ((words[l] >> 8) & 1) != 0, position[l]);
      });
    }
  }

  const GammaHatOf<LaneVector> hat = gamma_hat(shape);
  const LaneVector t = hat.c * normal;
  const LaneVector gamma_u = lane_uniform(rng.next());
  const LaneMask taken = (t > -1.0) & gamma_quick_accepts(normal, gamma_u);
  LaneVector value = gamma_value(hat, t);
  LaneMask alone = wanted & ~taken;
  if (!Unit::any(alone)) return value;
  // The full test in every lane at once where it is sure to decide as
  // gamma_finish's does: an accepted lane keeps its value, a rejected one
  // goes on to gamma_finish's next proposals.
  const LaneDecisions decisions =
      gamma_full_decisions<Unit>(hat, normal, t, gamma_u, alone & (t > -1.0));
  alone &= ~decisions.accepted;
  if (!Unit::any(alone)) return value;
  for (int l = 0; l < kSamplerLanes; ++l) {
    if (!alone[l]) continue;
    value[l] = on_lane(rng, l, [&](Rng& lane) {
      return decisions.decided[l] ? gamma_variate(lane, shape[l])
                                  : gamma_finish(lane, shape[l], normal[l], gamma_u[l]);
    });
  }
  return value;
}

// The geometric draws' slack about their quotient, far past the few ulps by
// which the vector's logarithm and std::log differ, and the largest
// quotient they take so.
inline constexpr double kGeometricSlack = 0x1p-46;
inline constexpr double kGeometricSure = 0x1p51;

// Lane l ~ NegativeBinomial(count[l], p), each count a whole number >= 0.
template <class Unit = BaselineLanes>
LANE_INLINE LaneVector
lane_negative_binomial(LaneRng& rng, LaneVector count, const NegativeBinomialParams& params,
                       const NegativeBinomialInversionStarts* starts = nullptr) {
  const LaneVector& r = count;
  const LaneMask gamma = negative_binomial_by_gamma(count, params);
  LaneVector drawn{};
  if (Unit::any(gamma)) {
    // Poisson(Gamma(r) q / p), each of its draws a proposal in every lane.
    const LaneVector mean = lane_gamma<Unit>(rng, count, gamma) * params.odds;

    // PTRS as BTRS above. A proposal past kLaneCountLimit is rejected: its
    // chance of acceptance for these means is below the smallest double.
    const LaneMask ptrs = gamma & (mean >= kSmallMean) & (mean < kLaneCountLimit / 4);
    if (Unit::any(ptrs)) {
      const PtrsHatOf<LaneVector> poisson_hat = ptrs_hat(mean);
      // log(mean) once a round first tests lanes together.
      LaneVector log_mean{};
      bool have_log_mean = false;
      LaneMask pending = ptrs;
      do {
        const LaneVector u = lane_uniform(rng.next());
        const LaneVector v = lane_uniform(rng.next());
        const LaneVector x = ptrs_proposal(poisson_hat, u);
        const LaneMask fits = x < kLaneCountLimit;
        LaneMask accepted = pending & fits & ptrs_quick_accepts(poisson_hat, u, v, x);
        const LaneMask tested = pending & fits & ~accepted & ptrs_in_range(x);
        if (Unit::any(tested)) {
          const LaneDecisions ranged = ptrs_range_decisions<Unit>(poisson_hat, u, v, x, tested);
          accepted |= ranged.accepted;
          LaneMask alone_tested = tested & ~ranged.decided;
          if (lanes_set(alone_tested) >= kPtrsLanesTestedTogether) {
            if (!have_log_mean) {
              log_mean = logarithm(select(ptrs, mean, LaneVector{} + kSmallMean));
              have_log_mean = true;
            }
            const LaneDecisions decisions =
                ptrs_full_decisions<Unit>(poisson_hat, log_mean, u, v, x, alone_tested);
            accepted |= decisions.accepted;
            alone_tested &= ~decisions.decided;
          }
          for (int l = 0; l < kSamplerLanes; ++l) {
            if (alone_tested[l] &&
                poisson_ptrs_full_test(lane_of(poisson_hat, l), u[l], v[l], x[l])) {
              accepted[l] = -1;
            }
          }
        }
        drawn = select(accepted, x, drawn);
        pending &= ~accepted;
      } while (Unit::any(pending));
      drawn = Unit::floor(drawn);
    }
    const LaneMask small_mean = gamma & ~ptrs;
    if (Unit::any(small_mean)) {
      for (int l = 0; l < kSamplerLanes; ++l) {
        if (!small_mean[l]) continue;
        drawn[l] =
            on_lane(rng, l, [&](Rng& lane) { return static_cast<double>(poisson(lane, mean[l])); });
      }
    }
  }
  // No failures at all when q is 0; else inversion, and a sum of up to
  // kGeometricSumLimit geometrics (one for r == 1), in every lane at once,
  // but for a lone lane, whose draw costs less on its own.
  const LaneMask alone = ~gamma & (count != 0.0);
  if (!Unit::any(alone) || params.q == 0.0) return drawn;
  if (!Unit::kSmallCountsAsVectors || lanes_set(alone) == 1) {
    for (int l = 0; l < kSamplerLanes; ++l) {
      if (!alone[l]) continue;
      drawn[l] = on_lane(rng, l, [&](Rng& lane) {
        return static_cast<double>(
            negative_binomial(lane, static_cast<std::int64_t>(r[l]), params, starts));
      });
    }
    return drawn;
  }
  const LaneMask inversion = alone & (count > 1.0) & (count * params.odds < kSmallMean);
  if (Unit::any(inversion)) {
    const LaneVector first = lane_inversion_starts<Unit>(count, inversion, params, starts);
    drawn = select(
        inversion,
        lane_inversion<Unit>(rng, inversion, first, NegativeBinomialInversionSteps{count, params}),
        drawn);
  }
  const LaneMask geometric = alone & ~inversion;
  assert(!Unit::any(geometric & (count > static_cast<double>(kGeometricSumLimit))));
  if (!Unit::any(geometric)) return drawn;
  // The vector's draws add up exactly as doubles: kGeometricSumLimit of them,
  // each below 2^51. Those of std::log, which may be far larger, add up as
  // whole numbers, the sum made a double once as one-at-a-time sums do.
  LaneVector sums{};
  std::int64_t alone_sums[kSamplerLanes] = {};
  bool any_alone = false;
  for (double i = 0.0;; i += 1.0) {
    const LaneMask taking = geometric & (count > i);
    if (!Unit::any(taking)) break;
    const LaneVector u = lane_uniform_open(rng.next(taking));
    // geometric_of's quotient with the vector's logarithm, which lies
    // within a few ulps of std::log's: where the floor is the same a slack
    // of far more away on either side, it is geometric_of's draw; the other
    // lanes take std::log's own rounding.
    const LaneVector y = logarithm(u) / params.log_q;
    const LaneVector floor_y = Unit::floor(y);
    const LaneMask sure = taking & (y < kGeometricSure) &
                          (Unit::floor(y * (1.0 - kGeometricSlack)) == floor_y) &
                          (Unit::floor(y * (1.0 + kGeometricSlack)) == floor_y);
    sums = select(sure, sums + floor_y, sums);
    const LaneMask alone_taking = taking & ~sure;
    if (!Unit::any(alone_taking)) continue;
    any_alone = true;
    for (int l = 0; l < kSamplerLanes; ++l) {
      if (alone_taking[l]) alone_sums[l] += geometric_of(u[l], params);
    }
  }
  if (any_alone) {
    for (int l = 0; l < kSamplerLanes; ++l) {
      sums[l] = static_cast<double>(static_cast<std::int64_t>(sums[l]) + alone_sums[l]);
    }
  }
  return select(geometric, sums, drawn);
}
