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

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "sampling/lane_full_tests.h"
#include "sampling/lanes.h"

// The bookkeeping both draws share. A round's tested lanes of group g (bits,
// a unit's bits()) noted at tested_at + count, as indices of group g's lanes
// in the tables of lane_x's kind; returns the new count.
LANE_INLINE int note_tested(std::uint64_t* tested_at, int count, int g, int bits) {
  const LaneBits at = kLanesOfBits[bits] + static_cast<std::uint64_t>(g * kSamplerLanes);
  std::memcpy(tested_at + count, &at, sizeof at);
  return count + std::popcount(static_cast<unsigned>(bits));
}
// After the round's last note: the last vector's lanes past the tested ones
// gather from lane 0.
LANE_INLINE void end_tested(std::uint64_t* tested_at, int count) {
  const LaneBits none{};
  std::memcpy(tested_at + count, &none, sizeof none);
}
// The vector of tested_at from i: where its lanes are (at), and which of
// them are tested ones (below count - i).
LANE_INLINE LaneMask tested_from(const std::uint64_t* tested_at, int i, int count, LaneBits& at) {
  std::memcpy(&at, tested_at + i, sizeof at);
  return kLaneIndex < static_cast<double>(count - i);
}
// The tested lanes of a vector of tested_at from i (those below count - i)
// that accepted (bits of accepted) stop pending: pending_bits holds each
// group's pending lanes as a unit's bits(). Their proposals are where the
// round left them, since a round keeps the proposal of every pending lane.
// The same steps for every tested lane: which of them accepted is a coin's
// throw that a branch would miss.
LANE_INLINE void take_accepted(const LaneBits& at, int i, int count, int accepted,
                               int* pending_bits) {
  for (int j = 0; j < kSamplerLanes && i + j < count; ++j) {
    pending_bits[at[j] / kSamplerLanes] &= ~((accepted >> j & 1) << (at[j] % kSamplerLanes));
  }
}
// After a round's decisions: the listed groups with a lane still pending
// stay listed, in order. Returns how many.
LANE_INLINE int relist(int* listed, int listed_count, const int* pending_bits) {
  int still = 0;
  for (int i = 0; i < listed_count; ++i) {
    const int g = listed[i];
    listed[still] = g;
    still += pending_bits[g] != 0;
  }
  return still;
}

// drawn[g] = lane_binomial<Unit>(rngs[g], count[g], bp, starts) for each of
// the first groups groups, groups <= G, drawn not count.
template <int G, class Unit>
LANE_INLINE void lane_binomial_groups(LaneRng* rngs, int groups, const LaneVector* count,
                                      const BinomialParams& bp,
                                      const BinomialInversionStarts* starts, LaneVector* drawn) {
  assert(groups > 0 && groups <= G && drawn != count);
  constexpr int L = kSamplerLanes;
  // What the full test reads, group g's lane l at g * L + l, for the tested
  // lanes' gathers: each count (whose mode costs less computed again than
  // stored for every group and gathered), and the round's proposal and
  // scaled v.
  std::array<double, G * L> lane_count;
  std::array<double, G * L> lane_x;
  std::array<double, G * L> lane_scaled_v;
  // Each pending lane's last proposal: once it stops pending, its accepted one.
  LaneVector proposal[G];
  LaneVector alpha[G];
  BtrsHatOf<LaneVector> hat[G];
  LaneMask btrs[G];
  int pending_bits[G];  // as a unit's bits()
  // The round's uniforms, for the lanes left to the one-at-a-time test.
  LaneVector proposal_u[G];
  LaneVector proposal_v[G];
  int listed[G];
  int listed_count = 0;
  for (int g = 0; g < groups; ++g) {
    const LaneVector n = count[g];
    store(n, lane_count.data() + g * L);
    btrs[g] = binomial_by_btrs(n, bp) & (n < kLaneCountLimit);
    pending_bits[g] = Unit::bits(btrs[g]);
    proposal[g] = LaneVector{};
    hat[g] = btrs_hat(n, bp);
    alpha[g] = btrs_alpha(n, bp, hat[g]);
    listed[listed_count] = g;
    listed_count += Unit::any(btrs[g]);
  }
  // Where the lanes a round leaves to the full test are in the tables above,
  // from every group in order; each group's four written, its tested first,
  // the next group's written past those.
  std::uint64_t tested_at[G * L + 2 * L];
  while (listed_count > 0) {
    int tested_count = 0;
    for (int i = 0; i < listed_count; ++i) {
      const int g = listed[i];
      const LaneVector u = lane_uniform(rngs[g].next());
      const LaneVector v = lane_uniform(rngs[g].next());
      const LaneVector x = btrs_proposal(hat[g], u);
      const LaneMask pending = kMaskOfBits[pending_bits[g]];
      const LaneMask accepted = pending & btrs_quick_accepts(hat[g], u, v, x);
      const LaneMask tested = pending & ~accepted & btrs_in_range(hat[g], x);
      proposal[g] = select(pending, x, proposal[g]);
      pending_bits[g] = Unit::bits(pending & ~accepted);
      proposal_u[g] = u;
      proposal_v[g] = v;
      store(x, lane_x.data() + g * L);
      store(btrs_scaled_v(alpha[g], hat[g], u, v), lane_scaled_v.data() + g * L);
      tested_count = note_tested(tested_at, tested_count, g, Unit::bits(tested));
    }
    end_tested(tested_at, tested_count);
    for (int i = 0; i < tested_count; i += L) {
      LaneBits at;
      const LaneMask tested = tested_from(tested_at, i, tested_count, at);
      const LaneVector n = Unit::gather(lane_count, at);
      const LaneDecisions decisions = btrs_squeeze_decisions_at<Unit>(
          n, bp, Unit::floor((n + 1.0) * bp.p), Unit::floor(Unit::gather(lane_x, at)),
          Unit::gather(lane_scaled_v, at), tested);
      int accepted = Unit::bits(decisions.accepted);
      // The few the squeeze leaves, by the one-at-a-time test.
      for (int undecided = Unit::bits(tested & ~decisions.decided); undecided != 0;
           undecided &= undecided - 1) {
        const int j = std::countr_zero(static_cast<unsigned>(undecided));
        const auto g = static_cast<int>(at[j] / L);
        const auto l = static_cast<int>(at[j] % L);
        if (binomial_btrs_full_test(static_cast<std::int64_t>(lane_count[at[j]]), bp,
                                    lane_of(hat[g], l), proposal_u[g][l], proposal_v[g][l],
                                    lane_x[at[j]], ConvexSqueeze::kTried)) {
          accepted |= 1 << j;
        }
      }
      take_accepted(at, i, tested_count, accepted, pending_bits);
    }
    listed_count = relist(listed, listed_count, pending_bits);
  }
  // The small counts in a loop of their own: few groups have one, and the
  // loop above need not keep what their draws read.
  LaneMask small_counts{};
  for (int g = 0; g < groups; ++g) {
    const LaneVector n = count[g];
    const LaneVector m = Unit::floor(proposal[g]);
    drawn[g] = bp.flip ? select(btrs[g], n - m, m) : m;
    small_counts |= ~btrs[g] & (n != 0.0);
  }
  if (!Unit::any(small_counts)) return;
  for (int g = 0; g < groups; ++g) {
    const LaneVector small = select(btrs[g], LaneVector{}, count[g]);
    if (Unit::any(small != 0.0)) {
      drawn[g] = select(btrs[g], drawn[g], lane_binomial<Unit>(rngs[g], small, bp, starts));
    }
  }
}

// drawn[g] = lane_negative_binomial<Unit>(rngs[g], count[g], params, starts)
// for each of the first groups groups, groups <= G, drawn not count.
template <int G, class Unit>
LANE_INLINE void lane_negative_binomial_groups(LaneRng* rngs, int groups, const LaneVector* count,
                                               const NegativeBinomialParams& params,
                                               const NegativeBinomialInversionStarts* starts,
                                               LaneVector* drawn) {
  assert(groups > 0 && groups <= G && drawn != count);
  constexpr int L = kSamplerLanes;
  const LaneVector* const entries = count;
  LaneVector mean[G];
  // Each lane's hat and the round's proposal, group g's lane l at g * L + l,
  // for the tested lanes' gathers.
  std::array<double, G * L> lane_a;
  std::array<double, G * L> lane_b;
  std::array<double, G * L> lane_mean;
  std::array<double, G * L> lane_v_r;
  std::array<double, G * L> lane_u;
  std::array<double, G * L> lane_v;
  std::array<double, G * L> lane_x;
  // Each pending lane's last proposal: once it stops pending, its accepted one.
  LaneVector proposal[G];
  LaneMask gamma[G];
  LaneMask ptrs[G];
  int pending_bits[G];  // as a unit's bits()
  int listed[G];
  int listed_count = 0;
  const Ziggurat& z = ziggurat();
  for (int g = 0; g < groups; ++g) {
    gamma[g] = negative_binomial_by_gamma(entries[g], params);
    mean[g] = LaneVector{} + kSmallMean;
    ptrs[g] = LaneMask{};
    if (Unit::any(gamma[g])) {
      mean[g] = lane_gamma<Unit>(rngs[g], entries[g], gamma[g], z) * params.odds;
      // A proposal past kLaneCountLimit is rejected: its chance of
      // acceptance for these means is below the smallest double.
      ptrs[g] = gamma[g] & (mean[g] >= kSmallMean) & (mean[g] < kLaneCountLimit / 4);
    }
    const PtrsHatOf<LaneVector> hat = ptrs_hat(select(ptrs[g], mean[g], LaneVector{} + kSmallMean));
    store(hat.a, lane_a.data() + g * L);
    store(hat.b, lane_b.data() + g * L);
    store(hat.mean, lane_mean.data() + g * L);
    store(hat.v_r, lane_v_r.data() + g * L);
    pending_bits[g] = Unit::bits(ptrs[g]);
    proposal[g] = LaneVector{};
    listed[listed_count] = g;
    listed_count += Unit::any(ptrs[g]);
  }
  // Where the lanes a round leaves to the full test are in the tables above,
  // as lane_binomial_groups keeps them.
  std::uint64_t tested_at[G * L + 2 * L];
  while (listed_count > 0) {
    int tested_count = 0;
    for (int i = 0; i < listed_count; ++i) {
      const int g = listed[i];
      const PtrsHatOf<LaneVector> hat{load(lane_a.data() + g * L), load(lane_b.data() + g * L),
                                      load(lane_mean.data() + g * L),
                                      load(lane_v_r.data() + g * L)};
      const LaneVector u = lane_uniform(rngs[g].next());
      const LaneVector v = lane_uniform(rngs[g].next());
      const LaneVector x = ptrs_proposal(hat, u);
      const LaneMask fits = x < kLaneCountLimit;
      const LaneMask pending = kMaskOfBits[pending_bits[g]];
      const LaneMask accepted = pending & fits & ptrs_quick_accepts(hat, u, v, x);
      const LaneMask tested = pending & fits & ~accepted & ptrs_in_range(x);
      proposal[g] = select(pending, x, proposal[g]);
      pending_bits[g] = Unit::bits(pending & ~accepted);
      store(u, lane_u.data() + g * L);
      store(v, lane_v.data() + g * L);
      store(x, lane_x.data() + g * L);
      tested_count = note_tested(tested_at, tested_count, g, Unit::bits(tested));
    }
    end_tested(tested_at, tested_count);
    for (int i = 0; i < tested_count; i += L) {
      LaneBits at;
      const LaneMask tested = tested_from(tested_at, i, tested_count, at);
      const PtrsHatOf<LaneVector> hat{Unit::gather(lane_a, at), Unit::gather(lane_b, at),
                                      Unit::gather(lane_mean, at), Unit::gather(lane_v_r, at)};
      const LaneVector u = Unit::gather(lane_u, at);
      const LaneVector v = Unit::gather(lane_v, at);
      const LaneVector x = Unit::gather(lane_x, at);
      const LaneDecisions ranged = ptrs_range_decisions<Unit>(hat, u, v, x, tested);
      LaneMask accepted = ranged.accepted;
      LaneMask alone = tested & ~ranged.decided;
      if (lanes_set(alone) >= kPtrsLanesTestedTogether) {
        const LaneVector log_mean = logarithm(select(tested, hat.mean, LaneVector{} + kSmallMean));
        const LaneDecisions decisions = ptrs_full_decisions<Unit>(hat, log_mean, u, v, x, alone);
        accepted |= decisions.accepted;
        alone &= ~decisions.decided;
      }
      int accepted_lanes = Unit::bits(accepted);
      // The few left, by the one-at-a-time test.
      for (int undecided = Unit::bits(alone); undecided != 0; undecided &= undecided - 1) {
        const int j = std::countr_zero(static_cast<unsigned>(undecided));
        if (poisson_ptrs_full_test(lane_of(hat, j), u[j], v[j], x[j])) accepted_lanes |= 1 << j;
      }
      take_accepted(at, i, tested_count, accepted_lanes, pending_bits);
    }
    listed_count = relist(listed, listed_count, pending_bits);
  }
  // The small means and counts in a loop of their own, as in
  // lane_binomial_groups.
  LaneMask small_draws{};
  for (int g = 0; g < groups; ++g) {
    drawn[g] = Unit::floor(proposal[g]);
    small_draws |= (gamma[g] & ~ptrs[g]) | (~gamma[g] & (entries[g] != 0.0));
  }
  if (!Unit::any(small_draws)) return;
  for (int g = 0; g < groups; ++g) {
    const LaneMask small_mean = gamma[g] & ~ptrs[g];
    if (Unit::any(small_mean)) {
      for (int l = 0; l < L; ++l) {
        if (!small_mean[l]) continue;
        drawn[g][l] = on_lane(
            rngs[g], l, [&](Rng& lane) { return static_cast<double>(poisson(lane, mean[g][l])); });
      }
    }
    const LaneVector small = select(gamma[g], LaneVector{}, entries[g]);
    if (Unit::any(small != 0.0)) {
      drawn[g] =
          select(gamma[g], drawn[g], lane_negative_binomial<Unit>(rngs[g], small, params, starts));
    }
  }
}
