#include "sampling/path_sampler.h"

#include <algorithm>
#include <utility>

namespace {
// The doubles of one slot's counts: a lane of every group.
constexpr std::int32_t kSlotDoubles = kSamplerLanes * kSamplerGroups;
// The zeroed counts are cleared this many vectors a step; a slot is a whole
// number of steps.
constexpr std::size_t kClearedAtOnce = 4;
static_assert(kSlotDoubles % (kClearedAtOnce * kSamplerLanes) == 0);

// The groups' generators, seeded from rng in order.
template <std::size_t... Group>
LaneRngs lane_rngs(Rng& rng, std::index_sequence<Group...>) {
  return {{(static_cast<void>(Group), LaneRng(rng))...}};
}
}  // namespace

PathSampler::PathSampler(const TransientChain& built, const RunTables& tables,
                         const RunTables* second)
    : has_second_(second != nullptr) {
  // The chain with the states a trial cannot tell apart merged, eliminated
  // in the order that leaves a trial the fewest draws; any order samples the
  // same trials.
  const TransientChain merged = lumped(built);
  const Elimination e = eliminate_all(reordered(merged, sampling_order(merged)));
  const TransientChain& chain = e.reduced;
  const int n = chain.size();
  const int columns = n + 1;

  // Count slots for the entries of the matrix that are ever non-zero during
  // the reduction; a trial only ever counts traversals of those.
  std::vector<std::int32_t> slot(static_cast<std::size_t>(n) * columns, -1);
  std::int32_t slots = 0;
  auto slot_of = [&](int i, int j) {
    std::int32_t& s = slot[static_cast<std::size_t>(i) * columns + j];
    if (s < 0) s = slots++;
    return s;
  };
  auto describe = [&](Removed& r, int k) {
    r.star = chain.states[k].star;
    r.price = r.star >= 0 ? tables.price[r.star] : 0.0;
    if (second) r.second_price = r.star >= 0 ? second->price[r.star] : 0.0;
  };

  // Row k and column k of the reduced chain are as they stood when k was
  // removed, so the shares of the folded paths can be read from it.
  removed_.resize(n - 1);
  for (int k = 0; k < n - 1; ++k) {
    const double leave = e.leave[k];
    Removed& r = removed_[n - 2 - k];
    r.first_move = static_cast<std::int32_t>(moves_.size());
    r.first_split = static_cast<std::int32_t>(splits_.size());
    for (std::size_t f = e.first_folded[k]; f < e.first_folded[k + 1]; ++f) {
      const FoldedPath& path = e.folded[f];
      const std::int32_t direct = slot_of(path.i, path.j);
      const std::int32_t into = slot_of(path.i, k);
      const std::int32_t out = slot_of(k, path.j);
      if (path.direct == 0.0) {
        moves_.push_back({direct, into, out});
      } else {
        const double via = chain.at(path.i, k) / leave * chain.at(k, path.j);
        const BinomialParams params = binomial_params(via, path.direct);
        splits_.push_back({direct, into, out, params, BinomialInversionStarts(params)});
      }
    }
    r.end_move = static_cast<std::int32_t>(moves_.size());
    r.end_split = static_cast<std::int32_t>(splits_.size());
    const double self = chain.at(k, k);
    if (self > 0.0) r.self_slot = slot_of(k, k);
    r.stay = negative_binomial_params(leave, self);
    r.stay_starts = NegativeBinomialInversionStarts(r.stay);
    describe(r, k);
  }

  // Every way into the destruction state was a split of its removal, so it
  // has its slot already.
  if (chain.destroyed >= 0) {
    for (int i = chain.destroyed + 1; i < n; ++i) {
      if (chain.at(i, chain.destroyed) > 0.0) {
        destructions_.push_back({slot_of(i, chain.destroyed), chain.states[i].star});
      }
    }
  }

  // The state put back last is summed where nothing reads what its moves
  // write but the destructions, each from a way of its own: then its visits
  // are the sum of its ways' counts, and the destructions read each count
  // where it is.
  if (!removed_.empty()) {
    const Removed& last = removed_.back();
    std::vector<std::int32_t> intos;
    for (std::int32_t t = last.first_move; t < last.end_move; ++t) intos.push_back(moves_[t].into);
    std::sort(intos.begin(), intos.end());
    last_summed_ = last.self_slot < 0 && last.first_split == last.end_split &&
                   std::adjacent_find(intos.begin(), intos.end()) == intos.end();
    if (last_summed_) {
      for (Destruction& d : destructions_) {
        for (std::int32_t t = last.first_move; t < last.end_move; ++t) {
          if (d.slot == moves_[t].into) d.slot = moves_[t].direct;
        }
      }
    }
  }

  // All that is left is the start state, looping on itself until it is absorbed.
  const int s = chain.start();
  const double self = chain.at(s, s);
  if (self > 0.0) start_.self_slot = slot_of(s, s);
  start_.stay = negative_binomial_params(e.leave[s], self);
  describe(start_, s);
  start_exit_slot_ = slot_of(s, chain.absorbing_column());
  lane_counts_.assign(static_cast<std::size_t>(slots) * kSlotDoubles, 0.0);

  // A group writes its slots in one fixed order (add_lanes), each state's
  // self-loop slot too, also when no lane visits it. A slot whose first use
  // in that order adds to it or reads it holds what the group before left
  // there, unless it is zeroed; one whose first use stores it does not need it.
  //
  // A move leaves its direct slot as it found it: every traversal of (i, j)
  // passed k, so (i, j) did not exist when k was removed, and no state
  // removed before k (put back after it) reads or writes it. What the move
  // read stays there until the next group's first use, which stores it or
  // finds it zeroed.
  std::vector<bool> used(static_cast<std::size_t>(slots), false);
  std::vector<std::int32_t> zeroed;
  std::vector<bool> moved_out(static_cast<std::size_t>(slots), false);
  const auto store_first = [&](std::int32_t at) {
    assert(!moved_out[at]);
    used[at] = true;
  };
  const auto add_first = [&](std::int32_t at) {
    assert(!moved_out[at]);
    if (!used[at]) zeroed.push_back(at);
    used[at] = true;
  };
  if (start_.self_slot >= 0) store_first(start_.self_slot);
  store_first(start_exit_slot_);
  for (const Removed& r : removed_) {
    if (last_summed_ && &r == &removed_.back()) {
      for (std::int32_t t = r.first_move; t < r.end_move; ++t) add_first(moves_[t].direct);
      break;
    }
    for (std::int32_t t = r.first_move; t < r.end_move; ++t) {
      for (std::int32_t at : {moves_[t].direct, moves_[t].into, moves_[t].out}) add_first(at);
      moved_out[moves_[t].direct] = true;
    }
    for (std::int32_t t = r.first_split; t < r.end_split; ++t) {
      for (std::int32_t at : {splits_[t].direct, splits_[t].into, splits_[t].out}) add_first(at);
    }
    if (r.self_slot >= 0) store_first(r.self_slot);
  }
  for (const Destruction& d : destructions_) add_first(d.slot);

  // The zeroed slots first, so that a group clears them in one sweep; then
  // every slot named by where its counts begin, which spares the group a
  // multiplication at each access.
  std::vector<std::int32_t> place(static_cast<std::size_t>(slots), -1);
  std::int32_t placed = 0;
  for (const std::int32_t at : zeroed) place[at] = placed++;
  for (std::int32_t& p : place) {
    if (p < 0) p = placed++;
  }
  const auto moved = [&](std::int32_t& at) {
    if (at >= 0) at = place[at] * kSlotDoubles;
  };
  for (Move& m : moves_) {
    for (std::int32_t* at : {&m.direct, &m.into, &m.out}) moved(*at);
  }
  for (Split& t : splits_) {
    for (std::int32_t* at : {&t.direct, &t.into, &t.out}) moved(*at);
  }
  for (Removed& r : removed_) moved(r.self_slot);
  moved(start_.self_slot);
  moved(start_exit_slot_);
  for (Destruction& d : destructions_) moved(d.slot);
  zeroed_counts_ = zeroed.size() * kSlotDoubles;
}

template <class Unit>
LANE_INLINE void PathSampler::add_block(LaneRng* rngs, int groups, int active, TrialRecord* records,
                                        LaneTally& tally, TrialRecord* second) {
  constexpr int G = kSamplerGroups;
  constexpr int L = kSamplerLanes;
  assert(groups > 0 && groups <= G && active > 0 && active <= L && (!second || has_second_));
  // Lane l of group g's count of the slot whose counts begin at s is
  // counts[s + g * kSamplerLanes + l].
  double* const counts = lane_counts_.data();
  // zeroed_counts_ is a whole number of slots, each many vectors long.
  for (std::size_t c = 0; c < zeroed_counts_; c += kClearedAtOnce * L) {
    for (std::size_t s = 0; s < kClearedAtOnce; ++s) store(LaneVector{}, counts + c + s * L);
  }
  const Move* const moves = moves_.data();
  const Split* const splits = splits_.data();
  auto at = [counts](std::int32_t slot, int g) { return counts + slot + g * L; };
  LaneVector cost[G] = {};
  LaneVector second_cost[G] = {};
  LaneVector brk[G] = {};
  // The lanes whose trials count, those of the last group up to active: the
  // tally takes only theirs.
  LaneMask live[G];
  for (int g = 0; g < groups; ++g) {
    live[g] = kLaneIndex < static_cast<double>(g + 1 < groups ? L : active);
  }
  // By reference: a lambda is not always inlined, and a vector must not
  // pass by value out of the AVX2 code (see lane_vector.h).
  auto visit = [&](const Removed& r, const LaneVector& visits, int g) {
    if (r.star < 0) {
      brk[g] += visits;
      return;
    }
    double* const attempts = tally.attempts[r.star];
    store(load(attempts) + select(live[g], visits, LaneVector{}), attempts);
    cost[g] += visits * r.price;
    if (second) second_cost[g] += visits * r.second_price;
  };

  const LaneVector one = LaneVector{} + 1.0;
  for (int g = 0; g < groups; ++g) {
    LaneVector loops{};
    if (start_.self_slot >= 0) {
      loops = lane_negative_binomial<Unit>(rngs[g], one, start_.stay);
      store(loops, at(start_.self_slot, g));
    }
    store(one, at(start_exit_slot_, g));
    visit(start_, loops + 1.0, g);
  }

  const Removed* const summed = last_summed_ ? &removed_.back() : nullptr;
  for (const Removed& r : removed_) {
    if (&r == summed) break;
    LaneVector entries[G] = {};
    for (std::int32_t t = r.first_move; t < r.end_move; ++t) {
      const double* const direct = counts + moves[t].direct;
      double* const into = counts + moves[t].into;
      double* const out = counts + moves[t].out;
      for (int g = 0; g < groups; ++g) {
        const LaneVector n = load(direct + g * L);
        store(load(into + g * L) + n, into + g * L);
        store(load(out + g * L) + n, out + g * L);
        entries[g] += n;
      }
    }
    for (std::int32_t t = r.first_split; t < r.end_split; ++t) {
      // A split of no traversals in any lane still costs only its setup.
      const Split& split = splits[t];
      double* const direct = counts + split.direct;
      double* const into = counts + split.into;
      double* const out = counts + split.out;
      LaneVector all[G];
      LaneVector via[G];
      for (int g = 0; g < groups; ++g) all[g] = load(direct + g * L);
      lane_binomial_groups<G, Unit>(rngs, groups, all, split.via, &split.starts, via);
      for (int g = 0; g < groups; ++g) {
        store(all[g] - via[g], direct + g * L);
        store(load(into + g * L) + via[g], into + g * L);
        store(load(out + g * L) + via[g], out + g * L);
        entries[g] += via[g];
      }
    }
    LaneVector loops[G];
    if (r.self_slot >= 0) {
      lane_negative_binomial_groups<G, Unit>(rngs, groups, entries, r.stay, &r.stay_starts, loops);
    }
    for (int g = 0; g < groups; ++g) {
      if (!Unit::any(entries[g] != 0.0)) {
        if (r.self_slot >= 0) store(LaneVector{}, at(r.self_slot, g));
        continue;
      }
      LaneVector visits = entries[g];
      if (r.self_slot >= 0) {
        store(loops[g], at(r.self_slot, g));
        visits += loops[g];
      }
      visit(r, visits, g);
    }
  }
  for (int g = 0; g < groups; ++g) {
    if (summed) {
      LaneVector visits{};
      for (std::int32_t t = summed->first_move; t < summed->end_move; ++t) {
        visits += load(at(moves[t].direct, g));
      }
      visit(*summed, visits, g);
    }
    double* destroyed = tally.destructions.data();
    for (const Destruction& d : destructions_) {
      store(load(destroyed) + select(live[g], load(at(d.slot, g)), LaneVector{}), destroyed);
      destroyed += L;
    }
    const int lanes = g + 1 < groups ? L : active;
    TrialRecord* const group_records = records + g * L;
    for (int l = 0; l < lanes; ++l) {
      group_records[l].cost += cost[g][l];
      group_records[l].brk += static_cast<std::int64_t>(brk[g][l]);
      if (second) {
        second[g * L + l].cost += second_cost[g][l];
        second[g * L + l].brk += static_cast<std::int64_t>(brk[g][l]);
      }
    }
  }
}

// The lanes' code is inlined into each of these, so each compiles all of it
// for its instruction set; the draws a lane finishes alone are calls to the
// baseline's scalar samplers.
template <class Unit>
LANE_INLINE void PathSampler::add_groups_inline(LaneRngs& rngs, std::span<TrialRecord> velt,
                                                Tally& tally, std::span<TrialRecord> second) {
  constexpr std::size_t kBlock = static_cast<std::size_t>(kSamplerLanes) * kSamplerGroups;
  LaneTally counts;
  counts.destructions.assign(destructions_.size() * kSamplerLanes, 0.0);
  // The sums stay whole doubles: 256 groups' trials make far fewer than
  // 2^53 attempts at any star.
  constexpr std::size_t kGroupsPerSum = 256;
  const auto flush = [&] {
    for (int star = 0; star < STAR_SLOTS; ++star) {
      for (double& a : counts.attempts[star]) {
        tally.attempts[star] += static_cast<std::int64_t>(a);
        a = 0.0;
      }
    }
    for (std::size_t d = 0; d < destructions_.size(); ++d) {
      for (int l = 0; l < kSamplerLanes; ++l) {
        double& sum = counts.destructions[d * kSamplerLanes + l];
        tally.destructions[destructions_[d].star] += static_cast<std::int64_t>(sum);
        sum = 0.0;
      }
    }
  };
  std::size_t groups = 0;
  for (std::size_t i = 0; i < velt.size(); i += kBlock) {
    const std::size_t trials = std::min(kBlock, velt.size() - i);
    const int block_groups = static_cast<int>((trials + kSamplerLanes - 1) / kSamplerLanes);
    const int active = static_cast<int>(trials - (block_groups - 1) * kSamplerLanes);
    add_block<Unit>(rngs.data(), block_groups, active, velt.data() + i, counts,
                    second.empty() ? nullptr : second.data() + i);
    groups += block_groups;
    if (groups + kSamplerGroups > kGroupsPerSum) {
      flush();
      groups = 0;
    }
  }
  flush();
}

void PathSampler::add_groups(LaneRngs& rngs, std::span<TrialRecord> velt, Tally& tally,
                             std::span<TrialRecord> second) {
  add_groups_inline<BaselineLanes>(rngs, velt, tally, second);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void PathSampler::add_groups_avx2(LaneRngs& rngs,
                                                                  std::span<TrialRecord> velt,
                                                                  Tally& tally,
                                                                  std::span<TrialRecord> second) {
  add_groups_inline<Avx2Lanes>(rngs, velt, tally, second);
}

bool PathSampler::supports(VectorUnit unit) {
  return unit == VectorUnit::kBaseline || __builtin_cpu_supports("avx2");
}
#else
void PathSampler::add_groups_avx2(LaneRngs& rngs, std::span<TrialRecord> velt, Tally& tally,
                                  std::span<TrialRecord> second) {
  add_groups(rngs, velt, tally, second);
}

bool PathSampler::supports(VectorUnit unit) { return unit == VectorUnit::kBaseline; }
#endif

void PathSampler::add(Rng& rng, std::span<TrialRecord> velt, Tally& tally,
                      std::span<TrialRecord> second) {
  assert(second.empty() || (second.size() == velt.size() && has_second_));
  LaneRngs rngs = lane_rngs(rng, std::make_index_sequence<kSamplerGroups>{});
  if (unit_ == VectorUnit::kAvx2) {
    add_groups_avx2(rngs, velt, tally, second);
  } else {
    add_groups(rngs, velt, tally, second);
  }
}

void PathSampler::run(Rng& rng, std::span<TrialRecord> velt, Tally& tally,
                      std::span<TrialRecord> second) {
  std::fill(velt.begin(), velt.end(), TrialRecord{});
  std::fill(second.begin(), second.end(), TrialRecord{});
  add(rng, velt, tally, second);
}
