// The settings, tables and derived transitions of one run, for engine tests.
#pragma once

#include "model/run_tables.h"
#include "model/settings.h"
#include "model/transitions.h"

struct ChainSetup {
  RunSettings settings;
  Tables tables;
  TransitionTable table;
};

inline ChainSetup chain_setup(int level, int event, int stari, int starf) {
  ChainSetup s;
  s.settings.level = level;
  s.settings.event = event;
  s.settings.stari = stari;
  s.settings.starf = starf;
  s.tables = make_tables(s.settings);
  s.table = derive_transitions(s.tables, s.settings.stc, event);
  return s;
}
