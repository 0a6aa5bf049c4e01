#include "run/run_plan.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>
#include <thread>

#include "model/events.h"
#include "model/settings.h"
#include "sampling/tally.h"

namespace {

double expected_seconds(const RunModel& model, EngineKind engine, std::size_t trials,
                        unsigned threads) {
  return expected_batch_seconds(engine, model.exact.total_attempts, trials, threads,
                                std::thread::hardware_concurrency());
}

// For each event of a comparison, the event whose batch also prices its
// trials, or -1 for a batch of its own. Events whose trials are the same
// (events 0 and 1 differ only in their prices) share one batch, the asked
// event's first unless its batch records passages (asked_may_share false);
// only while a second copy of the records is affordable.
std::array<int, kEventCount> shared_batches(const RunModel& model,
                                            const std::vector<std::optional<RunModel>>& others,
                                            std::size_t trials, bool asked_may_share) {
  std::array<int, kEventCount> priced_with;
  priced_with.fill(-1);
  if (trials > kSecondCopyMaxRecords) return priced_with;
  const int asked = model.settings.event;
  const auto model_of = [&](int event) -> const RunModel* {
    if (event == asked) return &model;
    return others[event] ? &*others[event] : nullptr;
  };
  std::vector<int> order{asked};
  for (int event = 0; event <= kMaxEvent; ++event) {
    if (event != asked) order.push_back(event);
  }
  std::array<bool, kEventCount> taken{};
  taken[asked] = !asked_may_share;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int event = order[i];
    if (taken[event] || !model_of(event)) continue;
    taken[event] = true;
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const int partner = order[j];
      if (taken[partner] || !model_of(partner)) continue;
      if (!same_trials(*model_of(event), *model_of(partner))) continue;
      priced_with[partner] = event;
      taken[partner] = true;
      break;
    }
  }
  return priced_with;
}

// The event that event's batch prices along, -1 for none.
int partner_of(int event, const std::array<int, kEventCount>& priced_with) {
  for (int other = 0; other <= kMaxEvent; ++other) {
    if (priced_with[other] == event) return other;
  }
  return -1;
}

// The ladder's batches below the target: the star whose direct batch gives,
// besides its own records, those of every star below it as the passages of
// its trials (0: none does). The direct engine records passages at little
// cost; the path sampler cannot, so stars it runs get a batch each.
int passages_to(const RunSettings& settings, EngineKind main_engine,
                const std::vector<RunModel>& rungs, std::size_t trials) {
  int direct_to = main_engine == EngineKind::kDirect ? settings.starf : settings.stari;
  // The expected attempts grow with the target, so the direct rungs come first.
  if (main_engine != EngineKind::kDirect) {
    for (const RunModel& rung : rungs) {
      if (choose_engine(rung) == EngineKind::kDirect) direct_to = rung.settings.starf;
    }
  }
  // Each star's passages are a copy of the batch's records.
  const auto copies = static_cast<std::size_t>(std::max(direct_to - settings.stari - 1, 0));
  return copies > 0 && copies * trials <= kSecondCopyMaxRecords ? direct_to : 0;
}

constexpr PlannedRead by_cost(Reading reading) { return {reading, RecordOrder::kCost}; }
constexpr PlannedRead by_total(Reading reading) { return {reading, RecordOrder::kTotal}; }

// The batch that makes model_index's trials; its seconds are the caller's.
std::size_t add_batch(RunPlan& plan, std::size_t model_index, EngineKind engine) {
  PlannedBatch batch;
  batch.model = model_index;
  batch.engine = engine;
  plan.batches.push_back(batch);
  return plan.batches.size() - 1;
}

// What a batch keeps beside its own records.
void count_second_copies(RunPlan& plan) {
  for (PlannedBatch& batch : plan.batches) {
    batch.second_copy_records =
        (batch.along >= 0 ? plan.trials : 0) + batch.passage_stars * plan.trials;
  }
}

}  // namespace

RunPlan make_run_plan(const RunRequest& request) {
  assert(request.trials > 0 && request.threads > 0);
  const RunSettings& settings = request.settings;
  const FigureRequest& figures = request.figures;
  RunPlan plan;
  plan.trials = request.trials;
  plan.threads = request.threads;
  plan.seed = request.seed;
  plan.models.push_back(build_run_model(settings));
  if (!batch_fits(plan.models[0], request.trials)) {
    plan.fits = false;
    return plan;
  }
  plan.scratch = request.trials <= kSecondCopyMaxRecords;
  const EngineKind main_engine = choose_engine(plan.models[0]);
  const std::size_t main = add_batch(plan, 0, main_engine);
  plan.batches[main].seconds =
      expected_seconds(plan.models[0], main_engine, request.trials, request.threads);

  // The ladder's rungs: a model for every star from start + 1 below the
  // target, the passages of one direct batch where the memory allows.
  std::vector<RunModel> rungs;
  int passages_star = 0;
  if (figures.ladder) {
    for (int star = settings.stari + 1; star < settings.starf; ++star) {
      RunSettings rung = settings;
      rung.starf = star;
      rungs.push_back(build_run_model(rung));
    }
    passages_star = passages_to(settings, main_engine, rungs, request.trials);
  }
  const bool main_passages = passages_star > 0 && passages_star == settings.starf;
  if (main_passages) {
    plan.batches[main].passage_stars =
        static_cast<std::size_t>(settings.starf - settings.stari - 1);
  }

  // The other events of a comparison; none where the discounts are more
  // than the event can take.
  std::vector<std::optional<RunModel>> others(kEventCount);
  std::array<int, kEventCount> priced_with;
  priced_with.fill(-1);
  std::array<std::size_t, kEventCount> model_of_event{};
  model_of_event[settings.event] = 0;
  if (figures.compare) {
    for (int event = 0; event <= kMaxEvent; ++event) {
      if (event == settings.event) continue;
      if (!check_discounts(event, settings.mvp, settings.pcbang).empty()) continue;
      RunSettings other = settings;
      other.event = event;
      others[event] = build_run_model(other);
      plan.models.push_back(*others[event]);
      model_of_event[event] = plan.models.size() - 1;
    }
    priced_with = shared_batches(plan.models[0], others, request.trials, !main_passages);
  }
  const std::size_t first_rung = plan.models.size();
  plan.models.insert(plan.models.end(), rungs.begin(), rungs.end());
  const int asked_partner = partner_of(settings.event, priced_with);
  if (asked_partner >= 0)
    plan.batches[main].along = static_cast<int>(model_of_event[asked_partner]);

  // The main batch's records: the figures of the attempt cost, then those
  // of the total cost, each from the records sorted so, before the next
  // batch takes the buffer. The total cost's positions alone need no sort
  // by total: they are selected on the working copy, and the records stay
  // in cost order.
  PlannedRecords asked{main, RecordSource::kOwn, 0, {by_cost(Reading::kAskedFigures)}};
  const bool ladder_rows = figures.ladder && plan.models[0].makes_attempts();
  const auto totals_read = [&](Reading reading, bool in_total_order) {
    return in_total_order || !plan.scratch ? by_total(reading) : by_cost(reading);
  };
  if (figures.compare || figures.chart || figures.ladder || figures.summary) {
    const bool asked_in_total_order = figures.chart || request.keep_totals || ladder_rows;
    asked.reads.push_back(totals_read(Reading::kTotals, asked_in_total_order));
    if (request.keep_totals) asked.reads.push_back(by_total(Reading::kKeptTotals));
    if (ladder_rows) asked.reads.push_back(by_total(Reading::kTargetRung));
    if (figures.compare) {
      asked.reads.push_back(totals_read(Reading::kAskedRow, asked_in_total_order));
    }
  } else if (request.keep_totals) {
    asked.reads.push_back(by_cost(Reading::kKeptTotals));  // sorts a copy of its own
  }
  plan.records.push_back(asked);

  // The comparison's rows in event order, each from its event's own batch
  // or from the copy a shared batch priced along.
  const std::vector<PlannedRead> event_reads = {by_cost(Reading::kEventReport),
                                                totals_read(Reading::kEventRow, figures.chart)};
  std::array<std::size_t, kEventCount> batch_of_event{};
  batch_of_event[settings.event] = main;
  std::vector<double> compare_batch_seconds;
  for (int event = 0; event <= kMaxEvent; ++event) {
    if (event == settings.event || !others[event]) continue;
    const std::size_t model = model_of_event[event];
    if (priced_with[event] >= 0) {
      plan.records.push_back(
          {batch_of_event[priced_with[event]], RecordSource::kPricedAlong, model, event_reads});
      continue;
    }
    const EngineKind engine = choose_engine(plan.models[model]);
    const std::size_t batch = add_batch(plan, model, engine);
    batch_of_event[event] = batch;
    const int partner = partner_of(event, priced_with);
    if (partner >= 0) plan.batches[batch].along = static_cast<int>(model_of_event[partner]);
    plan.batches[batch].seconds =
        expected_seconds(plan.models[model], engine, request.trials, request.threads);
    compare_batch_seconds.push_back(plan.batches[batch].seconds);
    plan.records.push_back({batch, RecordSource::kOwn, model, event_reads});
  }

  // The ladder's rows below the target, star by star: from passages where
  // the plan has them, else from a batch each with its own engine.
  double ladder_seconds = 0.0;
  std::optional<std::size_t> passage_batch;
  if (main_passages) passage_batch = main;
  for (std::size_t k = 0; ladder_rows && k < rungs.size(); ++k) {
    const std::size_t model = first_rung + k;
    const int star = plan.models[model].settings.starf;
    const std::vector<PlannedRead> rung_reads = {by_total(Reading::kRung)};
    if (star < passages_star) {
      if (!passage_batch) {
        const auto top = first_rung + static_cast<std::size_t>(passages_star - settings.stari - 1);
        passage_batch = add_batch(plan, top, EngineKind::kDirect);
        PlannedBatch& batch = plan.batches[*passage_batch];
        batch.passage_stars = static_cast<std::size_t>(passages_star - settings.stari - 1);
        batch.seconds = expected_seconds(plan.models[top], EngineKind::kDirect, request.trials,
                                         request.threads);
        ladder_seconds += batch.seconds;
      }
      plan.records.push_back({*passage_batch, RecordSource::kPassage, model, rung_reads});
      continue;
    }
    if (star == passages_star) {
      plan.records.push_back({*passage_batch, RecordSource::kOwn, model, rung_reads});
      continue;
    }
    const EngineKind engine = choose_engine(plan.models[model]);
    const std::size_t batch = add_batch(plan, model, engine);
    plan.batches[batch].seconds =
        expected_seconds(plan.models[model], engine, request.trials, request.threads);
    ladder_seconds += plan.batches[batch].seconds;
    plan.records.push_back({batch, RecordSource::kOwn, model, rung_reads});
  }
  // In the order the progress line has always summed them.
  plan.seconds = plan.batches[main].seconds + ladder_seconds;
  for (const double seconds : compare_batch_seconds) plan.seconds += seconds;
  count_second_copies(plan);
  assert(plan_fault(plan) == PlanFault::kNone);
  return plan;
}

PlanFault plan_fault(const RunPlan& plan) {
  const std::size_t bound = kSecondCopyMaxRecords;
  if (plan.scratch && plan.trials > bound) return PlanFault::kScratchOverBound;
  for (const PlannedBatch& batch : plan.batches) {
    if (batch.model >= plan.models.size()) return PlanFault::kUnknownIndex;
    if (batch.along >= static_cast<int>(plan.models.size())) return PlanFault::kUnknownIndex;
    const RunModel& model = plan.models[batch.model];
    if (batch.passage_stars > 0) {
      const int stars = model.settings.starf - model.settings.stari - 1;
      if (batch.engine != EngineKind::kDirect || static_cast<int>(batch.passage_stars) != stars) {
        return PlanFault::kPassagesNotDirect;
      }
      if (batch.along >= 0) return PlanFault::kAlongWithPassages;
      if (batch.passage_stars * plan.trials > bound) return PlanFault::kSecondCopyOverBound;
    }
    if (batch.along >= 0) {
      if (!same_trials(model, plan.models[static_cast<std::size_t>(batch.along)])) {
        return PlanFault::kAlongNotSameTrials;
      }
      if (plan.trials > bound) return PlanFault::kSecondCopyOverBound;
    }
  }
  std::vector<bool> own_read(plan.batches.size(), false);
  std::vector<bool> along_read(plan.batches.size(), false);
  std::vector<std::vector<bool>> passage_read(plan.batches.size());
  for (std::size_t b = 0; b < plan.batches.size(); ++b) {
    passage_read[b].assign(plan.batches[b].passage_stars, false);
  }
  std::size_t ran = 0;  // batches run so far
  for (const PlannedRecords& records : plan.records) {
    if (records.batch >= plan.batches.size() || records.model >= plan.models.size()) {
      return PlanFault::kUnknownIndex;
    }
    if (records.batch > ran) return PlanFault::kBatchOutOfOrder;
    if (records.batch == ran) ++ran;
    const PlannedBatch& batch = plan.batches[records.batch];
    const RunSettings& of_batch = plan.models[batch.model].settings;
    const RunSettings& seen = plan.models[records.model].settings;
    switch (records.source) {
      case RecordSource::kOwn:
        if (records.batch + 1 != ran) return PlanFault::kBatchOutOfOrder;  // the buffer is reused
        if (records.model != batch.model) return PlanFault::kUnknownIndex;
        if (own_read[records.batch]) return PlanFault::kUnread;
        own_read[records.batch] = true;
        break;
      case RecordSource::kPricedAlong:
        if (static_cast<int>(records.model) != batch.along) return PlanFault::kUnknownIndex;
        if (along_read[records.batch]) return PlanFault::kUnread;
        along_read[records.batch] = true;
        break;
      case RecordSource::kPassage: {
        const int k = seen.starf - of_batch.stari - 1;
        if (k < 0 || static_cast<std::size_t>(k) >= batch.passage_stars) {
          return PlanFault::kUnknownIndex;
        }
        if (passage_read[records.batch][static_cast<std::size_t>(k)]) return PlanFault::kUnread;
        passage_read[records.batch][static_cast<std::size_t>(k)] = true;
        break;
      }
    }
    bool sorted_by_total = false;
    for (const PlannedRead& read : records.reads) {
      if (read.order == RecordOrder::kCost && sorted_by_total) return PlanFault::kOrderGoesBack;
      sorted_by_total = sorted_by_total || read.order == RecordOrder::kTotal;
      const bool main_reading =
          read.reading == Reading::kAskedFigures || read.reading == Reading::kTotals ||
          read.reading == Reading::kKeptTotals || read.reading == Reading::kTargetRung ||
          read.reading == Reading::kAskedRow;
      const bool main_records = records.batch == 0 && records.source == RecordSource::kOwn;
      if (main_reading != main_records) return PlanFault::kReadingNotForSource;
      const bool selects_totals = read.reading == Reading::kTotals ||
                                  read.reading == Reading::kAskedRow ||
                                  read.reading == Reading::kEventRow;
      if (selects_totals && read.order == RecordOrder::kCost && !plan.scratch) {
        return PlanFault::kSelectionWithoutScratch;
      }
    }
  }
  if (ran != plan.batches.size()) return PlanFault::kUnread;
  for (std::size_t b = 0; b < plan.batches.size(); ++b) {
    if (!own_read[b] || along_read[b] != (plan.batches[b].along >= 0)) return PlanFault::kUnread;
    if (std::find(passage_read[b].begin(), passage_read[b].end(), false) != passage_read[b].end()) {
      return PlanFault::kUnread;
    }
  }
  return PlanFault::kNone;
}

const char* plan_fault_name(PlanFault fault) {
  switch (fault) {
    case PlanFault::kNone:
      return "none";
    case PlanFault::kUnknownIndex:
      return "unknown index";
    case PlanFault::kBatchOutOfOrder:
      return "batch out of order";
    case PlanFault::kUnread:
      return "records unread or read twice";
    case PlanFault::kOrderGoesBack:
      return "sort order goes back";
    case PlanFault::kAlongNotSameTrials:
      return "shared batch for different trials";
    case PlanFault::kAlongWithPassages:
      return "shared batch with passages";
    case PlanFault::kPassagesNotDirect:
      return "passages not from a direct batch of every star";
    case PlanFault::kSecondCopyOverBound:
      return "second copy past its bound";
    case PlanFault::kScratchOverBound:
      return "scratch past its bound";
    case PlanFault::kSelectionWithoutScratch:
      return "total positions selected without scratch";
    case PlanFault::kReadingNotForSource:
      break;
  }
  return "reading not for its records";
}
