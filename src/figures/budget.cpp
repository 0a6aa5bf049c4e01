#include "figures/budget.h"

#include <cassert>
#include <cmath>

#include "model/settings.h"

BudgetFigure budget_share(std::span<const TrialRecord> velt, double nojak, double budget) {
  assert(!velt.empty() && nojak >= 0.0 && budget >= 0.0);
  const double replacement = nojak * kEok;
  std::size_t covered = 0;
  for (const TrialRecord& record : velt) {
    // Compared in 억, as the report prints costs, so that a budget equal to a
    // printed position covers the trial at that position.
    const double total = (record.cost + static_cast<double>(record.brk) * replacement) / kEok;
    covered += total <= budget;
  }
  const auto n = static_cast<double>(velt.size());
  BudgetFigure figure;
  figure.amount = budget;
  figure.share = static_cast<double>(covered) / n;
  figure.standard_error = std::sqrt(figure.share * (1.0 - figure.share) / n);
  return figure;
}
