// The settings of one run: the five values the user gives and the fixed
// settings, with their defaults; and the unit amounts are typed and printed in.
#pragma once

#include <cstddef>

inline constexpr double kEok = 1e8;  // currency units in one 억
// The largest amount a user may give, in 억 (1조 억). The largest figure it
// enters is the mean with replacements at the costliest setting the rules
// allow; a test computes that from the rules and checks that it prints
// exactly and that the square of a trial's total, which the standard error
// needs, fits a double.
inline constexpr double kMaxAmountEok = 1e12;
inline constexpr int TRIALS = 100000;  // trials in a default batch

inline constexpr int kDefaultStc = 1;
inline constexpr int kDefaultMvp = 3;
inline constexpr int kDefaultPcbang = 0;
// The ranges the fixed settings may be given in.
inline constexpr int kMaxStc = 99;
inline constexpr int kMaxMvp = 100;
inline constexpr int kMaxPcbang = 20;

struct RunSettings {
  int level = 0;
  int stari = 0;
  int starf = 0;
  double nojak = 0.0;  // value of one replacement item, in 억
  int event = 0;
  int stc = kDefaultStc;        // bonus in percentage points added to every success test
  int mvp = kDefaultMvp;        // discount in percent
  int pcbang = kDefaultPcbang;  // second discount, in steps of 5 percent
};
