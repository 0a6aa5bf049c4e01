// The figures of a set of items: each item's own and those of the set's
// total, whose trial i is the sum of trial i of every item. Amounts in
// currency units, replacements included.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "figures/budget.h"
#include "figures/report.h"
#include "model/plan_item.h"
#include "model/run_model.h"
#include "sampling/tally.h"

struct PlanItemFigures {
  PlanItem item;
  double mean = 0.0;                // simulated, replacements included
  double mean_exact = 0.0;          // from the item's chain
  double variance_exact = 0.0;      // of one trial's total cost
  double destructions = 0.0;        // per trial, simulated
  double destructions_exact = 0.0;  // per trial
  double no_destruction_exact = 1.0;
  double share = 0.0;  // of the set's exact mean, 0..1; 0 when the set costs nothing
};

// An item's figures from its model and its batch, velt sorted by cost;
// share is left for plan_total to fill.
PlanItemFigures plan_item_figures(const PlanItem& item, const RunModel& model,
                                  std::span<const TrialRecord> velt, const Tally& tally);

struct PlanTotal {
  double mean = 0.0;            // simulated: the sum of the items' simulated means
  double mean_exact = 0.0;      // the sum of the items' exact means
  double variance_exact = 0.0;  // of one trial's total: the items are independent
  double standard_error = 0.0;  // of the simulated mean, from variance_exact
  double destructions = 0.0;    // per trial, simulated
  double destructions_exact = 0.0;
  std::array<double, kReportPercentiles.size()> positions{};  // of the total cost
  PositionIntervals intervals{};                              // of those positions
  double no_destruction = 0.0;         // share of the trials without a destruction anywhere
  double no_destruction_exact = 1.0;   // the product of the items'
  std::optional<BudgetFigure> budget;  // the whole set within the budget
};

// The total from the set's trials and its items' figures, whose shares it
// fills. totals[i].cost is trial i's total cost, destructions valued, and
// totals[i].brk its destructions; sorted by cost. Requires totals non-empty
// and budget (in 억) finite and >= 0 when given.
PlanTotal plan_total(std::span<const TrialRecord> totals, std::vector<PlanItemFigures>& items,
                     std::optional<double> budget);
