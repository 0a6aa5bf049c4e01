// The share of trials a budget covers: the trials whose total cost, attempt
// costs plus their destructions at the replacement value, is at most the
// budget.
#pragma once

#include <span>
#include <string>

#include "sampling/tally.h"

struct BudgetFigure {
  double amount = 0.0;          // the budget, in 억 as given
  double share = 0.0;           // of the trials, 0..1
  double standard_error = 0.0;  // of the share, as a share
};

// Requires velt non-empty; nojak and budget in 억, finite and >= 0.
BudgetFigure budget_share(std::span<const TrialRecord> velt, double nojak, double budget);
