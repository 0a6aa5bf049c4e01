// A run's plan as a value: which batches run, on which engine, which two
// events share a batch's paths, which records each batch keeps beside its
// own and what they cost against their bound, and in which order each
// figure reads which records. make_run_plan is a pure function of the
// request and runs no trial; run_simulation checks the plan (plan_fault) and
// follows it (execute_run_plan), so that every rule below is data that a
// test can read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/run_model.h"
#include "run/run.h"
#include "sampling/batch.h"

// The order of a set of records when a figure reads it, cheapest first: by
// attempt cost, or by total cost (replacements included). A set is only
// ever sorted forward, from cost to total; with no replacement value the
// two are one order.
enum class RecordOrder { kCost, kTotal };

// What a figure reads of a set of records.
enum class Reading {
  kAskedFigures,  // the report and every figure asked of the attempt cost, the chart's curve
  kTotals,        // the total cost's positions, the summary and the chart's total curve
  kKeptTotals,    // the copy of every total the request keeps
  kTargetRung,    // the ladder's row for the target
  kAskedRow,      // the comparison's row for the asked event
  kEventReport,   // another event's report and its curve on the chart
  kEventRow,      // that event's row of the comparison
  kRung,          // a ladder row below the target
};

struct PlannedRead {
  Reading reading;
  RecordOrder order;
  bool operator==(const PlannedRead&) const = default;
};

// Where a set of records lives: the run's one buffer, which each batch
// overwrites, or a copy a batch keeps beside it.
enum class RecordSource {
  kOwn,          // the batch's own records, in the shared buffer
  kPricedAlong,  // the same paths under the along event's prices
  kPassage,      // what the trials had paid on first reaching a star below the target
};

struct PlannedBatch {
  std::size_t model = 0;  // index into RunPlan::models
  EngineKind engine = EngineKind::kDirect;
  int along = -1;  // index into models of a second event priced on the same paths
  std::size_t passage_stars =
      0;  // the stars from start + 1 below the target it records passages of
  std::size_t second_copy_records = 0;  // kept beside its own: along's and the passages
  double seconds = 0.0;                 // expected
};

struct PlannedRecords {
  std::size_t batch = 0;  // the batch that writes them
  RecordSource source = RecordSource::kOwn;
  std::size_t model = 0;           // whose trials the figures take them for
  std::vector<PlannedRead> reads;  // in the order they are made
};

struct RunPlan {
  std::size_t trials = 0;
  unsigned threads = 1;
  std::uint64_t seed = 0;
  // False when the main batch's counts would overflow: then no batch runs.
  bool fits = true;
  bool scratch = false;  // one working copy for every sort
  // The asked event's model first, then the comparison's other events, then
  // the ladder's rungs (stars start + 1 up to the target).
  std::vector<RunModel> models;
  std::vector<PlannedBatch> batches;  // in the order they run
  // In the order they are read. A batch runs when its first set is read, and
  // the next batch overwrites its own records, so they come before it.
  std::vector<PlannedRecords> records;
  double seconds = 0.0;  // expected, of every batch
};

// The plan for the request. Requires trials > 0 and threads > 0.
RunPlan make_run_plan(const RunRequest& request);

// The rule a plan breaks, or kNone; a plan make_run_plan gives breaks none.
enum class PlanFault {
  kNone,
  kUnknownIndex,     // a model, batch or passage that the plan does not have
  kBatchOutOfOrder,  // a batch read before the one before it, or its own records after the next ran
  kUnread,           // a batch whose records nothing reads, or a set read twice
  kOrderGoesBack,    // a set read by cost after it was read by total
  kAlongNotSameTrials,       // a shared batch for events whose paths differ
  kAlongWithPassages,        // a batch that records passages cannot price a second event
  kPassagesNotDirect,        // only the direct engine records passages, all of them
  kSecondCopyOverBound,      // along's records or the passages past kSecondCopyMaxRecords
  kScratchOverBound,         // the sorts' working copy past kSecondCopyMaxRecords
  kReadingNotForSource,      // a reading of records it is not made for
  kSelectionWithoutScratch,  // total positions read in cost order with no copy to select them on
};

PlanFault plan_fault(const RunPlan& plan);

// The fault's name, for messages and tests.
const char* plan_fault_name(PlanFault fault);

// Runs the plan's batches and computes request's figures as the plan says.
// A plan with a fault runs nothing and fails with RunFailure::kBadPlan.
RunOutcome execute_run_plan(const RunPlan& plan, const RunRequest& request,
                            RunObserver* observer = nullptr);
