// The draws of every sampler, lane path and engine pinned for fixed seeds and
// parameters: a change that alters any draw fails here and must update the
// pins on purpose. Each pin holds the first draws, to read, and a fingerprint
// of many more, so that the rare branches are pinned too. A failure prints
// the new pin.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sampling/direct_engine.h"
#include "sampling/discrete_samplers.h"
#include "sampling/lanes.h"
#include "sampling/path_sampler.h"
#include "sampling/random.h"
#include "support/model_for.h"

namespace {

// Count of leading draws that each pin stores verbatim. expect_pinned reads values[0] through
// values[kFirst - 1] without checking the size, so every case must produce at least this many
// values.
constexpr int kFirst = 8;

// FNV-1a over the values' bits, in order.
class Fingerprint {
 public:
  // The double's bytes are taken from its integer bit pattern by shifting, least significant
  // first, so their order does not depend on how the host lays the integer out in memory. Each
  // byte is XORed in and then multiplied by the 64-bit FNV prime. Since bits are hashed, 0.0 and
  // -0.0 give different fingerprints.
  void add(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    for (int b = 0; b < 8; ++b) {
      hash_ ^= (bits >> (8 * b)) & 0xff;
      hash_ *= 0x100000001b3ULL;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  // The 64-bit FNV offset basis; a fingerprint of no values stays at this number.
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// One expected outcome: the first kFirst values compared exactly, plus the fingerprint of the
// whole sequence, including those first values.
struct Pin {
  std::array<double, kFirst> first;
  std::uint64_t fingerprint;
};

// Checks values (their first kFirst and the fingerprint of all of them)
// against the pin; on a mismatch prints the pin they make.
void expect_pinned(const std::string& name, const std::vector<double>& values, const Pin& pin) {
  // Doubles are compared with ==, so a change in the last bit of any draw fails the pin.
  Fingerprint all;
  for (const double x : values) all.add(x);
  bool same = all.value() == pin.fingerprint;
  for (int i = 0; i < kFirst; ++i) same = same && values[i] == pin.first[i];
  if (same) return;
  // Builds the pin in the same brace form the cases use, such as {{0, 1, ...}, 0x...ULL}, so the
  // printed text can be pasted in as the new pin. %.17g gives enough digits to read each double
  // back exactly.
  std::string made = "{{";
  for (int i = 0; i < kFirst; ++i) {
    // Holds an optional ", " plus one %.17g number, which takes at most 24 characters; snprintf
    // truncates rather than overrunning.
    char text[32];
    std::snprintf(text, sizeof text, "%s%.17g", i ? ", " : "", values[i]);
    made += text;
  }
  // "}, 0x", sixteen hex digits and "ULL}" come to 25 characters plus the terminator, well inside
  // 48.
  char tail[48];
  std::snprintf(tail, sizeof tail, "}, 0x%016llxULL}",
                static_cast<unsigned long long>(all.value()));
  // ADD_FAILURE records the failure but lets the test go on, so one run prints the new pin of
  // every case that changed.
  ADD_FAILURE() << name << ": the draws changed; they now pin " << made << tail;
}

// Enough draws per case that branches taken only rarely still land in the fingerprint.
constexpr int kScalarDraws = 20000;

// One case per branch of each sampler, each on its own seed.
TEST(SamplerStability, ScalarSamplers) {
  // Wrapping each sampler as a function from Rng to double lets counts, gamma variates and
  // uniforms share one draw-and-pin loop.
  struct Case {
    const char* name;
    std::function<double(Rng&)> draw;
    Pin pin;
  };
  // The parameter objects are locals declared before cases, and the lambdas capture them by
  // reference, so they outlive every draw. The cases named "by symmetry" use the p = 0.7 objects.
  const BinomialParams b03 = binomial_params(0.3, 0.7);
  const BinomialParams b07 = binomial_params(0.7, 0.3);
  const NegativeBinomialParams nb02 = negative_binomial_params(0.2, 0.8);
  const NegativeBinomialParams nb05 = negative_binomial_params(0.5, 0.5);
  // Counts become doubles for the shared value vector; the largest counts here, near 1e8, are far
  // below 2^53 and convert exactly.
  const auto count = [](std::int64_t k) { return static_cast<double>(k); };
  // Seeds are handed out by position, so inserting or reordering a case changes the seed, and with
  // it the pin, of every case after it.
  const Case cases[] = {
      {"binomial, n = 1",
       [&](Rng& r) { return count(binomial(r, 1, b03)); },
       {{0, 1, 0, 0, 1, 0, 0, 0}, 0x0fb45991b401bb65ULL}},
      {"binomial, inversion",
       [&](Rng& r) { return count(binomial(r, 30, b03)); },
       {{8, 6, 9, 11, 6, 8, 9, 13}, 0x0d7ec3f9b00d5ffdULL}},
      {"binomial, inversion by symmetry",
       [&](Rng& r) { return count(binomial(r, 30, b07)); },
       {{17, 20, 23, 24, 18, 24, 14, 20}, 0x557ea982010a0575ULL}},
      {"binomial, BTRS",
       [&](Rng& r) { return count(binomial(r, 1000, b03)); },
       {{314, 287, 314, 299, 298, 297, 307, 304}, 0x8842137195b9ba5fULL}},
      {"binomial, BTRS by symmetry",
       [&](Rng& r) { return count(binomial(r, 1000, b07)); },
       {{710, 681, 698, 713, 681, 678, 693, 678}, 0x30984a88cd3f6f39ULL}},
      {"binomial, BTRS past the factorial table",
       [&](Rng& r) { return count(binomial(r, 100000000, b03)); },
       {{30000299, 29998807, 30002372, 29995608, 30008689, 29991655, 30001848, 29995572},
        0x4af008629b2c1bd7ULL}},
      {"negative binomial, geometric",
       [&](Rng& r) { return count(negative_binomial(r, 1, nb02)); },
       {{1, 0, 0, 5, 4, 0, 13, 8}, 0xf60c08fa705b44a6ULL}},
      {"negative binomial, inversion",
       [&](Rng& r) { return count(negative_binomial(r, 3, nb05)); },
       {{5, 1, 0, 4, 5, 3, 0, 2}, 0xf349ba70e0e6f58cULL}},
      {"negative binomial, sum of geometrics",
       [&](Rng& r) { return count(negative_binomial(r, 3, nb02)); },
       {{11, 2, 21, 10, 35, 10, 11, 17}, 0xc1c4f184ac7cf03fULL}},
      {"negative binomial, gamma and Poisson",
       [&](Rng& r) { return count(negative_binomial(r, 1000, nb02)); },
       {{4033, 3990, 4068, 4213, 3920, 3987, 3939, 4060}, 0xb002b532ef4b058cULL}},
      {"Poisson, inversion",
       [&](Rng& r) { return count(poisson(r, 4.0)); },
       {{4, 8, 4, 1, 3, 4, 4, 6}, 0x148779739b8704b3ULL}},
      {"Poisson, PTRS",
       [&](Rng& r) { return count(poisson(r, 75.5)); },
       {{76, 71, 78, 83, 78, 72, 94, 67}, 0x00c41c794a74aeeeULL}},
      {"Poisson, PTRS past the factorial table",
       [&](Rng& r) { return count(poisson(r, 1e6)); },
       {{1000323, 999627, 999146, 1000049, 1001645, 999939, 1000360, 1000647},
        0x376d875ad848dc15ULL}},
      {"gamma, shape 1",
       [&](Rng& r) { return gamma_variate(r, 1.0); },
       {{0.29111462309047348, 0.021654513035470911, 0.85646366709799193, 0.43353011504123473,
         1.0917053163130641, 1.3980187909201471, 1.7687697607279378, 0.57373745492026529},
        0xeeca76741553ba5dULL}},
      {"gamma, shape 5",
       [&](Rng& r) { return gamma_variate(r, 5.0); },
       {{5.9281249941483356, 8.7416018921563481, 4.4972846991005664, 7.449797628817902,
         2.8086220436584699, 5.4539383650793614, 5.7625880883236276, 6.5214483134541972},
        0x75fc63dcb47ec52fULL}},
      {"gamma, shape 1e8",
       [&](Rng& r) { return gamma_variate(r, 1e8); },
       {{100000720.00686195, 99979907.649617389, 100004713.51238315, 99998710.310044333,
         100007980.057676, 100000780.49322514, 100003313.29552472, 99999052.208178699},
        0x26d32d50f64da285ULL}},
      {"standard normal",
       [&](Rng& r) { return standard_normal(r); },
       {{1.5709794127819743, -0.53494527761178989, 0.78096640901490222, -1.5483127641371319,
         0.10853422457551182, -3.1849128256625265, -1.5112482013579283, 1.0490168127431656},
        0xdeb0f9cec367318bULL}},
      {"uniform",
       [&](Rng& r) { return uniform_open(r); },
       {{0.14643980718010846, 0.070445412406254626, 0.99402762453232563, 0.81847752631987514,
         0.61600325564990244, 0.21396159175161628, 0.36055139082089011, 0.1473522713020155},
        0x3d186c69b641448eULL}},
      {"below 10,000",
       [&](Rng& r) { return static_cast<double>(r.below(10000)); },
       {{7831, 4287, 3503, 190, 8601, 5761, 6655, 6930}, 0xda9ed05c02ba10caULL}},
  };
  // The first case draws from seed 1000, the second from 1001, and so on.
  std::uint64_t seed = 1000;
  for (const Case& c : cases) {
    // A fresh generator per case keeps each case's draws independent of how many draws earlier
    // cases made.
    Rng rng(seed++);
    std::vector<double> values;
    for (int i = 0; i < kScalarDraws; ++i) values.push_back(c.draw(rng));
    expect_pinned(c.name, values, c.pin);
  }
}

// Each round adds kSamplerLanes values. With the four lanes every case lists, 5000 rounds give
// 20,000 values, and the first kFirst pinned values are two rounds: in {312, 0, 0, 7, 286, 0, 0,
// 11}, 312 and 286 are lane 0 in rounds one and two.
constexpr int kLaneRounds = 5000;

// The lanes' draws with lanes on the vector path beside lanes that fall back
// to the one-at-a-time samplers (no draw, one trial, inversion, the rare
// branches), lane by lane.
TEST(SamplerStability, LanePaths) {
  struct Case {
    const char* name;
    std::function<LaneVector(LaneRng&)> draw;
    Pin pin;
  };
  const BinomialParams b03 = binomial_params(0.3, 0.7);
  const BinomialParams b07 = binomial_params(0.7, 0.3);
  const NegativeBinomialParams nb02 = negative_binomial_params(0.2, 0.8);
  // Tiny success probability, used by the "r = 5 at a tiny p" case.
  const NegativeBinomialParams nb0002 = negative_binomial_params(0.002, 0.998);
  const Case cases[] = {
      {"binomial, all by BTRS",
       [&](LaneRng& r) {
         return lane_binomial(r, LaneVector{1000, 40, 600, 100000000}, b03);
       },
       {{320, 10, 186, 29997295, 300, 11, 176, 29994414}, 0xeb6d480137daf325ULL}},
      {"binomial, BTRS beside none, one and inversion",
       [&](LaneRng& r) {
         return lane_binomial(r, LaneVector{1000, 0, 1, 30}, b03);
       },
       {{312, 0, 0, 7, 286, 0, 0, 11}, 0x3379b50192f389f0ULL}},
      {"binomial by symmetry, BTRS beside inversion",
       [&](LaneRng& r) {
         return lane_binomial(r, LaneVector{30, 1000, 7, 123456}, b07);
       },
       {{26, 703, 6, 86535, 19, 695, 2, 86292}, 0xc9a08b5bd14be485ULL}},
      {"binomial, no lane by BTRS",
       [&](LaneRng& r) {
         return lane_binomial(r, LaneVector{0, 1, 7, 30}, b03);
       },
       {{0, 0, 2, 8, 0, 0, 2, 8}, 0x2c7f075f10307358ULL}},
      // The values of the lanes not wanted mean nothing, and are not pinned.
      {"gamma, lanes wanted and not",
       [&](LaneRng& r) {
         // A lane is wanted where its mask is -1 (all bits set) and not where it is 0. select puts
         // zero from LaneVector{} in lane 1, which is why the pin holds 0 at positions 1 and 5.
         const LaneMask wanted = {-1, 0, -1, -1};
         return select(wanted, lane_gamma(r, LaneVector{1.0, 1.5, 5.0, 1e8}, wanted), LaneVector{});
       },
       {{0.32213037204227318, 0, 4.0746189470505803, 99990560.191758022, 0.41335521582124862, 0,
         2.6316517694927111, 100005995.65852669},
        0xb4328a1d4b2823eeULL}},
      {"negative binomial, all by gamma and Poisson",
       [&](LaneRng& r) {
         return lane_negative_binomial(r, LaneVector{1000, 5, 20, 3000000}, nb02);
       },
       {{3948, 24, 79, 11993794, 4242, 22, 80, 11989111}, 0x31f273e5b986959aULL}},
      {"negative binomial, the mixture beside geometric, inversion and a sum",
       [&](LaneRng& r) {
         return lane_negative_binomial(r, LaneVector{1000, 1, 2, 3}, nb02);
       },
       {{3988, 3, 18, 8, 4187, 2, 19, 20}, 0x18e630f9d24f08d4ULL}},
      {"negative binomial, r = 5 at a tiny p",
       [&](LaneRng& r) {
         return lane_negative_binomial(r, LaneVector{5, 0, 5, 2}, nb0002);
       },
       {{1528, 0, 1423, 414, 2010, 0, 4343, 862}, 0x90e76ad3b2816c9fULL}},
  };
  // Lane seeds start at 2000, clear of the 1000 to 1018 range the scalar cases use.
  std::uint64_t seed = 2000;
  for (const Case& c : cases) {
    Rng seeds(seed++);
    LaneRng lanes(seeds);
    std::vector<double> values;
    for (int i = 0; i < kLaneRounds; ++i) {
      const LaneVector drawn = c.draw(lanes);
      // Values are appended lane by lane within each round, so the value at index kSamplerLanes *
      // round + lane comes from that round and lane.
      for (int l = 0; l < kSamplerLanes; ++l) values.push_back(drawn[l]);
    }
    expect_pinned(c.name, values, c.pin);
  }
}

// The engines' records and tallies for fixed seeds: trial by trial cost and
// destructions, then the attempts and destructions at every star. The path
// sampler on every vector unit it has, under one pin.
TEST(SamplerStability, Engines) {
  // event, stari and starf select the model and star range. direct picks DirectEngine; otherwise
  // the case runs on the path sampler.
  struct Case {
    const char* name;
    int event, stari, starf;
    bool direct;
    Pin pin;
  };
  const Case cases[] = {
      {"direct, 12 to 17",
       0,
       12,
       17,
       true,
       {{308997574, 0, 294208372, 0, 543229585, 1, 449967674, 0}, 0x7db45230229ba58fULL}},
      {"direct, event 3, 0 to 15",
       3,
       0,
       15,
       true,
       {{43115142, 0, 125255324, 0, 130262076, 0, 152453639, 0}, 0xd19d16d5914f2e47ULL}},
      {"path sampler, 12 to 23",
       0,
       12,
       23,
       false,
       {{42432144416, 27, 126169760159, 67, 13708869859, 7, 417193577429, 266},
        0x87d0791a24047d1bULL}},
      {"path sampler, event 1, 0 to 25",
       1,
       0,
       25,
       false,
       {{314198123857597.94, 292668, 56717441274087, 52399, 72356868273415.984, 67276,
         54837078356662, 51534},
        0x6439d1a18f2b19e9ULL}},
  };
  // Each trial adds its cost and brk, and the tallies add two values per star slot after all
  // trials. The first eight pinned values are therefore the first four trials: in the first case,
  // trial 0 costs 308997574 with brk 0.
  constexpr std::size_t kTrials = 1001;
  for (const Case& c : cases) {
    const RunModel model = model_for(150, c.event, c.stari, c.starf);
    const auto pin_of = [&](const std::vector<TrialRecord>& records, const Tally& tally) {
      std::vector<double> values;
      for (const TrialRecord& r : records) {
        values.push_back(r.cost);
        values.push_back(static_cast<double>(r.brk));
      }
      for (int star = 0; star < STAR_SLOTS; ++star) {
        values.push_back(static_cast<double>(tally.attempts[star]));
        values.push_back(static_cast<double>(tally.destructions[star]));
      }
      return values;
    };
    // DirectEngine is built from the model's transitions and the star range; the path sampler
    // below uses model.chain->built instead.
    if (c.direct) {
      std::vector<TrialRecord> records(kTrials);
      Tally tally;
      // Every engine case starts from seed 3000, so cases differ only in model and engine.
      Rng rng(3000);
      DirectEngine(model.transitions, model.tables, c.stari, c.starf).run(rng, records, tally);
      expect_pinned(c.name, pin_of(records, tally), c.pin);
      // Skips the path-sampler loop, which applies only to non-direct cases.
      continue;
    }
    // Every supported unit is held to the same pin, so the baseline and AVX2 paths must give
    // bit-identical records and tallies. A unit the host lacks is skipped, and on such a host only
    // the baseline is checked.
    for (const auto unit : {PathSampler::VectorUnit::kBaseline, PathSampler::VectorUnit::kAvx2}) {
      if (!PathSampler::supports(unit)) continue;
      // A new sampler and a new seed-3000 generator per unit keep one unit's run from affecting
      // the next.
      PathSampler sampler(model.chain->built, model.tables);
      sampler.use(unit);
      std::vector<TrialRecord> records(kTrials);
      Tally tally;
      Rng rng(3000);
      sampler.run(rng, records, tally);
      // The suffix tells which vector unit produced a mismatch.
      expect_pinned(
          std::string(c.name) + (unit == PathSampler::VectorUnit::kAvx2 ? ", AVX2" : ", baseline"),
          pin_of(records, tally), c.pin);
    }
  }
}

}  // namespace
