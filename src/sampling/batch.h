// The batch of trials: fixed blocks of trials, each with its own generator
// derived from (seed, block index), shared among threads. For a given seed
// the costs and counters are the same for any number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "model/run_model.h"
#include "sampling/random.h"
#include "sampling/tally.h"

inline constexpr std::size_t kBlockTrials = 1024;

// The generator of one block.
Rng block_rng(std::uint64_t seed, std::uint64_t block);

enum class EngineKind { kDirect, kPathSampler };

// The faster engine for a run whose trials take this many attempts on average.
EngineKind choose_engine(double expected_attempts);

struct BatchPlan {
  std::uint64_t seed = 0;
  unsigned threads = 1;
  EngineKind engine = EngineKind::kDirect;
  std::atomic<std::size_t>* trials_done = nullptr;  // when set, advanced after each block
};

// A rough wall time of the batch, from the engine's measured speed, on the
// threads that can run at once: no more than the hardware runs (0: unknown,
// taken as one) and no more than the batch has blocks.
double expected_batch_seconds(EngineKind engine, double expected_attempts, std::size_t trials,
                              unsigned threads, unsigned hardware_threads);

// The engine a plan should use for the model: by its expected attempts.
EngineKind choose_engine(const RunModel& model);

// The most attempts a batch may be expected to make: its per-star counts are
// 64-bit, and this leaves room for a batch far above its expectation.
inline constexpr double kMaxExpectedBatchAttempts = 1e18;

// Whether the tally of a batch of this many trials stays countable.
bool batch_fits(const RunModel& model, std::size_t trials);

// Runs velt.size() trials of the model. Block b writes velt[b * kBlockTrials
// ...]; tally receives the batch totals. Throws std::system_error when the
// threads cannot be started, after every thread it did start has ended.
void run_batch(const RunModel& model, const BatchPlan& plan, std::span<TrialRecord> velt,
               Tally& tally);

// Runs velt.size() trials of the model with the direct engine, velt getting
// what run_batch writes, and records the way there: passages[k][i] is what
// trial i had paid on first standing at star stari + 1 + k or above, each
// passages[k] distributed as the records of a run with that star as its
// target. Requires the plan's engine direct, passages.size() == starf -
// stari - 1 (the target's passage is velt) and each of velt's size.
void run_batch_with_passages(const RunModel& model, const BatchPlan& plan,
                             std::span<TrialRecord> velt,
                             std::span<const std::span<TrialRecord>> passages, Tally& tally);

// Whether two models run the same trials and differ at most in their prices
// (events 0 and 1 do, at any discounts): the same start, target and
// transitions, so that the same seed gives the same paths.
bool same_trials(const RunModel& a, const RunModel& b);

// One batch for two models with the same trials: velt gets what
// run_batch(model, plan, velt, tally) writes and other_velt, from the same
// paths priced by other's tables, what run_batch(other, plan, other_velt,
// ...) writes, byte for byte; tally is the one both would give. The plan's
// engine serves both (choose_engine gives both the same). Requires
// same_trials(model, other) and other_velt.size() == velt.size().
void run_batch(const RunModel& model, const RunModel& other, const BatchPlan& plan,
               std::span<TrialRecord> velt, std::span<TrialRecord> other_velt, Tally& tally);
