// The absorbing chain of one trial over the transient states reachable from
// the start, and its exact expectations by GTH-style state elimination.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/run_tables.h"
#include "model/star_rules.h"
#include "model/transitions.h"

// Dense sub-stochastic matrix over the transient states, plus one column for
// absorption (star >= starf). States are numbered in elimination order:
// index 0 is eliminated first and the start state is last. A virtual state
// stands between every destruction and (kRestartStar, 0), so destructions are
// its visits.
struct TransientChain {
  std::vector<TrialState> states;  // real states; the virtual one has star -1
  int destroyed = -1;              // index of the virtual destruction state, -1 if none
  std::vector<double> p;           // row-major, n rows by n + 1 columns

  int size() const { return static_cast<int>(states.size()); }
  int start() const { return size() - 1; }
  double& at(int i, int j) { return p[static_cast<std::size_t>(i) * (states.size() + 1) + j]; }
  double at(int i, int j) const { return p[static_cast<std::size_t>(i) * (states.size() + 1) + j]; }
  int absorbing_column() const { return size(); }
};

// Requires 0 <= stari < starf <= STAR_SLOTS. The destruction state is
// eliminated first and the start state last; between them the states two
// drops in, then one, then none, each group highest star first (an order
// with little fill-in; the path sampler chooses its own, sampling_order).
TransientChain build_transient_chain(const AttemptTransitions& table, int stari, int starf);

// The probability of leaving state k for states after it or absorption, as a
// sum (never 1 - P_kk, which loses all precision when P_kk is near 1).
double leaving_probability(const TransientChain& chain, int k);

// Removes state k from the states after it: P_ij += P_ik * P_kj / leave_k
// for i, j > k. Rows and columns 0..k stay as they were, so after
// eliminating 0..n-2 in order, row k and column k hold the chain as it stood
// when k was removed. Returns leave_k.
double eliminate_state(TransientChain& chain, int k);

// One way (i, j) that the removal of a state k folded a path i -> k -> j
// into: direct is P_ij as it stood just before k was removed.
struct FoldedPath {
  int i = 0;
  int j = 0;
  double direct = 0.0;
};

// The chain after eliminating every state but the start, in order, with the
// leaving probability each state had when it was removed and the paths each
// removal folded (folded[first_folded[k] .. first_folded[k + 1]) for state k,
// i before j, both ascending).
struct Elimination {
  TransientChain reduced;
  std::vector<double> leave;
  std::vector<FoldedPath> folded;
  std::vector<std::size_t> first_folded;
  TransientChain built;  // the chain as it was before the elimination
};
Elimination eliminate_all(const TransientChain& chain);

// The same chain with the states of one star that no trial can tell apart
// made one: states that go to each merged state, and to absorption, with the
// same chance, as the states of one or no drops at a star whose failures
// keep it. A trial's attempts and destructions star by star keep their law,
// with fewer states to draw. Each merged state stands as its first member;
// the destruction state keeps its place and the start's is last.
TransientChain lumped(const TransientChain& chain);

// The order, as indices of chain's states, in which the path sampler removes
// them: the destruction state first (its traversals are final when it is put
// back, last), the start last, and between them, greedily, the state whose
// removal folds the fewest paths into entries that are already non-zero
// (each such path costs a trial a binomial draw when the state is put back),
// then the fewest new entries. The exact figures keep the chain's own order.
std::vector<int> sampling_order(const TransientChain& chain);

// The same chain with its states renumbered, chain.states[order[i]] becoming
// state i. Requires order to be a permutation of the states that ends with
// the start.
TransientChain reordered(const TransientChain& chain, const std::vector<int>& order);

// Expected visits to every state of the chain, by elimination then back
// substitution.
std::vector<double> expected_visits(const Elimination& elimination);

// Solves x = b + Q x, Q the chain's transient part: x_i is the expected sum of
// b over the states visited from i until absorption.
std::vector<double> expected_totals(const Elimination& elimination, std::vector<double> b);

// Expected figures per trial.
struct ExactFigures {
  std::array<double, STAR_SLOTS> attempts{};      // attempts at each star
  std::array<double, STAR_SLOTS> destructions{};  // destructions at each star
  double total_attempts = 0.0;
  double brk = 0.0;   // all destructions
  double cost = 0.0;  // attempt cost, currency units
};
ExactFigures solve_exact(const Elimination& elimination, const RunTables& tables);

// Mean and standard deviation of one trial's total cost: its attempt costs
// plus replacement_value (currency units) for each destruction.
struct ExactTotal {
  double mean = 0.0;
  double sd = 0.0;
};
ExactTotal exact_total(const Elimination& elimination, const RunTables& tables,
                       double replacement_value);

// The chance that a trial reaches its target without any destruction: the
// chain with every destruction ending the trial instead. From the chain as
// built (not eliminated).
double no_destruction_chance(const TransientChain& chain);
