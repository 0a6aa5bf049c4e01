// The model of one run at the default discounts, for engine tests.
#pragma once

#include "model/run_model.h"

inline RunModel model_for(int level, int event, int stari, int starf) {
  RunSettings settings;
  settings.level = level;
  settings.event = event;
  settings.stari = stari;
  settings.starf = starf;
  return build_run_model(settings);
}
