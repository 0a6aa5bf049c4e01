// Everything one run derives from its settings, built once: the tables, the
// exact transitions of one attempt and, when a trial makes attempts, the
// chain eliminated once with its exact figures. The engines, the exact block
// and every figure read this one model.
#pragma once

#include <optional>

#include "model/markov_chain.h"
#include "model/run_tables.h"
#include "model/settings.h"
#include "model/transitions.h"

struct RunModel {
  RunSettings settings;
  RunTables tables;
  AttemptTransitions transitions;
  std::optional<Elimination> chain;  // empty when stari >= starf: no trial makes an attempt
  ExactFigures exact;                // all zero without a chain

  bool makes_attempts() const { return chain.has_value(); }
};

// Requires settings in their domains: 0 <= level <= kMaxLevel, stars in
// 0..STAR_SLOTS, an event in 0..kMaxEvent and discounts it can take.
RunModel build_run_model(const RunSettings& settings);

// The exact mean and spread of one trial's total cost, the replacement value
// of each destruction (settings.nojak) included; currency units.
ExactTotal exact_total(const RunModel& model);

// The exact chance that a trial reaches the target without a destruction
// (1 when no trial makes an attempt). Solves a chain of its own, so it is
// computed only when asked for.
double exact_no_destruction(const RunModel& model);

// The same for a trial that stands at star with no drops, as one does after
// a destruction at kRestartStar (1 when star >= starf). Requires 0 <= star <
// STAR_SLOTS.
double exact_no_destruction_from(const RunModel& model, int star);
