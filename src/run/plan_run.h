// The run of a set of items as one library call, with no input or output:
// trial i of the set is the sum of trial i of every item, each item drawn
// from a stream of its own derived from (seed, item) and run on the engine
// its depth calls for. Memory: one record per trial for the total, and what
// one item's batch needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "figures/compare.h"
#include "figures/cost_curve.h"
#include "figures/histogram.h"
#include "figures/plan_figures.h"
#include "model/plan_item.h"
#include "run/run.h"

struct PlanRequest {
  std::vector<PlanItem> items;  // 1 to kMaxPlanItems
  std::size_t trials = TRIALS;
  std::uint64_t seed = 0;
  unsigned threads = 1;
  std::optional<double> budget;  // in 억
  bool histogram = false;
  bool chart = false;
  bool compare = false;  // the whole set again under every event
  // Keep the total's trials (PlanResult::budget_totals), so that any budget
  // can be asked of them after the run.
  bool keep_totals = false;
};

struct PlanResult {
  std::size_t trials = 0;
  std::uint64_t seed = 0;
  std::vector<PlanItemFigures> items;
  PlanTotal total;
  std::optional<Histogram> histogram;  // of the total cost
  std::optional<CostCurve> chart;      // the total cost's curve
  // One row per event, every item under that event; the figures' positions
  // are the total cost's, as are total_positions.
  std::vector<CompareRow> compare;
  // With keep_totals: every trial's total cost in 억, ascending
  // (sorted_budget_totals); empty when memory ran short for the copy.
  std::vector<double> budget_totals;
};

struct PlanOutcome {
  RunFailure failure = RunFailure::kNone;
  std::string message;  // Korean, when failure is not kNone
  PlanResult result;    // complete only without a failure
};

// The seed of item's stream: the run's own seed for the first item, so that
// a set of one item draws exactly what its single run draws; for the others
// a mix of both that keeps every item's blocks apart from the others'.
std::uint64_t plan_item_seed(std::uint64_t seed, std::size_t item);

// Runs every item and the figures asked for. Requires 1 to kMaxPlanItems
// items, each with settings in their domains, trials > 0 and threads > 0.
PlanOutcome run_item_plan(const PlanRequest& request, RunObserver* observer = nullptr);
