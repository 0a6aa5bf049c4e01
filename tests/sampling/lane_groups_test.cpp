/*
 * Checks that drawing binomials or negative binomials for several groups of lanes at once gives,
 * lane by lane, the same values as drawing each group alone with the one-group function, and
 * leaves each group's generator at the same word. draw_both seeds one LaneRng per group, keeps a
 * copy of all of them, runs the grouped draw on the originals and the one-group draw on the
 * copies, then records each lane's result and the next word of both generators. The baseline unit
 * is always checked, and the AVX2 unit only where the machine supports it. Counts come from
 * mixed_counts and change with every batch.
 */
#include "sampling/lane_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sampling/path_sampler.h"

namespace {

// Every per-group array here holds G entries, and a call draws from only its first groups of them,
// so groups must not exceed G.
constexpr int G = kSamplerGroups;

// What one batch of draws gave: each lane's draw, and the next word of each
// lane's generator after it, by the groups' function and by the one-group
// function group by group.
struct Drawn {
  std::vector<double> together;
  std::vector<double> alone;
  std::vector<std::uint64_t> next_together;
  std::vector<std::uint64_t> next_alone;
};

// The pack expansion builds one LaneRng per index and discards the index through the comma. A
// braced list evaluates its elements left to right, so group g is seeded from the g-th run of
// words taken from seeds.
template <std::size_t... Group>
LaneRngs seeded(Rng& seeds, std::index_sequence<Group...>) {
  return {{(static_cast<void>(Group), LaneRng(seeds))...}};
}

// The two ways of one draw, for draw_both: always inlined, as everything a
// function for AVX2 calls with a vector must be (a lambda is not).
template <class Unit>
struct BinomialWays {
  using Params = BinomialParams;
  using Starts = BinomialInversionStarts;
  LANE_INLINE static void together(LaneRng* rngs, int groups, const LaneVector* count,
                                   const Params& params, const Starts* starts, LaneVector* drawn) {
    lane_binomial_groups<G, Unit>(rngs, groups, count, params, starts, drawn);
  }
  LANE_INLINE static LaneVector alone(LaneRng& rng, const LaneVector& count, const Params& params,
                                      const Starts* starts) {
    return lane_binomial<Unit>(rng, count, params, starts);
  }
};
template <class Unit>
struct NegativeBinomialWays {
  using Params = NegativeBinomialParams;
  using Starts = NegativeBinomialInversionStarts;
  LANE_INLINE static void together(LaneRng* rngs, int groups, const LaneVector* count,
                                   const Params& params, const Starts* starts, LaneVector* drawn) {
    lane_negative_binomial_groups<G, Unit>(rngs, groups, count, params, starts, drawn);
  }
  LANE_INLINE static LaneVector alone(LaneRng& rng, const LaneVector& count, const Params& params,
                                      const Starts* starts) {
    return lane_negative_binomial<Unit>(rng, count, params, starts);
  }
};

template <class Ways>
LANE_INLINE void draw_both(std::uint64_t seed, int groups, const double* counts,
                           const typename Ways::Params& params, Drawn& out) {
  // Both ways share the same precomputed starts, so any mismatch comes from the drawing itself.
  const typename Ways::Starts starts(params);
  Rng seeds(seed);
  LaneRngs rngs = seeded(seeds, std::make_index_sequence<G>{});
  // The copies are taken before any draw, so the one-group way starts from the very states the
  // grouped way used.
  LaneRngs copies = rngs;
  LaneVector count[G];
  LaneVector drawn[G];
  // The counts are laid out group after group, with kSamplerLanes values each: group g starts at g
  // * kSamplerLanes. Groups at or past `groups` are left unloaded and unused.
  for (int g = 0; g < groups; ++g) count[g] = load(counts + g * kSamplerLanes);
  Ways::together(rngs.data(), groups, count, params, &starts, drawn);
  for (int g = 0; g < groups; ++g) {
    const LaneVector one = Ways::alone(copies[g], count[g], params, &starts);
    // One more word from each generator shows where the draw left it. If the two ways took
    // different numbers of words, these words differ even when the draws agree.
    const LaneBits next_together = rngs[g].next();
    const LaneBits next_alone = copies[g].next();
    // Results are appended group by group and lane by lane, so entry i belongs to group i /
    // kSamplerLanes and lane i % kSamplerLanes.
    for (int l = 0; l < kSamplerLanes; ++l) {
      out.together.push_back(drawn[g][l]);
      out.alone.push_back(one[l]);
      out.next_together.push_back(next_together[l]);
      out.next_alone.push_back(next_alone[l]);
    }
  }
}

void baseline_binomials(std::uint64_t seed, int groups, const double* counts,
                        const BinomialParams& params, Drawn& out) {
  draw_both<BinomialWays<BaselineLanes>>(seed, groups, counts, params, out);
}
void baseline_negative_binomials(std::uint64_t seed, int groups, const double* counts,
                                 const NegativeBinomialParams& params, Drawn& out) {
  draw_both<NegativeBinomialWays<BaselineLanes>>(seed, groups, counts, params, out);
}
#if defined(__x86_64__) && defined(__GNUC__)
// Compiled for AVX2 so that Avx2Lanes and the inlined ways can use its vectors. units hands this
// function out only when PathSampler reports AVX2 support.
__attribute__((target("avx2"))) void avx2_binomials(std::uint64_t seed, int groups,
                                                    const double* counts,
                                                    const BinomialParams& params, Drawn& out) {
  draw_both<BinomialWays<Avx2Lanes>>(seed, groups, counts, params, out);
}
__attribute__((target("avx2"))) void avx2_negative_binomials(std::uint64_t seed, int groups,
                                                             const double* counts,
                                                             const NegativeBinomialParams& params,
                                                             Drawn& out) {
  draw_both<NegativeBinomialWays<Avx2Lanes>>(seed, groups, counts, params, out);
}
#endif

// Counts for every lane of every group that take each of the draws' ways:
// none, one, the small counts, the rejection methods from their bound up,
// and far past it, in a mix that changes from batch to batch.
std::vector<double> mixed_counts(std::uint64_t seed) {
  static constexpr double kScales[] = {0, 1, 3, 12, 40, 300, 5000, 1e5, 3e6, 1e9};
  Rng rng(seed);
  std::vector<double> counts(static_cast<std::size_t>(G) * kSamplerLanes);
  for (double& c : counts) {
    // Each entry picks one of the ten scales and multiplies it by a factor in (0.5, 1). For
    // example, scale 40 yields floor(20 to 40), so a count from 20 to 39.
    const double scale = kScales[rng.next() % std::size(kScales)];
    c = std::floor(scale * (0.5 + 0.5 * uniform_open(rng)));
  }
  return counts;
}

// ASSERT stops the check at the first differing lane, and the name identifies the unit, case,
// group count and batch.
void expect_same(const Drawn& d, const std::string& name) {
  ASSERT_EQ(d.together.size(), d.alone.size());
  for (std::size_t i = 0; i < d.together.size(); ++i) {
    ASSERT_EQ(d.together[i], d.alone[i]) << name << ", lane " << i << " of its batch";
    ASSERT_EQ(d.next_together[i], d.next_alone[i])
        << name << ", lane " << i << ": the generator was left elsewhere";
  }
}

using Unit = void (*)(std::uint64_t, int, const double*, const BinomialParams&, Drawn&);
using NegativeUnit = void (*)(std::uint64_t, int, const double*, const NegativeBinomialParams&,
                              Drawn&);
struct Units {
  const char* name;
  Unit binomials;
  NegativeUnit negative_binomials;
};
// Baseline comes first, so the failure messages name it before AVX2.
std::vector<Units> units() {
  std::vector<Units> all = {{"baseline", baseline_binomials, baseline_negative_binomials}};
#if defined(__x86_64__) && defined(__GNUC__)
  if (PathSampler::supports(PathSampler::VectorUnit::kAvx2)) {
    all.push_back({"AVX2", avx2_binomials, avx2_negative_binomials});
  }
#endif
  return all;
}

constexpr int kBatches = 40;
// One group, five groups, and every group.
constexpr int kGroupCounts[] = {1, 5, G};

TEST(LaneGroups, BinomialsAreEachGroupsOwnDraws) {
  struct Case {
    const char* name;
    double success;
  };
  const Case cases[] = {
      {"p 0.3", 0.3}, {"p 0.8, flipped", 0.8}, {"p 0.5", 0.5}, {"p 0.002", 0.002}, {"p 0", 0.0}};
  for (const Units& unit : units()) {
    for (const Case& c : cases) {
      // The second argument is the failure chance, passed alongside the success chance.
      const BinomialParams params = binomial_params(c.success, 1.0 - c.success);
      for (const int groups : kGroupCounts) {
        for (int batch = 0; batch < kBatches; ++batch) {
          // The counts seed (1000 + batch) and the generator seed (77 + batch) both move with the
          // batch, so each of the 40 batches draws new counts from new states.
          const std::vector<double> counts = mixed_counts(1000 + batch);
          Drawn drawn;
          unit.binomials(77 + batch, groups, counts.data(), params, drawn);
          expect_same(drawn, std::string(unit.name) + ", " + c.name + ", " +
                                 std::to_string(groups) + " groups, batch " +
                                 std::to_string(batch));
        }
      }
    }
  }
}

TEST(LaneGroups, NegativeBinomialsAreEachGroupsOwnDraws) {
  struct Case {
    const char* name;
    double success;
  };
  // Two chances near 0 and one near 1, which push the counts' draws toward different methods.
  const Case cases[] = {{"p 0.5", 0.5}, {"p 0.05", 0.05}, {"p 0.97", 0.97}, {"p 0.0004", 0.0004}};
  for (const Units& unit : units()) {
    for (const Case& c : cases) {
      const NegativeBinomialParams params = negative_binomial_params(c.success, 1.0 - c.success);
      for (const int groups : kGroupCounts) {
        for (int batch = 0; batch < kBatches; ++batch) {
          // These seeds are offset from the binomial test's, so the negative binomial batches get
          // their own counts.
          const std::vector<double> counts = mixed_counts(2000 + batch);
          Drawn drawn;
          unit.negative_binomials(91 + batch, groups, counts.data(), params, drawn);
          expect_same(drawn, std::string(unit.name) + ", " + c.name + ", " +
                                 std::to_string(groups) + " groups, batch " +
                                 std::to_string(batch));
        }
      }
    }
  }
}

}  // namespace
