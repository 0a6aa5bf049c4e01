// The draws of lane_binomial and lane_negative_binomial for several groups
// of lanes with one set of params, each group on its own generators, drawn
// together: the rejection methods' rounds run over the groups that still
// have a lane pending, one after another without a branch between them, and
// the lanes a round leaves to the full tests are decided together, four to a
// vector, whichever groups they are of. Each group's draws, and what each
// generator is left at, are bit for bit those of the one-group function on
// that group's generators: every lane of a pending group takes the words of
// every round, and each tested lane is decided as that function decides it.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>

#include "sampling/lane_full_tests.h"
#include "sampling/lanes.h"

// drawn[g] = lane_binomial<Unit>(rngs[g], count[g], bp, starts) for each of
// the first groups groups, groups <= G.
template <int G, class Unit>
LANE_INLINE void lane_binomial_groups(LaneRng* rngs, int groups, const LaneVector* count,
                                      const BinomialParams& bp,
                                      const BinomialInversionStarts* starts, LaneVector* drawn) {
  assert(groups > 0 && groups <= G);
  constexpr int L = kSamplerLanes;
  LaneVector all[G];
  LaneVector proposal[G];  // the accepted proposals
  LaneVector mode[G];
  LaneVector alpha[G];
  BtrsHatOf<LaneVector> hat[G];
  LaneMask btrs[G];
  LaneMask pending[G];
  // The round's proposals, for the lanes left to the full test.
  LaneVector proposal_u[G];
  LaneVector proposal_v[G];
  LaneVector proposal_x[G];
  LaneVector scaled_v[G];
  // The tested lanes accepted this round, lane l at bit l.
  int accepted_bits[G] = {};
  int listed[G];
  int listed_count = 0;
  for (int g = 0; g < groups; ++g) {
    all[g] = count[g];
    btrs[g] = binomial_by_btrs(all[g], bp) & (all[g] < kLaneCountLimit);
    pending[g] = btrs[g];
    proposal[g] = LaneVector{};
    hat[g] = btrs_hat(all[g], bp);
    mode[g] = Unit::floor((all[g] + 1.0) * bp.p);
    alpha[g] = btrs_alpha(all[g], bp, hat[g]);
    listed[listed_count] = g;
    listed_count += Unit::any(btrs[g]);
  }
  while (listed_count > 0) {
    int tested_lanes[G * L + L];
    int tested_count = 0;
    for (int i = 0; i < listed_count; ++i) {
      const int g = listed[i];
      const LaneVector u = lane_uniform(rngs[g].next());
      const LaneVector v = lane_uniform(rngs[g].next());
      const LaneVector x = btrs_proposal(hat[g], u);
      const LaneMask accepted = pending[g] & btrs_quick_accepts(hat[g], u, v, x);
      const LaneMask tested = pending[g] & ~accepted & btrs_in_range(hat[g], x);
      proposal[g] = select(accepted, x, proposal[g]);
      pending[g] &= ~accepted;
      proposal_u[g] = u;
      proposal_v[g] = v;
      proposal_x[g] = x;
      scaled_v[g] = btrs_scaled_v(alpha[g], hat[g], u, v);
      const int bits = Unit::bits(tested);
      for (int j = 0; j < L; ++j) tested_lanes[tested_count + j] = g * L + kLanesOfBits[bits][j];
      tested_count += std::popcount(static_cast<unsigned>(bits));
    }
    for (int i = 0; i < tested_count; i += L) {
      LaneVector n{};
      LaneVector m{};
      LaneVector k{};
      LaneVector sv{};
      LaneMask tested{};
      for (int j = 0; j < L; ++j) {
        const int at = tested_lanes[std::min(i + j, tested_count - 1)];
        const int g = at / L;
        const int l = at % L;
        n[j] = all[g][l];
        m[j] = mode[g][l];
        k[j] = proposal_x[g][l];
        sv[j] = scaled_v[g][l];
        tested[j] = i + j < tested_count ? -1 : 0;
      }
      const LaneDecisions decisions =
          btrs_squeeze_decisions_at<Unit>(n, bp, m, Unit::floor(k), sv, tested);
      for (int j = 0; j < L && i + j < tested_count; ++j) {
        const int g = tested_lanes[i + j] / L;
        const int l = tested_lanes[i + j] % L;
        const bool accepted =
            decisions.decided[j] ? decisions.accepted[j] != 0
                                 : binomial_btrs_full_test(static_cast<std::int64_t>(all[g][l]), bp,
                                                           lane_of(hat[g], l), proposal_u[g][l],
                                                           proposal_v[g][l], proposal_x[g][l]);
        accepted_bits[g] |= static_cast<int>(accepted) << l;
      }
    }
    int still = 0;
    for (int i = 0; i < listed_count; ++i) {
      const int g = listed[i];
      const LaneMask accepted = kMaskOfBits[accepted_bits[g]];
      accepted_bits[g] = 0;
      proposal[g] = select(accepted, proposal_x[g], proposal[g]);
      pending[g] &= ~accepted;
      listed[still] = g;
      still += Unit::any(pending[g]);
    }
    listed_count = still;
  }
  for (int g = 0; g < groups; ++g) {
    LaneVector m = Unit::floor(proposal[g]);
    if (bp.flip) m = select(btrs[g], all[g] - m, m);
    const LaneVector small = select(btrs[g], LaneVector{}, all[g]);
    if (Unit::any(small != 0.0)) {
      m = select(btrs[g], m, lane_binomial<Unit>(rngs[g], small, bp, starts));
    }
    drawn[g] = m;
  }
}

// drawn[g] = lane_negative_binomial<Unit>(rngs[g], count[g], params, starts)
// for each of the first groups groups, groups <= G.
template <int G, class Unit>
LANE_INLINE void lane_negative_binomial_groups(LaneRng* rngs, int groups, const LaneVector* count,
                                               const NegativeBinomialParams& params,
                                               const NegativeBinomialInversionStarts* starts,
                                               LaneVector* drawn) {
  assert(groups > 0 && groups <= G);
  constexpr int L = kSamplerLanes;
  const LaneVector* const entries = count;
  LaneVector mean[G];
  LaneVector proposal[G];  // the accepted proposals
  PtrsHatOf<LaneVector> hat[G];
  LaneMask gamma[G];
  LaneMask ptrs[G];
  LaneMask pending[G];
  LaneVector proposal_u[G];
  LaneVector proposal_v[G];
  LaneVector proposal_x[G];
  // The tested lanes accepted this round, lane l at bit l.
  int accepted_bits[G] = {};
  int listed[G];
  int listed_count = 0;
  for (int g = 0; g < groups; ++g) {
    gamma[g] = negative_binomial_by_gamma(entries[g], params);
    proposal[g] = LaneVector{};
    mean[g] = LaneVector{} + kSmallMean;
    ptrs[g] = LaneMask{};
    if (Unit::any(gamma[g])) {
      mean[g] = lane_gamma<Unit>(rngs[g], entries[g], gamma[g]) * params.odds;
      // A proposal past kLaneCountLimit is rejected: its chance of
      // acceptance for these means is below the smallest double.
      ptrs[g] = gamma[g] & (mean[g] >= kSmallMean) & (mean[g] < kLaneCountLimit / 4);
    }
    hat[g] = ptrs_hat(select(ptrs[g], mean[g], LaneVector{} + kSmallMean));
    pending[g] = ptrs[g];
    listed[listed_count] = g;
    listed_count += Unit::any(ptrs[g]);
  }
  while (listed_count > 0) {
    int tested_lanes[G * L + L];
    int tested_count = 0;
    for (int i = 0; i < listed_count; ++i) {
      const int g = listed[i];
      const LaneVector u = lane_uniform(rngs[g].next());
      const LaneVector v = lane_uniform(rngs[g].next());
      const LaneVector x = ptrs_proposal(hat[g], u);
      const LaneMask fits = x < kLaneCountLimit;
      const LaneMask accepted = pending[g] & fits & ptrs_quick_accepts(hat[g], u, v, x);
      const LaneMask tested = pending[g] & fits & ~accepted & ptrs_in_range(x);
      proposal[g] = select(accepted, x, proposal[g]);
      pending[g] &= ~accepted;
      proposal_u[g] = u;
      proposal_v[g] = v;
      proposal_x[g] = x;
      const int bits = Unit::bits(tested);
      for (int j = 0; j < L; ++j) tested_lanes[tested_count + j] = g * L + kLanesOfBits[bits][j];
      tested_count += std::popcount(static_cast<unsigned>(bits));
    }
    for (int i = 0; i < tested_count; i += L) {
      LaneVector a{};
      LaneVector b{};
      LaneVector lanes_mean{};
      LaneVector v_r{};
      LaneVector u{};
      LaneVector v{};
      LaneVector x{};
      LaneMask tested{};
      for (int j = 0; j < L; ++j) {
        const int at = tested_lanes[std::min(i + j, tested_count - 1)];
        const int g = at / L;
        const int l = at % L;
        a[j] = hat[g].a[l];
        b[j] = hat[g].b[l];
        lanes_mean[j] = hat[g].mean[l];
        v_r[j] = hat[g].v_r[l];
        u[j] = proposal_u[g][l];
        v[j] = proposal_v[g][l];
        x[j] = proposal_x[g][l];
        tested[j] = i + j < tested_count ? -1 : 0;
      }
      const PtrsHatOf<LaneVector> lanes_hat{a, b, lanes_mean, v_r};
      const LaneDecisions ranged = ptrs_range_decisions<Unit>(lanes_hat, u, v, x, tested);
      LaneMask accepted = ranged.accepted;
      LaneMask alone = tested & ~ranged.decided;
      if (lanes_set(alone) >= kPtrsLanesTestedTogether) {
        const LaneVector log_mean =
            logarithm(select(tested, lanes_hat.mean, LaneVector{} + kSmallMean));
        const LaneDecisions decisions =
            ptrs_full_decisions<Unit>(lanes_hat, log_mean, u, v, x, alone);
        accepted |= decisions.accepted;
        alone &= ~decisions.decided;
      }
      for (int j = 0; j < L && i + j < tested_count; ++j) {
        if (alone[j] && poisson_ptrs_full_test(lane_of(lanes_hat, j), u[j], v[j], x[j])) {
          accepted[j] = -1;
        }
        const int g = tested_lanes[i + j] / L;
        const int l = tested_lanes[i + j] % L;
        accepted_bits[g] |= static_cast<int>(accepted[j] & 1) << l;
      }
    }
    int still = 0;
    for (int i = 0; i < listed_count; ++i) {
      const int g = listed[i];
      const LaneMask accepted = kMaskOfBits[accepted_bits[g]];
      accepted_bits[g] = 0;
      proposal[g] = select(accepted, proposal_x[g], proposal[g]);
      pending[g] &= ~accepted;
      listed[still] = g;
      still += Unit::any(pending[g]);
    }
    listed_count = still;
  }
  for (int g = 0; g < groups; ++g) {
    LaneVector k = Unit::floor(proposal[g]);
    const LaneMask small_mean = gamma[g] & ~ptrs[g];
    if (Unit::any(small_mean)) {
      for (int l = 0; l < L; ++l) {
        if (!small_mean[l]) continue;
        k[l] = on_lane(rngs[g], l,
                       [&](Rng& lane) { return static_cast<double>(poisson(lane, mean[g][l])); });
      }
    }
    const LaneVector small = select(gamma[g], LaneVector{}, entries[g]);
    if (Unit::any(small != 0.0)) {
      k = select(gamma[g], k, lane_negative_binomial<Unit>(rngs[g], small, params, starts));
    }
    drawn[g] = k;
  }
}
