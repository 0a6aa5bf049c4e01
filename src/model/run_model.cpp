/*
 * Builds a run's model in dependent order: tables, transitions from them, then, only when stari <
 * starf, the eliminated chain and its exact figures. Readers of a chainless model get zeros, or 1
 * for the no-destruction chance.
 */
#include "model/run_model.h"

#include <cassert>

#include "model/events.h"

RunModel build_run_model(const RunSettings& settings) {
  assert(settings.stari >= 0 && settings.stari <= STAR_SLOTS);
  assert(settings.starf >= 0 && settings.starf <= STAR_SLOTS);
  assert(settings.event >= 0 && settings.event <= kMaxEvent);
  RunModel model;
  model.settings = settings;
  model.tables = make_tables(settings);
  model.transitions = derive_transitions(model.tables, settings.stc, settings.event);
  if (settings.stari < settings.starf) {
    model.chain =
        eliminate_all(build_transient_chain(model.transitions, settings.stari, settings.starf));
    model.exact = solve_exact(*model.chain, model.tables);
  }
  return model;
}

ExactTotal exact_total(const RunModel& model) {
  if (!model.chain) return {};
  // nojak is in 억, so a value of 2 charges 2e8 currency units per destruction.
  return exact_total(*model.chain, model.tables, model.settings.nojak * kEok);
}

double exact_no_destruction(const RunModel& model) {
  if (!model.chain) return 1.0;
  return exact_no_destruction_from(model, model.settings.stari);
}

double exact_no_destruction_from(const RunModel& model, int star) {
  assert(star >= 0 && star < STAR_SLOTS);
  if (star >= model.settings.starf) return 1.0;
  // A fresh chain is built because no_destruction_chance needs one that has not been eliminated.
  return no_destruction_chance(
      build_transient_chain(model.transitions, star, model.settings.starf));
}
