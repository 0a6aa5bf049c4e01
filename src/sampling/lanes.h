// Draws for kSamplerLanes trials side by side, each lane on its own generator: the
// work all lanes share (generator steps, the rejection methods' hats,
// proposals and quick acceptances) is written as loops over the lanes, which
// the compiler turns into vector instructions; a lane whose proposal needs
// more finishes alone with the one-at-a-time samplers. Each lane's draws
// follow the distribution of those samplers exactly.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "sampling/discrete_samplers.h"
#include "sampling/lane_vector.h"
#include "sampling/random.h"

inline constexpr int kSamplerLanes = 4;

// One value per lane. Counts are held as doubles, exact below 2^53, which no
// trial's count comes near: the vector units convert doubles, not 64-bit
// integers.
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

// floor(x) for 0 <= x < 2^52, without a conversion to an integer: adding
// 2^52 rounds x to an integer, which is one too high when it rounded up.
LANE_INLINE LaneVector lane_floor(LaneVector x) {
  const LaneVector rounded = (x + 0x1p52) - 0x1p52;
  return select(rounded > x, rounded - 1.0, rounded);
}

// Runs draw(rng) -> double on lane l's own generator.
template <class Draw>
double on_lane(LaneRng& rng, int l, Draw draw) {
  Rng lane = rng.lane(l);
  const double value = draw(lane);
  rng.set_lane(l, lane);
  return value;
}

// out[l] ~ Binomial(n[l], p) with params as binomial takes them, each n[l] a
// whole number >= 0. The lanes' draws are independent.
LANE_INLINE void lane_binomial(LaneRng& rng, const Lanes& n, const BinomialParams& params,
                               Lanes& out) {
  const LaneVector count = load(n);
  const LaneMask btrs = count * params.p >= kSmallMean;  // binomial_by_btrs, lane by lane
  LaneVector k{};
  LaneMask quick{};
  LaneVector u{};
  LaneVector v{};
  if (any(btrs)) {
    // One proposal in every lane, also where it is not needed: a wasted pair
    // of words costs less than a lane-by-lane branch.
    u = lane_uniform(rng.next());
    v = lane_uniform(rng.next());
    const BtrsHatOf<LaneVector> hat = btrs_hat(count, params);
    const LaneVector x = btrs_proposal(hat, u);
    quick = btrs & btrs_quick_accepts(hat, u, v, x) & (x < 0x1p52);
    k = lane_floor(x);
    if (params.flip) k = count - k;
  }
  store(k, out);
  if (!any(~quick)) return;
  for (int l = 0; l < kSamplerLanes; ++l) {
    if (quick[l]) continue;
    if (n[l] == 0.0) {
      out[l] = 0.0;
    } else if (btrs[l]) {
      const auto drawn = on_lane(rng, l, [&](Rng& lane) {
        return static_cast<double>(
            binomial_btrs_finish(lane, static_cast<std::int64_t>(n[l]), params, u[l], v[l]));
      });
      out[l] = params.flip ? n[l] - drawn : drawn;
    } else {
      out[l] = on_lane(rng, l, [&](Rng& lane) {
        return static_cast<double>(binomial(lane, static_cast<std::int64_t>(n[l]), params));
      });
    }
  }
}

// out[l] ~ NegativeBinomial(r[l], p), each r[l] a whole number >= 0.
LANE_INLINE void lane_negative_binomial(LaneRng& rng, const Lanes& r,
                                        const NegativeBinomialParams& params, Lanes& out) {
  const LaneVector count = load(r);
  // negative_binomial_by_gamma, lane by lane.
  const LaneMask gamma = params.q == 0.0 ? LaneMask{}
                                         : (count > static_cast<double>(kGeometricSumLimit)) &
                                               (count * params.odds >= kSmallMean);
  LaneMask done{};
  if (any(gamma)) {
    // Poisson(Gamma(r) q / p), each of its draws a proposal in every lane.
    const Ziggurat& z = ziggurat();
    const LaneBits words = rng.next();
    // The word's independent bits: the layer, the sign and the position.
    const LaneBits layer = words & (kZigguratLayers - 1);
    const LaneVector width{z.x[layer[0]], z.x[layer[1]], z.x[layer[2]], z.x[layer[3]]};
    const LaneVector inner{z.x[layer[0] + 1], z.x[layer[1] + 1], z.x[layer[2] + 1],
                           z.x[layer[3] + 1]};
    const LaneVector position = lane_unit(words) * width;
    const LaneMask inside = position < inner;
    const LaneMask negative = ((words >> 8) & 1) != 0;
    LaneVector normal = select(negative, -position, position);
    if (any(gamma & ~inside)) {
      for (int l = 0; l < kSamplerLanes; ++l) {
        if (!gamma[l] || inside[l]) continue;
        normal[l] = on_lane(rng, l, [&](Rng& lane) {
          return standard_normal_finish(lane, layer[l], negative[l] != 0, position[l]);
        });
      }
    }

    const GammaHatOf<LaneVector> hat = gamma_hat(count);
    const LaneVector t = hat.c * normal;
    const LaneVector gamma_u = lane_uniform(rng.next());
    const LaneMask taken = (t > -1.0) & gamma_quick_accepts(normal, gamma_u);
    LaneVector mean = gamma_value(hat, t) * params.odds;
    if (any(gamma & ~taken)) {
      for (int l = 0; l < kSamplerLanes; ++l) {
        if (!gamma[l] || taken[l]) continue;
        mean[l] =
            on_lane(rng, l,
                    [&](Rng& lane) { return gamma_finish(lane, r[l], normal[l], gamma_u[l]); }) *
            params.odds;
      }
    }

    const LaneVector u = lane_uniform(rng.next());
    const LaneVector v = lane_uniform(rng.next());
    const PtrsHatOf<LaneVector> poisson_hat = ptrs_hat(mean);
    const LaneVector x = ptrs_proposal(poisson_hat, u);
    const LaneMask quick =
        (mean >= kSmallMean) & ptrs_quick_accepts(poisson_hat, u, v, x) & (x < 0x1p52);
    store(lane_floor(x), out);
    done = gamma & quick;
    for (int l = 0; l < kSamplerLanes; ++l) {
      if (!gamma[l] || quick[l]) continue;
      out[l] = on_lane(rng, l, [&](Rng& lane) {
        return static_cast<double>(mean[l] >= kSmallMean
                                       ? poisson_ptrs_finish(lane, mean[l], u[l], v[l])
                                       : poisson(lane, mean[l]));
      });
      done[l] = -1;
    }
  }
  if (!any(~done)) return;
  for (int l = 0; l < kSamplerLanes; ++l) {
    if (done[l]) continue;
    out[l] = r[l] == 0.0 ? 0.0 : on_lane(rng, l, [&](Rng& lane) {
      return static_cast<double>(negative_binomial(lane, static_cast<std::int64_t>(r[l]), params));
    });
  }
}
