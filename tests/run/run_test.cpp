#include "run/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/events.h"
#include "model/run_model.h"
#include "model/settings.h"
#include "sampling/batch.h"

namespace {

RunRequest request_for(int stari, int starf, int event = 0) {
  RunRequest request;
  request.settings.level = 150;
  request.settings.stari = stari;
  request.settings.starf = starf;
  request.settings.nojak = 2.5;
  request.settings.event = event;
  request.trials = 3000;
  request.seed = 11;
  request.threads = 2;
  return request;
}

void expect_same_report(const ReportFigures& a, const ReportFigures& b, const std::string& name) {
  EXPECT_EQ(a.mean, b.mean) << name;
  EXPECT_EQ(a.destructions, b.destructions) << name;
  EXPECT_EQ(a.positions, b.positions) << name;
  EXPECT_EQ(a.attempts, b.attempts) << name;
}

TEST(RunSimulation, GivesExactlyTheFiguresAsked) {
  const RunOutcome plain = run_simulation(request_for(12, 17));
  ASSERT_EQ(plain.failure, RunFailure::kNone);
  const RunResult& r = plain.result;
  EXPECT_EQ(r.trials, 3000u);
  EXPECT_EQ(r.seed, 11u);
  EXPECT_GT(r.report.mean, 0.0);
  EXPECT_FALSE(r.exact || r.histogram || r.budget || r.breakdown || r.chart);
  EXPECT_TRUE(r.compare.empty());

  RunRequest all = request_for(12, 17);
  all.figures = {.exact = true,
                 .histogram = true,
                 .budget = 10.0,
                 .spares = 2,
                 .breakdown = true,
                 .compare = true,
                 .chart = true};
  const RunOutcome full = run_simulation(all);
  ASSERT_EQ(full.failure, RunFailure::kNone);
  const RunResult& f = full.result;
  EXPECT_TRUE(f.exact && f.histogram && f.budget && f.spares && f.breakdown && f.chart);
  EXPECT_FALSE(f.destruction_counts.empty());
  EXPECT_TRUE(r.destruction_counts.empty() && !r.spares);
  EXPECT_EQ(f.budget->amount, 10.0);
  EXPECT_EQ(f.compare.size(), static_cast<std::size_t>(kEventCount));
  EXPECT_EQ(f.chart->others.size(), static_cast<std::size_t>(kMaxEvent));
  expect_same_report(f.report, r.report, "asking for more changes no simulated figure");
}

// Each row of a comparison is the run of that event alone, with the same
// seed: the asked event's from the main batch, the others from their own or
// from a batch shared with an event whose trials are the same (events 0 and
// 1, priced twice), with either engine.
TEST(RunSimulation, EveryCompareRowIsASingleRunOfItsEvent) {
  struct Case {
    int stari, starf;
  };
  for (const Case c : {Case{10, 16}, Case{22, 23}}) {
    std::vector<CompareRow> alone;
    for (int event = 0; event <= kMaxEvent; ++event) {
      RunRequest request = request_for(c.stari, c.starf, event);
      request.figures.compare = true;
      alone.push_back(run_simulation(request).result.compare.at(event));
    }
    for (int asked = 0; asked <= kMaxEvent; ++asked) {
      RunRequest request = request_for(c.stari, c.starf, asked);
      request.figures.compare = true;
      const RunOutcome compared = run_simulation(request);
      ASSERT_EQ(compared.failure, RunFailure::kNone);
      ASSERT_EQ(compared.result.compare.size(), static_cast<std::size_t>(kEventCount));
      for (int event = 0; event <= kMaxEvent; ++event) {
        const CompareRow& row = compared.result.compare[event];
        const std::string name = std::to_string(c.stari) + "->" + std::to_string(c.starf) +
                                 " asked " + std::to_string(asked) + ", row " +
                                 std::to_string(event);
        EXPECT_EQ(row.event, event);
        ASSERT_TRUE(row.available);
        expect_same_report(row.figures, alone[event].figures, name);
        EXPECT_EQ(row.total_positions, alone[event].total_positions) << name;
        EXPECT_EQ(row.no_destruction, alone[event].no_destruction) << name;
        EXPECT_EQ(row.exact_mean, alone[event].exact_mean) << name;
      }
      if (asked == 0) {
        const RunOutcome single = run_simulation(request_for(c.stari, c.starf, asked));
        expect_same_report(compared.result.report, single.result.report,
                           "the asked event's report");
      }
    }
  }
}

// The total cost's positions are selected from the records in cost order,
// unless a figure sorts them by total (the chart's curves): the rows and
// the summary are the same either way, to the last bit, on both engines.
TEST(RunSimulation, TotalPositionsAreTheSameSelectedOrSorted) {
  struct Case {
    int stari, starf, event;
  };
  for (const Case c : {Case{12, 17, 0}, Case{12, 17, 1}, Case{22, 23, 2}}) {
    RunRequest request = request_for(c.stari, c.starf, c.event);
    request.settings.nojak = 50.0;
    request.figures.compare = true;
    request.figures.summary = true;
    const RunOutcome selected = run_simulation(request);
    request.figures.chart = true;
    const RunOutcome sorted = run_simulation(request);
    ASSERT_EQ(selected.failure, RunFailure::kNone);
    ASSERT_EQ(sorted.failure, RunFailure::kNone);
    const std::string name = std::to_string(c.stari) + "->" + std::to_string(c.starf) + " event " +
                             std::to_string(c.event);
    ASSERT_TRUE(selected.result.totals && sorted.result.totals);
    EXPECT_EQ(selected.result.totals->positions, sorted.result.totals->positions) << name;
    EXPECT_EQ(selected.result.totals->no_destruction, sorted.result.totals->no_destruction) << name;
    for (int event = 0; event <= kMaxEvent; ++event) {
      const CompareRow& row = selected.result.compare.at(event);
      EXPECT_EQ(row.total_positions, sorted.result.compare.at(event).total_positions)
          << name << ", row " << event;
      EXPECT_EQ(row.no_destruction, sorted.result.compare.at(event).no_destruction)
          << name << ", row " << event;
      // Replacements count: the totals' order is not the costs'.
      EXPECT_GT(row.total_positions[3], row.figures.positions[3]) << name << ", row " << event;
    }
  }
}

// The comparison's positions are of the total cost, on the mean's basis: a
// budget at a row's 90% position covers at least 90% of that event's trials
// with their replacements, where the attempt cost's 90% position covers far
// fewer once replacements are dear. Each row carries its event's exact mean.
TEST(RunSimulation, CompareRowsGiveTheTotalCostAndTheExactMean) {
  constexpr std::size_t kNinety = 5;
  static_assert(kReportPercentiles[kNinety] == 90);
  RunRequest request = request_for(12, 17);
  request.settings.nojak = 50.0;
  request.figures.compare = true;
  const RunOutcome compared = run_simulation(request);
  ASSERT_EQ(compared.failure, RunFailure::kNone);
  for (int event = 0; event <= kMaxEvent; ++event) {
    const CompareRow& row = compared.result.compare[event];
    RunRequest alone = request_for(12, 17, event);
    alone.settings.nojak = 50.0;
    EXPECT_EQ(row.exact_mean, exact_total(build_run_model(alone.settings)).mean) << event;
    for (std::size_t k = 1; k < kReportPercentiles.size(); ++k) {
      EXPECT_LE(row.total_positions[k - 1], row.total_positions[k]) << event;
      EXPECT_GE(row.total_positions[k], row.figures.positions[k]) << event;
    }
    alone.figures.budget = row.total_positions[kNinety] / kEok;
    const double covered = run_simulation(alone).result.budget->share;
    EXPECT_GE(covered, 0.9) << event;
    EXPECT_LT(covered, 0.91) << event;
    alone.figures.budget = row.figures.positions[kNinety] / kEok;
    EXPECT_LT(run_simulation(alone).result.budget->share, 0.85) << event;
  }
}

// Up to the moment a trial first stands at t it has paid what a run with
// target t pays, so each rung is distributed as that run: the target's row
// and every rung the path sampler runs are those runs with the same seed, to
// the last bit; the rungs the direct engine's passages give are the same
// runs with other draws (their distribution is the engine test's), so here
// their means sit within the standard error of the chain's and their
// positions among the single run's. Exact figures are the chain's of that
// target. 12 -> 24 has direct rungs, path-sampled ones and a path-sampled
// target; event 3 passes over stars.
TEST(RunSimulation, EveryLadderRowIsARunToItsStar) {
  struct Case {
    int stari, starf, event;
  };
  for (const Case c : {Case{12, 17, 0}, Case{6, 13, 3}, Case{12, 24, 0}}) {
    RunRequest request = request_for(c.stari, c.starf, c.event);
    request.figures.ladder = true;
    const RunOutcome laddered = run_simulation(request);
    ASSERT_EQ(laddered.failure, RunFailure::kNone);
    const std::vector<LadderRow>& rows = laddered.result.ladder;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.starf - c.stari));
    for (const LadderRow& row : rows) {
      const std::string name = std::to_string(c.stari) + " -> " + std::to_string(row.star);
      RunRequest alone = request_for(c.stari, row.star, c.event);
      alone.figures.compare = true;
      const RunOutcome single = run_simulation(alone);
      const CompareRow& same = single.result.compare[c.event];
      const RunModel model = build_run_model(alone.settings);
      const ExactTotal exact = exact_total(model);
      EXPECT_EQ(row.mean_exact, exact.mean) << name;
      EXPECT_EQ(row.no_destruction_exact, exact_no_destruction(model)) << name;
      const double n = static_cast<double>(request.trials);
      EXPECT_NEAR(row.mean, exact.mean, 5 * exact.sd / std::sqrt(n)) << name;
      const double brk = model.exact.brk;
      EXPECT_NEAR(row.destructions, brk, 5 * std::sqrt(brk * (brk + 1) / n)) << name;
      if (row.star == c.starf || choose_engine(model) == EngineKind::kPathSampler) {
        EXPECT_NEAR(row.mean, single.result.report.mean, 1e-12 * row.mean) << name;
        EXPECT_EQ(row.destructions, single.result.report.destructions) << name;
        EXPECT_EQ(row.median, same.total_positions[3]) << name;
        EXPECT_EQ(row.p90, same.total_positions[5]) << name;
      } else {
        EXPECT_GE(row.median, same.total_positions[2]) << name;
        EXPECT_LE(row.median, same.total_positions[4]) << name;
        EXPECT_GE(row.p90, same.total_positions[4]) << name;
        EXPECT_LE(row.p90, same.total_positions[6]) << name;
      }
    }
    for (std::size_t k = 1; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k].star, rows[k - 1].star + 1);
      EXPECT_GT(rows[k].mean_exact, rows[k - 1].mean_exact);
      EXPECT_LE(rows[k].no_destruction_exact, rows[k - 1].no_destruction_exact);
    }
  }
  RunRequest none = request_for(17, 17);
  none.figures.ladder = true;
  EXPECT_TRUE(run_simulation(none).result.ladder.empty()) << "no star to reach";
}

// The target's row is the main run itself, so its mean is the report's to
// the last bit, also where summing the records in total-cost order moves it
// (24 -> 25 with event 3 at 0% stc and mvp does).
TEST(RunSimulation, TheLadderTargetRowHasTheReportsMean) {
  struct Case {
    int stari, starf, event, stc, mvp;
    std::size_t trials;
    std::uint64_t seed;
    bool compare;
  };
  const Case cases[] = {
      {24, 25, 3, 0, 0, 20000, 5, false}, {24, 25, 3, 0, 0, 20000, 5, true},
      {12, 17, 0, 1, 3, 3000, 11, false}, {6, 13, 3, 1, 3, 3000, 11, false},
      {15, 22, 2, 1, 3, 5000, 3, true},
  };
  for (const Case& c : cases) {
    RunRequest request = request_for(c.stari, c.starf, c.event);
    request.settings.stc = c.stc;
    request.settings.mvp = c.mvp;
    request.trials = c.trials;
    request.seed = c.seed;
    request.figures.ladder = true;
    request.figures.compare = c.compare;
    const RunOutcome outcome = run_simulation(request);
    const std::string name = std::to_string(c.stari) + " -> " + std::to_string(c.starf) +
                             (c.compare ? ", compared" : "");
    ASSERT_EQ(outcome.failure, RunFailure::kNone) << name;
    ASSERT_FALSE(outcome.result.ladder.empty()) << name;
    EXPECT_EQ(outcome.result.ladder.back().star, c.starf) << name;
    EXPECT_EQ(outcome.result.ladder.back().mean, outcome.result.report.mean) << name;
  }
}

class CountingObserver : public RunObserver {
 public:
  void run_started(double expected_seconds) override {
    ++runs_started;
    run_seconds = expected_seconds;
    EXPECT_EQ(started, 0) << "the run is told of before its first batch";
  }
  void run_ended() override { ++runs_ended; }
  void batch_started(const std::atomic<std::size_t>& done, std::size_t trials,
                     double expected_seconds) override {
    ++started;
    batch_seconds += expected_seconds;
    EXPECT_EQ(done.load(), 0u);
    EXPECT_EQ(trials, 3000u);
    current = &done;
  }
  void batch_ended() override {
    ++ended;
    EXPECT_EQ(current->load(), 3000u) << "every trial counted by the end";
  }
  int started = 0;
  int ended = 0;
  int runs_started = 0;
  int runs_ended = 0;
  double run_seconds = 0;
  double batch_seconds = 0;  // of every batch together
  const std::atomic<std::size_t>* current = nullptr;
};

TEST(RunSimulation, TellsTheObserverOfEveryBatch) {
  // Events 0 and 1 run the same trials and share a batch, unless event 1
  // cannot take the discounts and has none. The ladder's rungs that the
  // direct engine runs come from one batch (the main one when it is direct),
  // the path sampler's each from its own: to 24, one to 22 and one to 23.
  // One progress line for the whole run needs the time of all its batches
  // up front.
  struct Case {
    int asked, mvp, starf;
    bool compare, ladder;
    bool event_1_available;
    int batches;
  };
  const Case cases[] = {
      {0, 80, 17, true, false, false, kEventCount - 1},
      {0, 0, 17, true, false, true, kEventCount - 1},
      {2, 0, 17, true, false, true, kEventCount - 1},
      {1, 30, 17, true, false, true, kEventCount - 1},
      {0, 0, 17, false, true, true, 1},
      {0, 0, 17, true, true, true, kEventCount},  // the main batch records the passages
      {0, 0, 24, false, true, true, 3},
  };
  for (const Case& c : cases) {
    RunRequest request = request_for(12, c.starf, c.asked);
    request.settings.mvp = c.mvp;
    request.figures.compare = c.compare;
    request.figures.ladder = c.ladder;
    CountingObserver observer;
    const RunOutcome outcome = run_simulation(request, &observer);
    ASSERT_EQ(outcome.failure, RunFailure::kNone);
    const std::string name = "event " + std::to_string(c.asked) + ", mvp " + std::to_string(c.mvp) +
                             ", to " + std::to_string(c.starf);
    if (c.compare) {
      EXPECT_EQ(outcome.result.compare[1].available, c.event_1_available) << name;
    }
    EXPECT_EQ(observer.started, c.batches) << name;
    EXPECT_EQ(observer.ended, c.batches) << name;
    EXPECT_EQ(observer.runs_started, 1);
    EXPECT_EQ(observer.runs_ended, 1);
    EXPECT_GT(observer.run_seconds, 0.0);
    EXPECT_DOUBLE_EQ(observer.run_seconds, observer.batch_seconds) << name;
  }
}

TEST(RunSimulation, ABatchTooLargeToCountFailsBeforeItStarts) {
  RunRequest request = request_for(0, 25);
  request.trials = 1'000'000'000'000;  // never allocated: the check comes first
  CountingObserver observer;
  const RunOutcome outcome = run_simulation(request, &observer);
  EXPECT_EQ(outcome.failure, RunFailure::kTooManyAttempts);
  EXPECT_NE(outcome.message.find("--trials를 줄이세요"), std::string::npos) << outcome.message;
  EXPECT_EQ(observer.started, 0);
}

}  // namespace
