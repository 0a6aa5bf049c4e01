// The share of trials a budget covers: the trials whose total cost, attempt
// costs plus their destructions at the replacement value, is at most the
// budget.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "sampling/tally.h"

// A 95% interval for a share of count out of n trials, by Wilson's score
// method: unlike share ± 1.96 standard errors it stays inside 0..1 and does
// not shrink to a point when the share is 0 or 1. Requires count <= n, n > 0.
std::array<double, 2> wilson_interval95(std::size_t count, std::size_t n);

// A simulated share of count out of n trials, as the budget and the spares
// figures give it: the share, its standard error sqrt(p(1 - p)/n) and its
// Wilson interval. Requires count <= n, n > 0.
struct ShareEstimate {
  double share = 0.0;
  double standard_error = 0.0;
  std::array<double, 2> interval95{};
};
ShareEstimate share_estimate(std::size_t count, std::size_t n);

struct BudgetFigure {
  double amount = 0.0;                 // the budget, in 억 as given
  double share = 0.0;                  // of the trials, 0..1
  double standard_error = 0.0;         // of the share, as a share
  std::array<double, 2> interval95{};  // of the share (wilson_interval95)
};

// Requires velt non-empty; nojak and budget in 억, finite and >= 0.
BudgetFigure budget_share(std::span<const TrialRecord> velt, double nojak, double budget);

// Every trial's total cost in 억, ascending: the values budget_share compares
// with the budget, kept so that other budgets can be asked of the same
// trials. Requires nojak in 억, finite and >= 0.
std::vector<double> sorted_budget_totals(std::span<const TrialRecord> velt, double nojak);

// budget_share's figure for the trials whose totals are sorted_totals
// (sorted_budget_totals), by binary search. Requires sorted_totals non-empty
// and ascending; budget finite and >= 0.
BudgetFigure budget_share_of_totals(std::span<const double> sorted_totals, double budget);
