// Kinetic path sampling of whole trials: each trial is drawn on the fully
// reduced chain and then expanded back state by state, so its cost does not
// grow with its number of attempts.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

#include "model/markov_chain.h"
#include "model/run_tables.h"
#include "sampling/discrete_samplers.h"
#include "sampling/lane_groups.h"
#include "sampling/lanes.h"
#include "sampling/random.h"
#include "sampling/tally.h"

// Groups of kSamplerLanes trials drawn together, state by state, each group
// on generators of its own: the groups' rounds of one draw follow each other
// without a branch between them, and the lanes any round leaves to the full
// tests are decided together, four to a vector, whichever groups they are of.
inline constexpr int kSamplerGroups = 32;
using LaneRngs = std::array<LaneRng, kSamplerGroups>;

// Samples whole trials exactly in distribution from the chain, with work per
// trial independent of the number of attempts.
class PathSampler {
 public:
  // From a trial's chain as built, which it merges (lumped) and eliminates
  // in its own order (sampling_order); keeps no reference to it. With
  // second, every trial is also priced by second's prices (see run).
  PathSampler(const TransientChain& built, const RunTables& tables,
              const RunTables* second = nullptr);
  // velt.size() trials, kSamplerLanes * kSamplerGroups at a time on
  // generators seeded from rng, group by group: trial i on lane i %
  // kSamplerLanes of group i / kSamplerLanes % kSamplerGroups, so each trial
  // depends on rng and on the trials before it in its group only. With
  // second not empty (it then has velt's size, and the sampler second
  // prices), second[i] is trial i priced by the second table: each column
  // byte for byte what a sampler of its prices alone writes.
  void run(Rng& rng, std::span<TrialRecord> velt, Tally& tally, std::span<TrialRecord> second = {});
  // As run, adding each trial's cost and destructions to what velt (and
  // second) hold.
  void add(Rng& rng, std::span<TrialRecord> velt, Tally& tally, std::span<TrialRecord> second = {});

  // The instruction sets the lanes are compiled for. Every one writes the
  // same records, bit for bit; the widest the processor has is the default.
  enum class VectorUnit { kBaseline, kAvx2 };
  static bool supports(VectorUnit unit);
  // Requires supports(unit).
  void use(VectorUnit unit) {
    assert(supports(unit));
    unit_ = unit;
  }

 private:
  // One way (i, j) of the chain left after state k was removed that may pass
  // through k: w = P_ik P_kj / leave_k / P'_ij is the share of its
  // traversals that do.
  struct Split {
    std::int32_t direct;             // count slot of (i, j)
    std::int32_t into;               // slot of (i, k)
    std::int32_t out;                // slot of (k, j)
    BinomialParams via;              // success: through k
    BinomialInversionStarts starts;  // via's, for the small counts
  };
  // A way (i, j) that did not exist before k was removed: every traversal
  // passes k, and no draw is needed.
  struct Move {
    std::int32_t direct;
    std::int32_t into;
    std::int32_t out;
  };
  // A removed state, in the order the trial puts them back (the reverse of
  // their removal), with its moves and splits.
  struct Removed {
    std::int32_t first_move = 0;
    std::int32_t end_move = 0;
    std::int32_t first_split = 0;
    std::int32_t end_split = 0;
    std::int32_t self_slot = -1;                  // slot of (k, k), -1 without self-loop
    NegativeBinomialParams stay;                  // success: leave k; failure: loop on k
    NegativeBinomialInversionStarts stay_starts;  // stay's, for the small counts
    double price = 0.0;
    double second_price = 0.0;
    std::int32_t star = -1;  // the star attempted on a visit; -1: the destruction state
  };
  // A way into the destruction state, from an attempt at star.
  struct Destruction {
    std::int32_t slot;
    std::int32_t star;
  };

  std::vector<Move> moves_;
  std::vector<Split> splits_;
  std::vector<Removed> removed_;  // states n-2 down to 0 of the chain
  Removed start_;                 // the start state, whose loop is drawn on the reduced chain
  std::int32_t start_exit_slot_ = -1;
  std::vector<Destruction> destructions_;
  // Whether the state put back last, removed_.back(), is summed: its visits
  // are its moves' counts added up, read where they are, as the destructions
  // read them too; its moves write nothing.
  bool last_summed_ = false;
  // Traversal counts per slot for kSamplerGroups groups of kSamplerLanes
  // trials, slot by slot and in a slot group by group; reused by every block
  // of groups. The fields above that name a slot hold where its counts begin
  // here, slot * kSamplerLanes * kSamplerGroups.
  std::vector<double> lane_counts_;
  // The slots a group reads before it writes them, which start it at zero,
  // come first, in the first zeroed_counts_ doubles; every other slot a
  // group reads it has written first.
  std::size_t zeroed_counts_ = 0;

  // The groups' counts for the tally, lane by lane, summed over the groups of
  // a call and only then made whole numbers: visits by star, then the ways
  // into destruction as destructions_ lists them.
  struct LaneTally {
    double attempts[STAR_SLOTS][kSamplerLanes] = {};
    std::vector<double> destructions;  // kSamplerLanes per entry of destructions_
  };

  // Adds the next trial of every lane of the first groups groups (group g
  // on rngs[g]) to records[g * kSamplerLanes + l] (and second's) for every
  // lane but those past active in the last group, and its counts to tally;
  // the others' are drawn and dropped.
  template <class Unit>
  void add_block(LaneRng* rngs, int groups, int active, TrialRecord* records, LaneTally& tally,
                 TrialRecord* second);
  // add's loop over the groups of lanes: add_groups_inline, compiled into
  // each of the other two for its vector unit (Unit, see lane_vector.h).
  template <class Unit>
  void add_groups_inline(LaneRngs& rngs, std::span<TrialRecord> velt, Tally& tally,
                         std::span<TrialRecord> second);
  void add_groups(LaneRngs& rngs, std::span<TrialRecord> velt, Tally& tally,
                  std::span<TrialRecord> second);
  void add_groups_avx2(LaneRngs& rngs, std::span<TrialRecord> velt, Tally& tally,
                       std::span<TrialRecord> second);
  VectorUnit unit_ = supports(VectorUnit::kAvx2) ? VectorUnit::kAvx2 : VectorUnit::kBaseline;
  [[maybe_unused]] bool has_second_ = false;  // read by asserts only
};
