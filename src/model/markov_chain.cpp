#include "model/markov_chain.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

TransientChain build_transient_chain(const AttemptTransitions& table, int stari, int starf) {
  assert(0 <= stari && stari < starf && starf <= STAR_SLOTS);
  // Reachable transient states, by search from the start.
  std::array<bool, kStateCount> reachable{};
  bool any_destruction = false;
  std::vector<int> pending = {state_index(stari, 0)};
  reachable[pending.front()] = true;
  while (!pending.empty()) {
    const int s = pending.back();
    pending.pop_back();
    const StateTransitions& out = table.from[s];
    for (int e = 0; e < out.count; ++e) {
      const Transition& t = out.edges[e];
      any_destruction |= t.outcome == Outcome::kDestroyed;
      if (t.to.star >= starf) continue;
      const int next = state_index(t.to.star, t.to.chance);
      if (!reachable[next]) {
        reachable[next] = true;
        pending.push_back(next);
      }
    }
  }

  TransientChain chain;
  if (any_destruction) {
    chain.destroyed = 0;
    chain.states.push_back({-1, 0});
  }
  // The states most drops in, first: a state two drops in has one way out
  // (a certain success), so removing it folds its entries into that one edge
  // and nothing else. Within a count, highest star first.
  const int start = state_index(stari, 0);
  for (int chance = kCertainAfterDrops; chance >= 0; --chance) {
    for (int star = STAR_SLOTS - 1; star >= 0; --star) {
      const int s = state_index(star, chance);
      if (reachable[s] && s != start) chain.states.push_back({star, chance});
    }
  }
  chain.states.push_back({stari, 0});

  const int n = chain.size();
  std::array<int, kStateCount> index_of{};
  index_of.fill(-1);
  for (int i = 0; i < n; ++i) {
    if (i != chain.destroyed)
      index_of[state_index(chain.states[i].star, chain.states[i].chance)] = i;
  }
  chain.p.assign(static_cast<std::size_t>(n) * (n + 1), 0.0);
  for (int i = 0; i < n; ++i) {
    if (i == chain.destroyed) continue;
    const StateTransitions& out =
        table.from[state_index(chain.states[i].star, chain.states[i].chance)];
    for (int e = 0; e < out.count; ++e) {
      const Transition& t = out.edges[e];
      const double probability = static_cast<double>(t.weight) / kWeightTotal;
      if (t.outcome == Outcome::kDestroyed) {
        chain.at(i, chain.destroyed) += probability;
      } else if (t.to.star >= starf) {
        chain.at(i, chain.absorbing_column()) += probability;
      } else {
        chain.at(i, index_of[state_index(t.to.star, t.to.chance)]) += probability;
      }
    }
  }
  if (chain.destroyed >= 0) {
    const int restart = state_index(kRestartStar, 0);
    const int column = kRestartStar >= starf ? chain.absorbing_column() : index_of[restart];
    chain.at(chain.destroyed, column) = 1.0;
  }
  return chain;
}

double leaving_probability(const TransientChain& chain, int k) {
  double leave = 0.0;
  for (int j = k + 1; j <= chain.absorbing_column(); ++j) leave += chain.at(k, j);
  return leave;
}

double eliminate_state(TransientChain& chain, int k) {
  const int n = chain.size();
  const double leave = leaving_probability(chain, k);
  for (int i = k + 1; i < n; ++i) {
    const double into = chain.at(i, k);
    if (into == 0.0) continue;
    const double scale = into / leave;
    for (int j = k + 1; j <= n; ++j) chain.at(i, j) += scale * chain.at(k, j);
  }
  return leave;
}

Elimination eliminate_all(const TransientChain& chain) {
  Elimination e{chain, std::vector<double>(chain.size()), {}, {}, chain};
  TransientChain& p = e.reduced;
  const int n = chain.size();
  std::vector<int> ins;
  std::vector<int> outs;
  for (int k = 0; k < n - 1; ++k) {
    // The paths through k that its removal folds, with their direct
    // probability before it does; the path sampler splits them again.
    e.first_folded.push_back(e.folded.size());
    ins.clear();
    outs.clear();
    for (int i = k + 1; i < n; ++i) {
      if (p.at(i, k) > 0.0) ins.push_back(i);
    }
    for (int j = k + 1; j <= p.absorbing_column(); ++j) {
      if (p.at(k, j) > 0.0) outs.push_back(j);
    }
    for (int i : ins) {
      for (int j : outs) e.folded.push_back({i, j, p.at(i, j)});
    }
    e.leave[k] = eliminate_state(p, k);
  }
  e.first_folded.push_back(e.folded.size());
  e.leave[n - 1] = leaving_probability(p, n - 1);
  return e;
}

TransientChain lumped(const TransientChain& chain) {
  const int n = chain.size();
  // Coarsest partition within the stars whose blocks every member leaves for
  // every other block (and absorption) with the same probability: split by
  // star, then by those sums until no block splits. Sums compare exactly, so
  // rounding can only keep states apart, never merge unlike ones.
  std::vector<int> block(n);
  std::array<int, STAR_SLOTS + 1> star_block{};  // the destruction state's star is -1
  star_block.fill(-1);
  int blocks = 0;
  for (int i = 0; i < n; ++i) {
    int& b = star_block[chain.states[i].star + 1];
    if (b < 0) b = blocks++;
    block[i] = b;
  }
  for (;;) {
    std::vector<std::pair<int, std::vector<double>>> signatures;
    std::vector<int> next(n);
    const int count_before = blocks;
    for (int i = 0; i < n; ++i) {
      std::vector<double> out(static_cast<std::size_t>(n) + 1, 0.0);  // by block, then absorption
      for (int j = 0; j < n; ++j) out[block[j]] += chain.at(i, j);
      out[n] = chain.at(i, chain.absorbing_column());
      std::pair<int, std::vector<double>> key{block[i], std::move(out)};
      const auto found = std::find(signatures.begin(), signatures.end(), key);
      next[i] = static_cast<int>(found - signatures.begin());
      if (found == signatures.end()) signatures.push_back(std::move(key));
    }
    block = std::move(next);
    blocks = static_cast<int>(signatures.size());
    if (blocks == count_before) break;
  }

  // Each block takes the place of its first state, the start's block the last.
  const int start_block = block[chain.start()];
  std::vector<int> position(blocks, -1);
  std::vector<int> first(blocks, -1);
  int placed = 0;
  for (int i = 0; i < n; ++i) {
    if (position[block[i]] >= 0 || block[i] == start_block) continue;
    position[block[i]] = placed++;
    first[block[i]] = i;
  }
  position[start_block] = placed;
  first[start_block] = chain.start();
  TransientChain r;
  r.states.resize(blocks);
  for (int b = 0; b < blocks; ++b) r.states[position[b]] = chain.states[first[b]];
  r.destroyed = chain.destroyed < 0 ? -1 : position[block[chain.destroyed]];
  r.p.assign(static_cast<std::size_t>(blocks) * (blocks + 1), 0.0);
  for (int b = 0; b < blocks; ++b) {
    const int i = first[b];
    for (int j = 0; j < n; ++j) r.at(position[b], position[block[j]]) += chain.at(i, j);
    r.at(position[b], r.absorbing_column()) = chain.at(i, chain.absorbing_column());
  }
  assert(chain.destroyed != 0 || r.destroyed == 0);
  return r;
}

std::vector<int> sampling_order(const TransientChain& chain) {
  const int n = chain.size();
  const int columns = n + 1;
  // The pattern of non-zero entries among the states not yet removed, and
  // absorption, which is never removed.
  std::vector<char> linked(static_cast<std::size_t>(n) * columns, 0);
  const auto at = [&](int i, int j) -> char& {
    return linked[static_cast<std::size_t>(i) * columns + j];
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < columns; ++j) at(i, j) = chain.at(i, j) > 0.0;
  }
  std::vector<char> removed(columns, 0);
  std::vector<int> order;
  order.reserve(n);
  const auto remove = [&](int k) {
    order.push_back(k);
    removed[k] = 1;
    for (int i = 0; i < n; ++i) {
      if (removed[i] || !at(i, k)) continue;
      for (int j = 0; j < columns; ++j) {
        if (!removed[j] && at(k, j)) at(i, j) = 1;
      }
    }
  };
  if (chain.destroyed >= 0) remove(chain.destroyed);
  while (static_cast<int>(order.size()) < n - 1) {
    int best = -1;
    long best_cost = 0;
    for (int k = 0; k < chain.start(); ++k) {
      if (removed[k]) continue;
      long splits = 0;
      long fill = 0;
      for (int i = 0; i < n; ++i) {
        if (i == k || removed[i] || !at(i, k)) continue;
        for (int j = 0; j < columns; ++j) {
          if (j == k || removed[j] || !at(k, j)) continue;
          ++(at(i, j) ? splits : fill);
        }
      }
      // Far more splits than fill-ins than states (at most 76 x 77).
      const long cost = splits * columns * columns + fill;
      if (best < 0 || cost < best_cost) {
        best = k;
        best_cost = cost;
      }
    }
    remove(best);
  }
  order.push_back(chain.start());
  return order;
}

TransientChain reordered(const TransientChain& chain, const std::vector<int>& order) {
  const int n = chain.size();
  assert(static_cast<int>(order.size()) == n && order.back() == chain.start());
  std::vector<int> position(n + 1, -1);
  for (int i = 0; i < n; ++i) position[order[i]] = i;
  position[n] = n;  // absorption stays the last column
  TransientChain r;
  r.states.reserve(n);
  for (int i = 0; i < n; ++i) r.states.push_back(chain.states[order[i]]);
  r.destroyed = chain.destroyed < 0 ? -1 : position[chain.destroyed];
  r.p.assign(chain.p.size(), 0.0);
  for (int i = 0; i < n; ++i) {
    assert(position[i] >= 0);
    for (int j = 0; j <= n; ++j) r.at(position[i], position[j]) = chain.at(i, j);
  }
  return r;
}

std::vector<double> expected_visits(const Elimination& e) {
  // In the chain left when k was removed, every entry into k from a later
  // state is followed by a geometric number of stays with mean 1 / leave_k.
  const int n = e.reduced.size();
  std::vector<double> visits(n, 0.0);
  visits[n - 1] = 1.0 / e.leave[n - 1];
  for (int k = n - 2; k >= 0; --k) {
    double entries = 0.0;
    for (int i = k + 1; i < n; ++i) entries += visits[i] * e.reduced.at(i, k);
    visits[k] = entries / e.leave[k];
  }
  return visits;
}

std::vector<double> expected_totals(const Elimination& e, std::vector<double> b) {
  // Forward: fold each removed state's b into the states that lead to it,
  // as the elimination folded its transitions.
  const int n = e.reduced.size();
  for (int k = 0; k < n - 1; ++k) {
    for (int i = k + 1; i < n; ++i) b[i] += e.reduced.at(i, k) / e.leave[k] * b[k];
  }
  std::vector<double> x(n, 0.0);
  for (int k = n - 1; k >= 0; --k) {
    double sum = b[k];
    for (int j = k + 1; j < n; ++j) sum += e.reduced.at(k, j) * x[j];
    x[k] = sum / e.leave[k];
  }
  return x;
}

ExactFigures solve_exact(const Elimination& e, const RunTables& tables) {
  const TransientChain& chain = e.reduced;
  const std::vector<double> visits = expected_visits(e);
  ExactFigures figures;
  for (int i = 0; i < chain.size(); ++i) {
    if (i == chain.destroyed) {
      figures.brk = visits[i];
      continue;
    }
    const int star = chain.states[i].star;
    figures.total_attempts += visits[i];
    figures.cost += visits[i] * tables.price[star];
    figures.attempts[star] += visits[i];
    // Column 0, the destruction state, is never changed by the elimination.
    if (chain.destroyed >= 0)
      figures.destructions[star] += visits[i] * chain.at(i, chain.destroyed);
  }
  return figures;
}

ExactTotal exact_total(const Elimination& e, const RunTables& tables, double replacement_value) {
  const TransientChain& chain = e.reduced;
  // Leaving a state earns its reward r; the total T from state i obeys
  // E[T_i] = r_i + sum_j P_ij E[T_j] and
  // E[T_i^2] = r_i^2 + 2 r_i (E[T_i] - r_i) + sum_j P_ij E[T_j^2].
  std::vector<double> reward(chain.size());
  for (int i = 0; i < chain.size(); ++i) {
    reward[i] = i == chain.destroyed ? replacement_value : tables.price[chain.states[i].star];
  }
  const std::vector<double> mean = expected_totals(e, reward);
  std::vector<double> second(chain.size());
  for (int i = 0; i < chain.size(); ++i)
    second[i] = 2 * reward[i] * mean[i] - reward[i] * reward[i];
  const std::vector<double> square = expected_totals(e, second);
  const double m = mean[chain.start()];
  // Finite for every replacement value up to kMaxAmountEok; the max only
  // absorbs rounding where the spread is zero.
  assert(std::isfinite(square[chain.start()]));
  return {m, std::sqrt(std::max(0.0, square[chain.start()] - m * m))};
}

double no_destruction_chance(const TransientChain& chain) {
  if (chain.destroyed < 0) return 1.0;
  // Sending the destruction state straight to absorption stops a trial at
  // its first destruction; the expected number of absorptions from real
  // states is then the chance of arriving without one.
  TransientChain stopped = chain;
  for (int j = 0; j <= stopped.absorbing_column(); ++j) stopped.at(stopped.destroyed, j) = 0.0;
  stopped.at(stopped.destroyed, stopped.absorbing_column()) = 1.0;
  std::vector<double> arrivals(chain.size());
  for (int i = 0; i < chain.size(); ++i) {
    if (i != chain.destroyed) arrivals[i] = chain.at(i, chain.absorbing_column());
  }
  return expected_totals(eliminate_all(stopped), arrivals)[chain.start()];
}
