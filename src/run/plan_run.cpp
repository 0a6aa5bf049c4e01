#include "run/plan_run.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <new>
#include <span>
#include <system_error>
#include <thread>

#include "model/events.h"
#include "model/settings.h"
#include "run/observed_run.h"
#include "run/run_errors.h"
#include "sampling/batch.h"
#include "sampling/random.h"
#include "sampling/record_buffer.h"

namespace {

// The models of a set's items, built before any batch so that the whole
// run's time is known up front and no item fails after others have run.
std::vector<RunModel> build_models(const std::vector<PlanItem>& items) {
  std::vector<RunModel> models;
  models.reserve(items.size());
  for (const PlanItem& item : items) models.push_back(build_run_model(item.settings));
  return models;
}

double set_seconds(const std::vector<RunModel>& models, std::size_t trials, unsigned threads) {
  double seconds = 0.0;
  for (const RunModel& model : models) {
    seconds += expected_batch_seconds(choose_engine(model), model.exact.total_attempts, trials,
                                      threads, std::thread::hardware_concurrency());
  }
  return seconds;
}

// One item's batch, telling the observer while it goes.
void observed_batch(const RunModel& model, const BatchPlan& plan, std::span<TrialRecord> velt,
                    Tally& tally, RunObserver* observer) {
  const double seconds =
      expected_batch_seconds(plan.engine, model.exact.total_attempts, velt.size(), plan.threads,
                             std::thread::hardware_concurrency());
  observe_batch(plan, velt.size(), seconds, observer,
                [&](const BatchPlan& p) { run_batch(model, p, velt, tally); });
}

struct SetBuffers {
  std::span<TrialRecord> velt;     // one item's records
  std::span<TrialRecord> totals;   // the set's trials
  std::span<TrialRecord> scratch;  // the sorts' working copy; may be empty
};

// Runs every item into buffers.velt in turn, adding its trial i to the
// set's trial i before the records are sorted for the item's figures; ends
// with the totals sorted by cost.
std::vector<PlanItemFigures> run_items(const std::vector<PlanItem>& items,
                                       const std::vector<RunModel>& models,
                                       const PlanRequest& request, const SetBuffers& buffers,
                                       RunObserver* observer) {
  std::fill(buffers.totals.begin(), buffers.totals.end(), TrialRecord{});
  std::vector<PlanItemFigures> figures;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const RunModel& model = models[k];
    BatchPlan plan;
    plan.seed = plan_item_seed(request.seed, k);
    plan.threads = request.threads;
    plan.engine = choose_engine(model);
    Tally tally;
    observed_batch(model, plan, buffers.velt, tally, observer);
    const double replacement = model.settings.nojak * kEok;
    for (std::size_t i = 0; i < buffers.velt.size(); ++i) {
      buffers.totals[i].cost += total_cost(buffers.velt[i], replacement);
      buffers.totals[i].brk += buffers.velt[i].brk;
    }
    if (observer) observer->sorting_started();
    sort_costs(buffers.velt, buffers.scratch);
    figures.push_back(plan_item_figures(items[k], model, buffers.velt, tally));
  }
  if (observer) observer->sorting_started();
  sort_costs(buffers.totals, buffers.scratch);
  return figures;
}

// The items under one event, or none when an item's discounts are more than
// that event can take.
std::optional<std::vector<PlanItem>> items_under(const std::vector<PlanItem>& items, int event) {
  std::vector<PlanItem> under = items;
  for (PlanItem& item : under) {
    item.settings.event = event;
    if (!check_discounts(event, item.settings.mvp, item.settings.pcbang).empty()) {
      return std::nullopt;
    }
  }
  return under;
}

CompareRow set_row(int event, const PlanTotal& total, std::span<const TrialRecord> totals) {
  ReportFigures figures;
  figures.mean = total.mean;
  figures.destructions = total.destructions;
  figures.positions = total.positions;
  return compare_row(event, figures, totals, total.positions, total.mean_exact);
}

// The one event every item has, or -1 when they differ.
int common_event(const std::vector<PlanItem>& items) {
  const int event = items.front().settings.event;
  for (const PlanItem& item : items) {
    if (item.settings.event != event) return -1;
  }
  return event;
}

// The set's batches and figures, the comparison's with them: under[event]
// holds the items as that event would run them (none where one of them
// cannot take it), under_models their models; the event all items share
// (shared, -1 for none) takes the main run's row.
void run_set(const PlanRequest& request, const std::vector<RunModel>& models, int shared,
             const std::vector<std::optional<std::vector<PlanItem>>>& under,
             const std::vector<std::vector<RunModel>>& under_models, PlanResult& result,
             RunObserver* observer) {
  const RecordBuffer buffer(request.trials, 2, request.trials <= kSecondCopyMaxRecords);
  const SetBuffers buffers{buffer.records(0), buffer.records(1), buffer.scratch()};
  result.items = run_items(request.items, models, request, buffers, observer);
  result.total = plan_total(buffers.totals, result.items, request.budget);
  // Kept before a comparison reuses the records; the totals hold the
  // destructions' value already.
  if (request.keep_totals) result.budget_totals = kept_totals(buffers.totals, 0.0);
  if (request.histogram) result.histogram = make_histogram(buffers.totals);
  if (request.chart) result.chart = cost_curve(shared >= 0 ? shared : 0, buffers.totals);
  if (request.compare) {
    for (int event = 0; event <= kMaxEvent; ++event) {
      if (event == shared) {
        result.compare.push_back(set_row(event, result.total, buffers.totals));
        continue;
      }
      if (!under[event]) {
        result.compare.push_back(unavailable_row(event));
        continue;
      }
      std::vector<PlanItemFigures> figures =
          run_items(*under[event], under_models[event], request, buffers, observer);
      const PlanTotal total = plan_total(buffers.totals, figures, std::nullopt);
      result.compare.push_back(set_row(event, total, buffers.totals));
    }
  }
}

}  // namespace

std::uint64_t plan_item_seed(std::uint64_t seed, std::size_t item) {
  if (item == 0) return seed;
  // The seed is mixed with a constant of its own first, so that no item's
  // seed is a first step of the block streams' derivation from another.
  std::uint64_t state = seed ^ 0x5be0cd19137e2179ULL;
  std::uint64_t mixed = splitmix64(state) + static_cast<std::uint64_t>(item);
  return splitmix64(mixed);
}

PlanOutcome run_item_plan(const PlanRequest& request, RunObserver* observer) {
  assert(!request.items.empty() && request.items.size() <= kMaxPlanItems);
  assert(request.trials > 0 && request.threads > 0);
  PlanOutcome outcome;
  PlanResult& result = outcome.result;
  result.trials = request.trials;
  result.seed = request.seed;

  const std::vector<RunModel> models = build_models(request.items);
  // Every event's items for a comparison; the main run serves the event
  // that all items share.
  const int shared = common_event(request.items);
  std::vector<std::optional<std::vector<PlanItem>>> under(kEventCount);
  std::vector<std::vector<RunModel>> under_models(kEventCount);
  double seconds = set_seconds(models, request.trials, request.threads);
  if (request.compare) {
    for (int event = 0; event <= kMaxEvent; ++event) {
      if (event == shared) continue;
      under[event] = items_under(request.items, event);
      if (!under[event]) continue;
      under_models[event] = build_models(*under[event]);
      seconds += set_seconds(under_models[event], request.trials, request.threads);
    }
  }
  for (int event = -1; event <= kMaxEvent; ++event) {
    const std::vector<RunModel>& list = event < 0 ? models : under_models[event];
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (batch_fits(list[k], request.trials)) continue;
      outcome.failure = RunFailure::kTooManyAttempts;
      outcome.message = plan_item_label(request.items[k], k) + ": " +
                        too_many_attempts_message(list[k].exact.total_attempts, request.trials);
      return outcome;
    }
  }

  outcome.failure =
      observe_run(observer, seconds, request.trials, request.threads, outcome.message,
                  [&] { run_set(request, models, shared, under, under_models, result, observer); });
  return outcome;
}
