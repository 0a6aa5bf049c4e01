// Draws for kSamplerLanes trials side by side, each lane on its own
// generator: the work all lanes share (generator steps, the rejection
// methods' hats, proposals and quick acceptances) is done on LaneVector, a
// lane whose proposal needs the full test (or that takes a rare branch) runs
// it alone with the one-at-a-time samplers' code. Each lane's draws follow
// the distribution of those samplers exactly.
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

// kSamplerLanes xoshiro256** generators, stored word by word so that a step of all
// of them is a handful of vector operations.
class LaneRng {
 public:
  // Lane l starts from Rng(seeds.next()), the lanes in order.
  explicit LaneRng(Rng& seeds);

  // The next word of every lane. The multiplications by 5 and 9 are shifts
  // and adds, which SSE2 and AVX2 have for 64-bit lanes.
  [[gnu::always_inline]] LaneBits next() {
    const LaneBits s1 = s_[1];
    const LaneBits x = (s1 << 2) + s1;
    const LaneBits rotated = (x << 7) | (x >> 57);
    const LaneBits result = (rotated << 3) + rotated;
    const LaneBits t = s1 << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s1;
    s_[1] = s1 ^ s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = (s_[3] << 45) | (s_[3] >> 19);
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

// Lane l ~ Binomial(count[l], p) with params as binomial takes them, each
// count a whole number >= 0. The lanes' draws are independent.
LANE_INLINE LaneVector lane_binomial(LaneRng& rng, LaneVector count, const BinomialParams& params) {
  const LaneVector& n = count;
  const LaneMask btrs = binomial_by_btrs(count, params) & (count < kLaneCountLimit);
  LaneVector k{};
  if (any(btrs)) {
    // BTRS in every lane at once until each that needs a draw has one: every
    // lane takes the words of every round, also once it is done (a wasted
    // pair costs less than a branch per lane), and those words were never
    // looked at, so each lane's accepted proposals stay independent of
    // everything else.
    const BtrsHatOf<LaneVector> hat = btrs_hat(count, params);
    LaneMask pending = btrs;
    do {
      const LaneVector u = lane_uniform(rng.next());
      const LaneVector v = lane_uniform(rng.next());
      const LaneVector x = btrs_proposal(hat, u);
      LaneMask accepted = pending & btrs_quick_accepts(hat, u, v, x);
      const LaneMask tested = pending & ~accepted & btrs_in_range(hat, x);
      if (any(tested)) {
        for (int l = 0; l < kSamplerLanes; ++l) {
          if (tested[l] && binomial_btrs_full_test(static_cast<std::int64_t>(n[l]), params,
                                                   lane_of(hat, l), u[l], v[l], x[l])) {
            accepted[l] = -1;
          }
        }
      }
      k = select(accepted, lane_floor(x), k);
      pending &= ~accepted;
    } while (any(pending));
    if (params.flip) k = select(btrs, count - k, k);
  }
  const LaneMask alone = ~btrs & (count != 0.0);
  if (!any(alone)) return k;
  for (int l = 0; l < kSamplerLanes; ++l) {
    if (!alone[l]) continue;
    k[l] = on_lane(rng, l, [&](Rng& lane) {
      return static_cast<double>(binomial(lane, static_cast<std::int64_t>(n[l]), params));
    });
  }
  return k;
}

// value[l] ~ Gamma(shape[l], 1) for the lanes in wanted, each of those
// shapes >= 1; the other lanes' values mean nothing. The normal and the
// gamma each make one proposal in every lane.
LANE_INLINE LaneVector lane_gamma(LaneRng& rng, LaneVector shape, LaneMask wanted) {
  const Ziggurat& z = ziggurat();
  const LaneBits words = rng.next();
  // The word's independent bits: the layer, the sign and the position.
  const LaneBits layer = words & (kZigguratLayers - 1);
  const LaneVector width{z.x[layer[0]], z.x[layer[1]], z.x[layer[2]], z.x[layer[3]]};
  const LaneVector inner{z.x[layer[0] + 1], z.x[layer[1] + 1], z.x[layer[2] + 1],
                         z.x[layer[3] + 1]};
  const LaneVector position = lane_unit(words) * width;
  const LaneMask inside = position < inner;
  // Bit 8 becomes the sign bit (SSE2 has no comparison of 64-bit words).
  LaneVector normal = vector_of(bits_of(position) ^ ((words >> 8) << 63));
  if (any(wanted & ~inside)) {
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
  if (any(wanted & ~taken)) {
    for (int l = 0; l < kSamplerLanes; ++l) {
      if (!wanted[l] || taken[l]) continue;
      value[l] = on_lane(
          rng, l, [&](Rng& lane) { return gamma_finish(lane, shape[l], normal[l], gamma_u[l]); });
    }
  }
  return value;
}

// Lane l ~ NegativeBinomial(count[l], p), each count a whole number >= 0.
LANE_INLINE LaneVector lane_negative_binomial(LaneRng& rng, LaneVector count,
                                              const NegativeBinomialParams& params) {
  const LaneVector& r = count;
  const LaneMask gamma = negative_binomial_by_gamma(count, params);
  LaneVector drawn{};
  if (any(gamma)) {
    // Poisson(Gamma(r) q / p), each of its draws a proposal in every lane.
    const LaneVector mean = lane_gamma(rng, count, gamma) * params.odds;

    // PTRS as BTRS above. A proposal past kLaneCountLimit is rejected: its
    // chance of acceptance for these means is below the smallest double.
    const LaneMask ptrs = gamma & (mean >= kSmallMean) & (mean < kLaneCountLimit / 4);
    if (any(ptrs)) {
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
        if (any(tested)) {
          LaneMask alone_tested = tested;
          if (lanes_set(tested) >= kPtrsLanesTestedTogether) {
            if (!have_log_mean) {
              log_mean = logarithm(select(ptrs, mean, LaneVector{} + kSmallMean));
              have_log_mean = true;
            }
            const LaneDecisions decisions =
                ptrs_full_decisions(poisson_hat, log_mean, u, v, x, tested);
            accepted |= decisions.accepted;
            alone_tested = tested & ~decisions.decided;
          }
          for (int l = 0; l < kSamplerLanes; ++l) {
            if (alone_tested[l] &&
                poisson_ptrs_full_test(lane_of(poisson_hat, l), u[l], v[l], x[l])) {
              accepted[l] = -1;
            }
          }
        }
        drawn = select(accepted, lane_floor(x), drawn);
        pending &= ~accepted;
      } while (any(pending));
    }
    const LaneMask small_mean = gamma & ~ptrs;
    if (any(small_mean)) {
      for (int l = 0; l < kSamplerLanes; ++l) {
        if (!small_mean[l]) continue;
        drawn[l] =
            on_lane(rng, l, [&](Rng& lane) { return static_cast<double>(poisson(lane, mean[l])); });
      }
    }
  }
  const LaneMask alone = ~gamma & (count != 0.0);
  if (!any(alone)) return drawn;
  for (int l = 0; l < kSamplerLanes; ++l) {
    if (!alone[l]) continue;
    drawn[l] = on_lane(rng, l, [&](Rng& lane) {
      return static_cast<double>(negative_binomial(lane, static_cast<std::int64_t>(r[l]), params));
    });
  }
  return drawn;
}
