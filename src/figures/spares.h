// How many destructions a trial makes: the chance that K spare items are
// enough, and the distribution of the count, exact beside simulated.
//
// After a destruction a trial stands at the restart star with no drops, so
// with h the chance of no destruction from the start and r from the restart,
// P(D = 0) = h and P(D >= k) = (1 - h) (1 - r)^(k - 1) for k >= 1.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/run_model.h"
#include "sampling/tally.h"

// The exact law of the number of destructions of one trial.
struct DestructionLaw {
  double clean_start = 1.0;    // no destruction from the start
  double clean_restart = 1.0;  // no destruction from the restart star

  // P(D >= k), k >= 0.
  double at_least(std::int64_t k) const;
  // P(D = k), k >= 0.
  double exactly(std::int64_t k) const;
};

// From the model's no-destruction chances; solves two small chains.
DestructionLaw destruction_law(const RunModel& model);

struct SparesFigure {
  std::int64_t count = 0;              // spare items
  double exact = 0.0;                  // P(D <= count)
  double simulated = 0.0;              // share of the trials with at most count destructions
  double standard_error = 0.0;         // of the simulated share
  std::array<double, 2> interval95{};  // of the simulated share, Wilson's
};

// Requires velt non-empty and count >= 0.
SparesFigure spares_figure(const DestructionLaw& law, std::span<const TrialRecord> velt,
                           std::int64_t count);

// One row of the distribution: count is empty for the last row, every count
// past the ones listed.
struct DestructionCountRow {
  std::optional<std::int64_t> count;
  double exact = 0.0;
  double simulated = 0.0;
};

// The most rows before the rest: a run to a high target can expect hundreds
// of destructions, and a table that long is no longer read.
inline constexpr std::int64_t kMaxDestructionRows = 50;

// Rows 0, 1, 2, ... until the exact cumulative share reaches 99% (at most
// kMaxDestructionRows of them), then the rest. Requires velt non-empty.
std::vector<DestructionCountRow> destruction_counts(const DestructionLaw& law,
                                                    std::span<const TrialRecord> velt);
