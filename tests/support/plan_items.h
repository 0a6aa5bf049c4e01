// An item of a set with the five values, the fixed settings at their
// defaults, for the tests and benchmarks of sets.
#pragma once

#include <string>
#include <utility>

#include "model/plan_item.h"

inline PlanItem plan_item(int level, int stari, int starf, double nojak, int event,
                          std::string name = {}) {
  PlanItem item;
  item.settings.level = level;
  item.settings.stari = stari;
  item.settings.starf = starf;
  item.settings.nojak = nojak;
  item.settings.event = event;
  item.name = std::move(name);
  return item;
}
