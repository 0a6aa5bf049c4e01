// Kinetic path sampling of whole trials: the chain is reduced state by state
// once, and each trial is drawn on the reduced chain and then expanded back,
// so its cost does not grow with its number of attempts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sampling/discrete_samplers.h"
#include "sampling/random.h"
#include "model/settings.h"
#include "model/transitions.h"

// Samples whole trials exactly in distribution from the chain, with work per
// trial independent of the number of attempts.
class PathSampler {
 public:
  // Requires stari < starf.
  PathSampler(const TransitionTable& table, const Tables& tables, int stari, int starf);
  // One trial: adds its attempts, destructions and attempts at 12, 13, 14 to
  // counters; returns its total attempt cost.
  double sample_trial(Rng& rng, Counters& counters);
  // velt.size() trials in a row.
  void run(Rng& rng, std::span<double> velt, Counters& counters);

 private:
  // One way (i, j) of the chain left after state k was removed that may pass
  // through k: w = P_ik P_kj / leave_k / P'_ij is the share of its
  // traversals that do.
  struct Split {
    std::int32_t direct;  // count slot of (i, j)
    std::int32_t into;    // slot of (i, k)
    std::int32_t out;     // slot of (k, j)
    bool always;          // P_ij was 0 before k was removed: every traversal passes k
    BinomialParams via;   // success: through k
  };
  // A removed state, in elimination order.
  struct Removed {
    std::int32_t first_split = 0;
    std::int32_t end_split = 0;
    std::int32_t self_slot = -1;  // slot of (k, k), -1 without self-loop
    NegativeBinomialParams stay;  // success: leave k; failure: loop on k
    double price = 0.0;
    std::uint8_t kind = 0;  // what a visit counts as, see kind_* in the .cpp
  };

  std::vector<Split> splits_;
  std::vector<Removed> removed_;  // states 0..n-2 of the chain
  Removed start_;                 // the start state, whose loop is drawn on the reduced chain
  std::int32_t start_exit_slot_ = -1;
  std::vector<std::int64_t> counts_;  // traversal counts per slot, reused by every trial
};
