#include "run/run.h"

#include <cassert>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "model/events.h"
#include "model/run_model.h"
#include "model/settings.h"
#include "run/observed_run.h"
#include "run/run_errors.h"
#include "run/run_plan.h"
#include "sampling/batch.h"
#include "sampling/record_buffer.h"

namespace {

// What a batch keeps beside the shared buffer until the figures have read
// it: the records priced along and the passages, one span per star from
// start + 1.
struct KeptRecords {
  Tally tally;
  std::vector<TrialRecord> along;
  std::vector<TrialRecord> passages;
  std::vector<std::span<TrialRecord>> passage_stars;
  std::size_t passages_unread = 0;
};

// Runs the plan's batch into velt and what it keeps.
void run_planned_batch(const RunPlan& plan, const PlannedBatch& planned,
                       std::span<TrialRecord> velt, KeptRecords& kept, RunObserver* observer) {
  const RunModel& model = plan.models[planned.model];
  BatchPlan batch;
  batch.seed = plan.seed;
  batch.threads = plan.threads;
  batch.engine = planned.engine;
  observe_batch(batch, velt.size(), planned.seconds, observer, [&](const BatchPlan& p) {
    if (planned.passage_stars > 0) {
      kept.passages.assign(planned.passage_stars * velt.size(), TrialRecord{});
      for (std::size_t k = 0; k < planned.passage_stars; ++k) {
        kept.passage_stars.push_back(
            std::span(kept.passages).subspan(k * velt.size(), velt.size()));
      }
      kept.passages_unread = planned.passage_stars;
      run_batch_with_passages(model, p, velt, kept.passage_stars, kept.tally);
    } else if (planned.along >= 0) {
      kept.along.assign(velt.size(), TrialRecord{});
      run_batch(model, plan.models[static_cast<std::size_t>(planned.along)], p, velt, kept.along,
                kept.tally);
    } else {
      run_batch(model, p, velt, kept.tally);
    }
  });
}

double replacement_value(const RunSettings& settings) { return settings.nojak * kEok; }

// Brings records into the order a reading asks for. The first sort of a set
// is a step the observer hears of; from cost to total the records move
// only where replacements count.
void sort_for(std::span<TrialRecord> records, std::optional<RecordOrder>& order, RecordOrder wanted,
              double replacement, std::span<TrialRecord> scratch, RunObserver* observer) {
  if (order == wanted) return;
  if (!order) {
    if (observer) observer->sorting_started();
    if (wanted == RecordOrder::kCost) {
      sort_costs(records, scratch);
    } else {
      sort_totals(records, replacement, scratch);
    }
  } else if (replacement > 0.0) {
    sort_totals(records, replacement, scratch);
  }
  order = wanted;
}

// The total cost's positions: read off the records in that order, else
// selected on the working copy, the records left in cost order.
std::array<double, kReportPercentiles.size()> positions_of_totals(
    std::span<const TrialRecord> records, const std::optional<RecordOrder>& order,
    double replacement, std::span<TrialRecord> scratch) {
  if (order == RecordOrder::kTotal || replacement == 0.0) {
    return total_positions(records, replacement);
  }
  return total_positions(records, replacement, scratch);
}

// The figures of the asked event's attempt cost, from its records sorted by cost.
void describe_batch(const FigureRequest& asked, const RunModel& model,
                    std::span<const TrialRecord> velt, const Tally& tally, RunResult& result) {
  result.report = compute_report(velt, tally, model.settings.nojak);
  if (asked.exact) {
    result.exact = make_exact_block(model, velt.size());
    result.position_intervals = position_intervals(velt);
  }
  if (asked.budget) result.budget = budget_share(velt, model.settings.nojak, *asked.budget);
  if (asked.breakdown) result.breakdown = make_breakdown(model, tally, velt);
  if (asked.spares || asked.breakdown) {
    const DestructionLaw law = destruction_law(model);
    if (asked.spares) result.spares = spares_figure(law, velt, *asked.spares);
    if (asked.breakdown) result.destruction_counts = destruction_counts(law, velt);
  }
  if (asked.histogram) result.histogram = make_histogram(velt);
  if (asked.chart) result.chart = CostCurves{cost_curve(model.settings.event, velt), {}, {}};
}

// What one set of records' readings hand on to the next.
struct ReadState {
  std::optional<RecordOrder> order;  // none until first sorted
  ReportFigures figures;             // another event's, for its row
  std::array<double, kReportPercentiles.size()> total_positions{};
};

// One reading of a set of records in the order it asks for.
void read_records(const RunRequest& request, const RunModel& model, PlannedRead read,
                  std::span<TrialRecord> records, const Tally& tally,
                  std::span<TrialRecord> scratch, ReadState& state, RunResult& result,
                  RunObserver* observer) {
  const int event = model.settings.event;
  const double replacement = replacement_value(model.settings);
  sort_for(records, state.order, read.order, replacement, scratch, observer);
  switch (read.reading) {
    case Reading::kAskedFigures:
      describe_batch(request.figures, model, records, tally, result);
      return;
    case Reading::kTotals: {
      state.total_positions = positions_of_totals(records, state.order, replacement, scratch);
      if (request.figures.summary) {
        result.totals = TotalSummary{state.total_positions, no_destruction_share(records)};
      }
      if (result.chart && replacement > 0.0) {
        result.chart->main_total = total_cost_curve(event, records, replacement);
      }
      return;
    }
    case Reading::kKeptTotals:
      result.budget_totals = kept_totals(records, model.settings.nojak);
      return;
    case Reading::kTargetRung:
      // With the report's mean, to the last bit.
      result.ladder.back() = ladder_row(model, records, result.report.mean);
      return;
    case Reading::kAskedRow:
      result.compare[static_cast<std::size_t>(event)] = compare_row(
          event, result.report, records, state.total_positions, exact_total(model).mean);
      return;
    case Reading::kEventReport:
      state.figures = compute_report(records, tally, model.settings.nojak);
      // The chart compares like with like: each event's total cost when
      // replacements count, as the asked event's second curve is.
      if (result.chart && replacement == 0.0) {
        result.chart->others.push_back(cost_curve(event, records));
      }
      return;
    case Reading::kEventRow:
      state.total_positions = positions_of_totals(records, state.order, replacement, scratch);
      if (result.chart && replacement > 0.0) {
        result.chart->others.push_back(total_cost_curve(event, records, replacement));
      }
      result.compare[static_cast<std::size_t>(event)] = compare_row(
          event, state.figures, records, state.total_positions, exact_total(model).mean);
      return;
    case Reading::kRung:
      result.ladder[static_cast<std::size_t>(model.settings.starf - request.settings.stari - 1)] =
          ladder_row(model, records);
      return;
  }
}

// The plan's steps: each set of records read in turn, a batch run when its
// first set is read.
void follow_plan(const RunPlan& plan, const RunRequest& request, RunResult& result,
                 RunObserver* observer) {
  // One block for the records and the sorts' working copy, while that copy
  // stays within its bound.
  const RecordBuffer buffer(plan.trials, 1, plan.scratch);
  const std::span<TrialRecord> velt = buffer.records();
  const std::span<TrialRecord> scratch = buffer.scratch();
  if (request.figures.compare) {
    for (int event = 0; event <= kMaxEvent; ++event)
      result.compare.push_back(unavailable_row(event));
  }
  if (request.figures.ladder && plan.models[0].makes_attempts()) {
    result.ladder.resize(static_cast<std::size_t>(request.settings.starf - request.settings.stari));
  }
  std::vector<KeptRecords> kept(plan.batches.size());
  std::size_t ran = 0;
  for (const PlannedRecords& planned : plan.records) {
    if (planned.batch == ran) {
      run_planned_batch(plan, plan.batches[ran], velt, kept[ran], observer);
      ++ran;
    }
    KeptRecords& batch = kept[planned.batch];
    const RunModel& model = plan.models[planned.model];
    std::span<TrialRecord> records = velt;
    if (planned.source == RecordSource::kPricedAlong) records = batch.along;
    if (planned.source == RecordSource::kPassage) {
      const RunSettings& top = plan.models[plan.batches[planned.batch].model].settings;
      records = batch.passage_stars[static_cast<std::size_t>(model.settings.starf - top.stari - 1)];
    }
    ReadState state;
    for (const PlannedRead read : planned.reads) {
      read_records(request, model, read, records, batch.tally, scratch, state, result, observer);
    }
    // Their memory back before the next batch.
    if (planned.source == RecordSource::kPricedAlong) batch.along = {};
    if (planned.source == RecordSource::kPassage && --batch.passages_unread == 0) {
      batch.passage_stars.clear();
      batch.passages = {};
    }
  }
}

}  // namespace

RunOutcome execute_run_plan(const RunPlan& plan, const RunRequest& request, RunObserver* observer) {
  RunOutcome outcome;
  RunResult& result = outcome.result;
  result.settings = request.settings;
  result.trials = request.trials;
  result.seed = request.seed;
  if (!plan.fits) {
    outcome.failure = RunFailure::kTooManyAttempts;
    outcome.message =
        too_many_attempts_message(plan.models.at(0).exact.total_attempts, request.trials);
    return outcome;
  }
  if (const PlanFault fault = plan_fault(plan); fault != PlanFault::kNone) {
    outcome.failure = RunFailure::kBadPlan;
    outcome.message = bad_plan_message(plan_fault_name(fault));
    return outcome;
  }
  outcome.failure =
      observe_run(observer, plan.seconds, request.trials, plan.threads, outcome.message,
                  [&] { follow_plan(plan, request, result, observer); });
  return outcome;
}

RunOutcome run_simulation(const RunRequest& request, RunObserver* observer) {
  assert(request.trials > 0 && request.threads > 0);
  return execute_run_plan(make_run_plan(request), request, observer);
}
