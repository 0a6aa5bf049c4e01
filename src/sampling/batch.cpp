#include "sampling/batch.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <span>
#include <thread>
#include <vector>

#include "sampling/direct_engine.h"
#include "sampling/path_sampler.h"

namespace {

// Below this many expected attempts per trial, attempt-by-attempt is faster
// than sampling path counts (measured by the batch benchmarks).
constexpr double kDirectAttemptsCrossover = 1800.0;
// Measured speeds (make bench: BM_Batch, one thread), for the progress
// estimate only; the sampler's is of its slowest chains, to the highest
// targets.
constexpr double kDirectSecondsPerAttempt = 1.0e-9;
constexpr double kSamplerSecondsPerTrial = 2.4e-6;

// Hands out blocks to threads; each engine copy runs its blocks on their own
// generators, so which thread ran a block does not matter. run_block(engine,
// rng, begin, count, tally) runs the trials begin..begin + count.
template <class Engine, class RunBlock>
void run_blocks(const Engine& prototype, const BatchPlan& plan, std::size_t trials, Tally& tally,
                RunBlock run_block) {
  const std::size_t blocks = (trials + kBlockTrials - 1) / kBlockTrials;
  const unsigned threads = static_cast<unsigned>(
      std::clamp<std::size_t>(plan.threads, 1, std::max<std::size_t>(blocks, 1)));
  std::atomic<std::size_t> next_block{0};
  std::vector<Tally> partial(threads);
  const auto work = [&](unsigned t) {
    Engine engine = prototype;
    for (std::size_t b = next_block++; b < blocks; b = next_block++) {
      const std::size_t begin = b * kBlockTrials;
      const std::size_t count = std::min(kBlockTrials, trials - begin);
      Rng rng = block_rng(plan.seed, b);
      run_block(engine, rng, begin, count, partial[t]);
      if (plan.trials_done) *plan.trials_done += count;
    }
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  } catch (...) {
    // Out of threads (or memory for them): the ones already running stop
    // after their current block and are joined before the caller hears of it.
    next_block = blocks;
    for (auto& thread : pool) thread.join();
    throw;
  }
  work(0);
  for (auto& thread : pool) thread.join();
  for (const Tally& t : partial) tally += t;
}

// Runs the batch's trials, with the second records when second is not empty.
template <class Engine>
void run_records(const Engine& prototype, const BatchPlan& plan, std::span<TrialRecord> velt,
                 std::span<TrialRecord> second, Tally& tally) {
  run_blocks(prototype, plan, velt.size(), tally,
             [&](Engine& engine, Rng& rng, std::size_t begin, std::size_t count, Tally& t) {
               engine.run(rng, velt.subspan(begin, count), t,
                          second.empty() ? second : second.subspan(begin, count));
             });
}

// A trial that starts below kRestartStar passes the stars below it only on
// its first climb: no way back from a destruction leads there. It climbs
// attempt by attempt until it first stands at kRestartStar, and the path
// sampler takes it from there, on the chain from that star, which leaves
// those stars out. Only where every way up from below lands in
// (kRestartStar, 0), so that the climb always ends in that one state.
bool climbs_to_restart(const RunModel& model) {
  const RunSettings& s = model.settings;
  if (s.stari >= kRestartStar || s.starf <= kRestartStar) return false;
  for (int state = 0; state < state_index(kRestartStar, 0); ++state) {
    const StateTransitions& out = model.transitions.from[state];
    for (int e = 0; e < out.count; ++e) {
      const TrialState to = out.edges[e].to;
      if (to.star >= kRestartStar && (to.star != kRestartStar || to.chance != 0)) return false;
    }
  }
  return true;
}

// The climb to kRestartStar, then the sampler from there; with second prices,
// both price every trial twice. Requires climbs_to_restart(model).
class ClimbThenSample {
 public:
  ClimbThenSample(const RunModel& model, const TransientChain& from_restart,
                  const RunTables* second = nullptr)
      : climb_(second ? DirectEngine(model.transitions, model.tables, *second, model.settings.stari,
                                     kRestartStar)
                      : DirectEngine(model.transitions, model.tables, model.settings.stari,
                                     kRestartStar)),
        sampler_(from_restart, model.tables, second) {
    assert(climbs_to_restart(model));
  }

  void run(Rng& rng, std::span<TrialRecord> velt, Tally& tally, std::span<TrialRecord> second) {
    climb_.run(rng, velt, tally, second);
    sampler_.add(rng, velt, tally, second);
  }

 private:
  DirectEngine climb_;
  PathSampler sampler_;
};

// Runs the batch with the path sampler, after the climb where it applies.
void run_sampled(const RunModel& model, const RunTables* second, const BatchPlan& plan,
                 std::span<TrialRecord> velt, std::span<TrialRecord> second_velt, Tally& tally) {
  if (climbs_to_restart(model)) {
    const TransientChain from_restart =
        build_transient_chain(model.transitions, kRestartStar, model.settings.starf);
    run_records(ClimbThenSample(model, from_restart, second), plan, velt, second_velt, tally);
  } else {
    run_records(PathSampler(model.chain->built, model.tables, second), plan, velt, second_velt,
                tally);
  }
}

}  // namespace

Rng block_rng(std::uint64_t seed, std::uint64_t block) {
  // Mixing the seed before the block index goes in keeps (seed, block)
  // pairs apart: a plain xor of the two would map every seed == block to one stream.
  std::uint64_t state = seed;
  state = splitmix64(state) ^ block;
  return Rng(splitmix64(state));
}

EngineKind choose_engine(double expected_attempts) {
  return expected_attempts < kDirectAttemptsCrossover ? EngineKind::kDirect
                                                      : EngineKind::kPathSampler;
}

double expected_batch_seconds(EngineKind engine, double expected_attempts, std::size_t trials,
                              unsigned threads, unsigned hardware_threads) {
  const double per_trial = engine == EngineKind::kDirect
                               ? expected_attempts * kDirectSecondsPerAttempt
                               : kSamplerSecondsPerTrial;
  // Threads beyond the cores, or beyond one per block, do not run at once.
  const std::size_t blocks = (trials + kBlockTrials - 1) / kBlockTrials;
  const std::size_t running =
      std::clamp<std::size_t>(std::min<std::size_t>(threads, std::max(1u, hardware_threads)), 1,
                              std::max<std::size_t>(blocks, 1));
  return per_trial * static_cast<double>(trials) / static_cast<double>(running);
}

bool batch_fits(const RunModel& model, std::size_t trials) {
  return model.exact.total_attempts * static_cast<double>(trials) <= kMaxExpectedBatchAttempts;
}

EngineKind choose_engine(const RunModel& model) {
  return choose_engine(model.exact.total_attempts);
}

void run_batch(const RunModel& model, const BatchPlan& plan, std::span<TrialRecord> velt,
               Tally& tally) {
  assert(batch_fits(model, velt.size()));
  const RunSettings& s = model.settings;
  if (plan.engine == EngineKind::kPathSampler && model.makes_attempts()) {
    run_sampled(model, nullptr, plan, velt, {}, tally);
  } else {
    run_records(DirectEngine(model.transitions, model.tables, s.stari, s.starf), plan, velt, {},
                tally);
  }
}

bool same_trials(const RunModel& a, const RunModel& b) {
  if (a.settings.stari != b.settings.stari || a.settings.starf != b.settings.starf) return false;
  for (int s = 0; s < kStateCount; ++s) {
    const StateTransitions& x = a.transitions.from[s];
    const StateTransitions& y = b.transitions.from[s];
    if (x.count != y.count) return false;
    for (int e = 0; e < x.count; ++e) {
      const Transition& t = x.edges[e];
      const Transition& u = y.edges[e];
      if (t.outcome != u.outcome || t.to.star != u.to.star || t.to.chance != u.to.chance ||
          t.weight != u.weight) {
        return false;
      }
    }
  }
  return true;
}

void run_batch(const RunModel& model, const RunModel& other, const BatchPlan& plan,
               std::span<TrialRecord> velt, std::span<TrialRecord> other_velt, Tally& tally) {
  assert(batch_fits(model, velt.size()) && same_trials(model, other));
  assert(other_velt.size() == velt.size());
  const RunSettings& s = model.settings;
  if (plan.engine == EngineKind::kPathSampler && model.makes_attempts()) {
    run_sampled(model, &other.tables, plan, velt, other_velt, tally);
  } else {
    run_records(DirectEngine(model.transitions, model.tables, other.tables, s.stari, s.starf), plan,
                velt, other_velt, tally);
  }
}

void run_batch_with_passages(const RunModel& model, const BatchPlan& plan,
                             std::span<TrialRecord> velt,
                             std::span<const std::span<TrialRecord>> passages, Tally& tally) {
  assert(batch_fits(model, velt.size()) && plan.engine == EngineKind::kDirect);
  const RunSettings& s = model.settings;
  assert(passages.size() == static_cast<std::size_t>(std::max(s.starf - s.stari - 1, 0)));
  run_blocks(
      DirectEngine(model.transitions, model.tables, s.stari, s.starf), plan, velt.size(), tally,
      [&](const DirectEngine& engine, Rng& rng, std::size_t begin, std::size_t count, Tally& t) {
        std::vector<std::span<TrialRecord>> spans(passages.size());
        for (std::size_t k = 0; k < passages.size(); ++k) {
          spans[k] = passages[k].subspan(begin, count);
        }
        engine.run_with_passages(rng, velt.subspan(begin, count), spans, t);
      });
}
