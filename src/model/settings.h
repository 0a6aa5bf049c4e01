// The settings, tables and counters of one run, shared by the dialogue, the
// tables, the trial engine and the report.
#pragma once

#include <cstdint>

inline constexpr int STAR_SLOTS = 25;  // stars 0..24 index the per-star tables
inline constexpr int MAX_STAR = 25;    // highest start or target star
inline constexpr int TRIALS = 100000;  // trials in a default batch

// What the user typed, plus the fixed settings.
struct RunSettings {
  int level = 0;
  int stari = 0;
  int starf = 0;
  double nojak = 0.0;  // value of one replacement item, in 억
  int event = 0;
  int stc = 1;     // bonus in percentage points added to every success test
  int mvp = 3;     // discount in percent
  int pcbang = 0;  // second discount, in steps of 5 percent
};

// Per-star chances in percent and the cost of one attempt in currency units.
struct Tables {
  int psuc[STAR_SLOTS] = {};
  int pbrk[STAR_SLOTS] = {};
  double price[STAR_SLOTS] = {};
};

// Batch totals. 64-bit: at targets 24 and 25 they pass 2^31.
struct Counters {
  std::int64_t attempts = 0;
  std::int64_t brk = 0;
  std::int64_t s12 = 0;
  std::int64_t s13 = 0;
  std::int64_t s14 = 0;
};
