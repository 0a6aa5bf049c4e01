#include "run/run.h"

#include <array>
#include <cassert>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "model/events.h"
#include "model/run_model.h"
#include "model/settings.h"
#include "run/run_errors.h"
#include "sampling/batch.h"
#include "sampling/record_buffer.h"

namespace {

double expected_seconds(const RunModel& model, EngineKind engine, std::size_t trials,
                        unsigned threads) {
  return expected_batch_seconds(engine, model.exact.total_attempts, trials, threads,
                                std::thread::hardware_concurrency());
}

// Sorts a batch's records by cost, telling the observer first. scratch is
// the run's working copy for every sort (empty when it has none).
void sort_batch(std::span<TrialRecord> velt, std::span<TrialRecord> scratch,
                RunObserver* observer) {
  if (observer) observer->sorting_started();
  sort_costs(velt, scratch);
}

// The records of a second event whose trials a batch priced along with its
// own: the same paths under the second event's prices.
struct PricedAlong {
  int event = -1;  // -1: none
  std::vector<TrialRecord> velt;
  Tally tally;
};

// Runs batch(plan), one batch of model's trials, telling the observer while
// it goes.
template <class Batch>
void observe_batch(const RunModel& model, BatchPlan plan, std::size_t trials, RunObserver* observer,
                   Batch batch) {
  std::atomic<std::size_t> trials_done{0};
  plan.trials_done = &trials_done;
  if (!observer) {
    batch(plan);
    return;
  }
  observer->batch_started(trials_done, trials,
                          expected_seconds(model, plan.engine, trials, plan.threads));
  struct EndOfBatch {
    RunObserver* observer;
    ~EndOfBatch() { observer->batch_ended(); }
  } end{observer};
  batch(plan);
}

// Runs one batch. With along, the batch also prices its trials for along's
// model into priced, which must name that model's event.
void run_trials(const RunModel& model, const BatchPlan& plan, std::span<TrialRecord> velt,
                Tally& tally, RunObserver* observer, const RunModel* along = nullptr,
                PricedAlong* priced = nullptr) {
  assert(!along || (priced && priced->event == along->settings.event));
  observe_batch(model, plan, velt.size(), observer, [&](const BatchPlan& p) {
    if (!along) {
      run_batch(model, p, velt, tally);
      return;
    }
    priced->velt.assign(velt.size(), TrialRecord{});
    run_batch(model, *along, p, velt, priced->velt, tally);
    priced->tally = tally;
  });
}

// The records of what a direct batch's trials had paid on first reaching
// each star below its target, one span per star from start + 1.
struct Passages {
  std::vector<TrialRecord> records;
  std::vector<std::span<TrialRecord>> stars;
};

// Runs one direct batch of model's trials, velt getting its records and
// passages what they had paid on the way.
void run_trials_with_passages(const RunModel& model, const BatchPlan& plan,
                              std::span<TrialRecord> velt, Tally& tally, Passages& passages,
                              RunObserver* observer) {
  const RunSettings& s = model.settings;
  const auto stars = static_cast<std::size_t>(std::max(s.starf - s.stari - 1, 0));
  passages.records.assign(stars * velt.size(), TrialRecord{});
  passages.stars.clear();
  for (std::size_t k = 0; k < stars; ++k) {
    passages.stars.push_back(std::span(passages.records).subspan(k * velt.size(), velt.size()));
  }
  BatchPlan direct = plan;
  direct.engine = EngineKind::kDirect;
  observe_batch(model, direct, velt.size(), observer, [&](const BatchPlan& p) {
    run_batch_with_passages(model, p, velt, passages.stars, tally);
  });
}

// For each event of a comparison, the event whose batch also prices its
// trials, or -1 for a batch of its own. Events whose trials are the same
// (events 0 and 1 differ only in their prices) share one batch, the asked
// event's first unless its batch records other figures (asked_may_share
// false); only while a second copy of the records is affordable.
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

// The figures of the asked event, from its sorted batch, before velt is
// reused for the other events of a comparison.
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

// The figures of the total cost, replacements included: its positions and,
// for the chart, its curve when it differs from the attempt cost's. Leaves
// velt sorted by total cost, so it follows every figure of the cost order.
struct TotalFigures {
  std::array<double, kReportPercentiles.size()> positions{};
  std::optional<CostCurve> curve;
};
TotalFigures describe_totals(int event, std::span<TrialRecord> velt, std::span<TrialRecord> scratch,
                             double replacement, bool chart) {
  TotalFigures totals;
  if (replacement > 0.0) sort_totals(velt, replacement, scratch);
  totals.positions = total_positions(velt, replacement);
  if (chart && replacement > 0.0) totals.curve = total_cost_curve(event, velt, replacement);
  return totals;
}

double replacement_value(const RunSettings& settings) { return settings.nojak * kEok; }

// The run's figures do not need the copy, so a lack of memory for it costs
// only the later questions, not the run.
void keep_totals(std::span<const TrialRecord> velt, double nojak, RunResult& result) {
  try {
    result.budget_totals = sorted_budget_totals(velt, nojak);
  } catch (const std::bad_alloc&) {
    result.budget_totals.clear();
  }
}

// The row of an event other than the asked one, from its batch; velt ends
// sorted by total cost.
CompareRow describe_other(const RunModel& other, std::span<TrialRecord> velt, const Tally& tally,
                          std::span<TrialRecord> scratch, RunResult& result,
                          RunObserver* observer) {
  const int event = other.settings.event;
  const double replacement = replacement_value(other.settings);
  sort_batch(velt, scratch, observer);
  const ReportFigures figures = compute_report(velt, tally, other.settings.nojak);
  // The chart compares like with like: each event's total cost when
  // replacements count, as the asked event's second curve is.
  if (result.chart && replacement == 0.0) result.chart->others.push_back(cost_curve(event, velt));
  TotalFigures totals =
      describe_totals(event, velt, scratch, replacement, result.chart.has_value());
  if (totals.curve) result.chart->others.push_back(std::move(*totals.curve));
  return compare_row(event, figures, velt, totals.positions, exact_total(other).mean);
}

// Every event with the same seed, trial count and threads, each choosing its
// engine as a run of that event alone would; the asked event's row is the
// main run's, taken from velt before velt is reused for the others. Events
// that share a batch (priced_with) get the records a batch of their own
// would give, byte for byte; priced holds those of the asked event's partner.
void compare_events(const RunModel& model, const std::vector<std::optional<RunModel>>& others,
                    const std::array<int, kEventCount>& priced_with, const BatchPlan& plan,
                    std::span<TrialRecord> velt, std::span<TrialRecord> scratch,
                    const TotalFigures& asked_totals, PricedAlong& priced, RunResult& result,
                    RunObserver* observer) {
  const CompareRow asked = compare_row(model.settings.event, result.report, velt,
                                       asked_totals.positions, exact_total(model).mean);
  for (int event = 0; event <= kMaxEvent; ++event) {
    if (event == model.settings.event) {
      result.compare.push_back(asked);
      continue;
    }
    if (!others[event]) {
      result.compare.push_back(unavailable_row(event));
      continue;
    }
    const RunModel& other = *others[event];
    if (priced_with[event] >= 0) {
      assert(priced.event == event);
      result.compare.push_back(
          describe_other(other, priced.velt, priced.tally, scratch, result, observer));
      priced = PricedAlong{};  // its memory back before the next batch
      continue;
    }
    BatchPlan other_plan = plan;
    other_plan.engine = choose_engine(other);
    Tally tally;
    const int partner = partner_of(event, priced_with);
    if (partner >= 0) {
      priced.event = partner;
      run_trials(other, other_plan, velt, tally, observer, &*others[partner], &priced);
    } else {
      run_trials(other, other_plan, velt, tally, observer);
    }
    result.compare.push_back(describe_other(other, velt, tally, scratch, result, observer));
  }
}

// The ladder's runs below the target (the target's row is the main
// batch's): a model for every star from start + 1 up, and the star whose
// direct batch gives, besides its own records, those of every star below it
// as the passages of its trials. The direct engine records passages at
// little cost; the path sampler cannot, so stars it runs get a batch each.
struct LadderPlan {
  std::vector<RunModel> rungs;  // stars stari + 1 .. starf - 1, in order
  int passages_to = 0;          // 0: every rung has a batch of its own
  int target = 0;

  // Whether the main batch, to the target, records the passages.
  bool main_passages() const { return passages_to > 0 && passages_to == target; }
};

LadderPlan plan_ladder(const RunSettings& settings, EngineKind main_engine, std::size_t trials) {
  LadderPlan ladder;
  ladder.target = settings.starf;
  int direct_to = main_engine == EngineKind::kDirect ? settings.starf : settings.stari;
  for (int star = settings.stari + 1; star < settings.starf; ++star) {
    RunSettings rung = settings;
    rung.starf = star;
    ladder.rungs.push_back(build_run_model(rung));
    // The expected attempts grow with the target, so the direct rungs come first.
    if (main_engine != EngineKind::kDirect &&
        choose_engine(ladder.rungs.back()) == EngineKind::kDirect) {
      direct_to = star;
    }
  }
  // Each star's passages are a copy of the batch's records.
  const auto copies = static_cast<std::size_t>(std::max(direct_to - settings.stari - 1, 0));
  if (copies > 0 && copies * trials <= kSecondCopyMaxRecords) ladder.passages_to = direct_to;
  return ladder;
}

// The expected seconds of the ladder's batches beyond the main one.
double ladder_seconds(const LadderPlan& ladder, std::size_t trials, unsigned threads) {
  double seconds = 0.0;
  for (const RunModel& rung : ladder.rungs) {
    const int star = rung.settings.starf;
    if (star < ladder.passages_to) continue;
    const EngineKind engine =
        star == ladder.passages_to ? EngineKind::kDirect : choose_engine(rung);
    seconds += expected_seconds(rung, engine, trials, threads);
  }
  return seconds;
}

// A ladder row from the records of trials that reached the rung's star.
LadderRow rung_row(const RunModel& rung, std::span<TrialRecord> records,
                   std::span<TrialRecord> scratch, RunObserver* observer) {
  if (observer) observer->sorting_started();
  sort_totals(records, replacement_value(rung.settings), scratch);
  return ladder_row(rung, records);
}

// The rows of every star from start + 1 below the target, then target_row:
// from passages where the plan has them (the main batch's when passages_to
// is the target, in passages already), else a batch each with that target,
// the same seed and its own engine. velt is reused, so this comes after
// every other figure.
void climb_ladder(const LadderPlan& ladder, const BatchPlan& plan, std::span<TrialRecord> velt,
                  std::span<TrialRecord> scratch, Passages& passages, const LadderRow& target_row,
                  RunResult& result, RunObserver* observer) {
  for (std::size_t k = 0; k < ladder.rungs.size(); ++k) {
    const RunModel& rung = ladder.rungs[k];
    const int star = rung.settings.starf;
    if (star < ladder.passages_to) {
      if (passages.stars.empty()) {
        // The direct batch to passages_to runs first, into velt.
        Tally tally;
        const RunModel& top =
            ladder.rungs[static_cast<std::size_t>(ladder.passages_to - rung.settings.stari - 1)];
        run_trials_with_passages(top, plan, velt, tally, passages, observer);
      }
      result.ladder.push_back(rung_row(rung, passages.stars[k], scratch, observer));
      continue;
    }
    if (star == ladder.passages_to) {
      result.ladder.push_back(rung_row(rung, velt, scratch, observer));  // that batch's own records
      passages = Passages{};
      continue;
    }
    BatchPlan rung_plan = plan;
    rung_plan.engine = choose_engine(rung);
    Tally tally;
    run_trials(rung, rung_plan, velt, tally, observer);
    result.ladder.push_back(rung_row(rung, velt, scratch, observer));
  }
  result.ladder.push_back(target_row);
}

}  // namespace

RunOutcome run_simulation(const RunRequest& request, RunObserver* observer) {
  assert(request.trials > 0 && request.threads > 0);
  RunOutcome outcome;
  RunResult& result = outcome.result;
  result.settings = request.settings;
  result.trials = request.trials;
  result.seed = request.seed;

  const RunModel model = build_run_model(request.settings);
  if (!batch_fits(model, request.trials)) {
    outcome.failure = RunFailure::kTooManyAttempts;
    outcome.message = too_many_attempts_message(model.exact.total_attempts, request.trials);
    return outcome;
  }
  BatchPlan plan;
  plan.seed = request.seed;
  plan.threads = request.threads;
  plan.engine = choose_engine(model);
  // The ladder's rungs: a run to every star on the way, the passages of the
  // main batch where its engine records them.
  LadderPlan ladder;
  double seconds = expected_seconds(model, plan.engine, request.trials, plan.threads);
  if (request.figures.ladder) {
    ladder = plan_ladder(request.settings, plan.engine, request.trials);
    seconds += ladder_seconds(ladder, request.trials, plan.threads);
  }
  // The other events of a comparison, built up front so that the whole
  // run's time is known before its first batch; none where the discounts
  // are more than the event can take.
  std::vector<std::optional<RunModel>> others(kEventCount);
  std::array<int, kEventCount> priced_with;
  priced_with.fill(-1);
  if (request.figures.compare) {
    for (int event = 0; event <= kMaxEvent; ++event) {
      RunSettings settings = request.settings;
      settings.event = event;
      if (event == request.settings.event) continue;
      if (!check_discounts(event, settings.mvp, settings.pcbang).empty()) continue;
      others[event] = build_run_model(settings);
    }
    priced_with = shared_batches(model, others, request.trials, !ladder.main_passages());
    for (int event = 0; event <= kMaxEvent; ++event) {
      if (!others[event] || priced_with[event] >= 0) continue;
      seconds += expected_seconds(*others[event], choose_engine(*others[event]), request.trials,
                                  plan.threads);
    }
  }

  if (observer) observer->run_started(seconds);
  struct EndOfRun {
    RunObserver* observer;
    ~EndOfRun() {
      if (observer) observer->run_ended();
    }
  } end{observer};
  try {
    // One block for the records and the sorts' working copy, while that
    // copy stays within its bound.
    const RecordBuffer buffer(request.trials, 1, request.trials <= kSecondCopyMaxRecords);
    const std::span<TrialRecord> velt = buffer.records();
    const std::span<TrialRecord> scratch = buffer.scratch();
    Tally tally;
    PricedAlong priced;
    Passages passages;
    const int partner = partner_of(request.settings.event, priced_with);
    if (ladder.main_passages()) {
      run_trials_with_passages(model, plan, velt, tally, passages, observer);
    } else if (partner >= 0) {
      priced.event = partner;
      run_trials(model, plan, velt, tally, observer, &*others[partner], &priced);
    } else {
      run_trials(model, plan, velt, tally, observer);
    }
    sort_batch(velt, scratch, observer);
    describe_batch(request.figures, model, velt, tally, result);
    if (request.figures.compare || request.figures.chart || request.figures.ladder ||
        request.figures.summary) {
      TotalFigures totals =
          describe_totals(model.settings.event, velt, scratch, replacement_value(model.settings),
                          result.chart.has_value());
      if (request.figures.summary) {
        result.totals = TotalSummary{totals.positions, no_destruction_share(velt)};
      }
      if (totals.curve) result.chart->main_total = std::move(totals.curve);
      // Sorted by total cost now, before the comparison and the ladder reuse velt.
      if (request.keep_totals) keep_totals(velt, model.settings.nojak, result);
      // The target's row is the main batch's, now sorted by total cost, with
      // the report's mean.
      std::optional<LadderRow> target_row;
      if (request.figures.ladder && model.makes_attempts()) {
        target_row = ladder_row(model, velt, result.report.mean);
      }
      if (request.figures.compare) {
        compare_events(model, others, priced_with, plan, velt, scratch, totals, priced, result,
                       observer);
      }
      if (target_row)
        climb_ladder(ladder, plan, velt, scratch, passages, *target_row, result, observer);
    } else if (request.keep_totals) {
      keep_totals(velt, model.settings.nojak, result);
    }
  } catch (const std::bad_alloc&) {
    outcome.failure = RunFailure::kOutOfMemory;
    outcome.message = out_of_memory_message(request.trials);
  } catch (const std::system_error&) {
    outcome.failure = RunFailure::kOutOfThreads;
    outcome.message = out_of_threads_message(plan.threads);
  }
  return outcome;
}
