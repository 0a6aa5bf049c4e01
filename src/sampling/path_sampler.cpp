#include "sampling/path_sampler.h"

#include <algorithm>

#include "model/markov_chain.h"

namespace {

// What a visit to a state adds to the counters.
enum Kind : std::uint8_t {
  kind_attempt,      // an attempt at a star other than 12..14
  kind_destruction,  // the virtual state: a visit is one destruction
  kind_star12,
  kind_star13,
  kind_star14,
};

Kind kind_of(const TrialState& state) {
  switch (state.star) {
    case -1:
      return kind_destruction;
    case 12:
      return kind_star12;
    case 13:
      return kind_star13;
    case 14:
      return kind_star14;
    default:
      return kind_attempt;
  }
}

}  // namespace

PathSampler::PathSampler(const TransitionTable& table, const Tables& tables, int stari, int starf) {
  TransientChain chain = build_transient_chain(table, stari, starf);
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
    const TrialState& state = chain.states[k];
    r.kind = kind_of(state);
    r.price = state.star >= 0 ? tables.price[state.star] : 0.0;
  };

  std::vector<int> ins;
  std::vector<int> outs;
  std::vector<double> before;
  removed_.resize(n - 1);
  for (int k = 0; k < n - 1; ++k) {
    ins.clear();
    outs.clear();
    for (int i = k + 1; i < n; ++i) {
      if (chain.at(i, k) > 0.0) ins.push_back(i);
    }
    for (int j = k + 1; j <= chain.absorbing_column(); ++j) {
      if (chain.at(k, j) > 0.0) outs.push_back(j);
    }
    before.clear();
    for (int i : ins) {
      for (int j : outs) before.push_back(chain.at(i, j));
    }
    // Row k and column k survive the elimination unchanged.
    const double leave = eliminate_state(chain, k);

    Removed& r = removed_[k];
    r.first_split = static_cast<std::int32_t>(splits_.size());
    std::size_t b = 0;
    for (int i : ins) {
      for (int j : outs) {
        const double via = chain.at(i, k) / leave * chain.at(k, j);
        const double direct = before[b++];
        splits_.push_back({slot_of(i, j), slot_of(i, k), slot_of(k, j), direct == 0.0,
                           binomial_params(via, direct)});
      }
    }
    r.end_split = static_cast<std::int32_t>(splits_.size());
    const double self = chain.at(k, k);
    if (self > 0.0) r.self_slot = slot_of(k, k);
    r.stay = negative_binomial_params(leave, self);
    describe(r, k);
  }

  // All that is left is the start state, looping on itself until it is absorbed.
  const int s = chain.start();
  const double self = chain.at(s, s);
  if (self > 0.0) start_.self_slot = slot_of(s, s);
  start_.stay = negative_binomial_params(leaving_probability(chain, s), self);
  describe(start_, s);
  start_exit_slot_ = slot_of(s, chain.absorbing_column());
  counts_.assign(static_cast<std::size_t>(slots), 0);
}

double PathSampler::sample_trial(Rng& rng, Counters& counters) {
  std::fill(counts_.begin(), counts_.end(), 0);
  double cost = 0.0;
  // A state's visits are its departures: one per entry (plus the initial
  // visit for the start) and one per loop on itself.
  auto visit = [&](const Removed& r, std::int64_t visits) {
    if (r.kind == kind_destruction) {
      counters.brk += visits;
      return;
    }
    counters.attempts += visits;
    cost += static_cast<double>(visits) * r.price;
    counters.s12 += r.kind == kind_star12 ? visits : 0;
    counters.s13 += r.kind == kind_star13 ? visits : 0;
    counters.s14 += r.kind == kind_star14 ? visits : 0;
  };

  // The fully reduced chain: a geometric number of returns, then absorption.
  std::int64_t loops = 0;
  if (start_.self_slot >= 0) {
    loops = negative_binomial(rng, 1, start_.stay);
    counts_[start_.self_slot] = loops;
  }
  counts_[start_exit_slot_] = 1;
  visit(start_, 1 + loops);

  // Put the removed states back, last removed first. Each traversal i -> j
  // of the chain without k went through k independently with probability w;
  // every entry into k is followed by a geometric number of loops on k.
  for (auto r = removed_.rbegin(); r != removed_.rend(); ++r) {
    std::int64_t entries = 0;
    for (std::int32_t t = r->first_split; t < r->end_split; ++t) {
      const Split& split = splits_[t];
      const std::int64_t n = counts_[split.direct];
      if (n == 0) continue;
      const std::int64_t m = split.always ? n : binomial(rng, n, split.via);
      counts_[split.direct] -= m;
      counts_[split.into] += m;
      counts_[split.out] += m;
      entries += m;
    }
    if (entries == 0) continue;
    loops = 0;
    if (r->self_slot >= 0) {
      loops = negative_binomial(rng, entries, r->stay);
      counts_[r->self_slot] = loops;
    }
    visit(*r, entries + loops);
  }
  return cost;
}

void PathSampler::run(Rng& rng, std::span<double> velt, Counters& counters) {
  for (double& cost : velt) cost = sample_trial(rng, counters);
}
