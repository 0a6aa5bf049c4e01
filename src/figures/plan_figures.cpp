/*
 * Gathers one plan item's figures from its own run, then sums the items into a plan total whose
 * positions, intervals, no-destruction share and budget figure come from the combined per-trial
 * totals. plan_item_figures runs once per item; plan_total then adds the means, exact variances
 * and destructions, multiplies the exact no-destruction chances, and writes each item's share of
 * the exact mean back into items.
 */
#include "figures/plan_figures.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "figures/breakdown.h"

PlanItemFigures plan_item_figures(const PlanItem& item, const RunModel& model,
                                  std::span<const TrialRecord> velt, const Tally& tally) {
  // The report's own figures, so that an item reads as its single run does.
  const ReportFigures report = compute_report(velt, tally, model.settings.nojak);
  const ExactTotal exact = exact_total(model);
  PlanItemFigures figures;
  figures.item = item;
  figures.mean = report.mean;
  figures.destructions = report.destructions;
  figures.mean_exact = exact.mean;
  // Kept as a variance so that plan_total can add the items' figures.
  figures.variance_exact = exact.sd * exact.sd;
  figures.destructions_exact = model.exact.brk;
  figures.no_destruction_exact = exact_no_destruction(model);
  return figures;
}

PlanTotal plan_total(std::span<const TrialRecord> totals, std::vector<PlanItemFigures>& items,
                     std::optional<double> budget) {
  assert(!totals.empty());
  assert(
      std::is_sorted(totals.begin(), totals.end(),
                     [](const TrialRecord& a, const TrialRecord& b) { return a.cost < b.cost; }));
  PlanTotal total;
  for (const PlanItemFigures& item : items) {
    total.mean += item.mean;
    total.mean_exact += item.mean_exact;
    total.variance_exact += item.variance_exact;
    total.destructions += item.destructions;
    total.destructions_exact += item.destructions_exact;
    total.no_destruction_exact *= item.no_destruction_exact;
  }
  for (PlanItemFigures& item : items) {
    // A total exact mean of zero leaves every share at 0 instead of dividing by zero.
    item.share = total.mean_exact > 0.0 ? item.mean_exact / total.mean_exact : 0.0;
  }
  // The standard error of a mean over the trials: a summed variance of 400 over 100 trials gives
  // 20 / 10 = 2.
  total.standard_error =
      std::sqrt(total.variance_exact) / std::sqrt(static_cast<double>(totals.size()));
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    // Positions are read by rank, which the sort order asserted above allows.
    total.positions[k] = totals[position_index(totals.size(), kReportPercentiles[k])].cost;
  }
  total.intervals = position_intervals(totals);
  total.no_destruction = no_destruction_share(totals);
  // The totals hold the destructions' value already.
  if (budget) total.budget = budget_share(totals, 0.0, *budget);
  return total;
}
