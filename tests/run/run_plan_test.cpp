/*
 * Checks make_run_plan, which turns a RunRequest into batches, the records each batch keeps and
 * the order in which each requested figure reads them. It also checks plan_fault, which names a
 * rule a plan breaks, and execute_run_plan, which refuses such a plan. Helpers render each batch
 * and each set of records as a short string built from its model's event and starf, so an expected
 * plan is written as a list of strings. One table of cases pins which events share a batch and
 * when passages are recorded, on either side of kSecondCopyMaxRecords; another pins the order of
 * each figure's reads. The last tests show that an uncountable request plans nothing, and that
 * each spoiled plan is named and refused before any run or batch starts.
 */
#include "run/run_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/events.h"
#include "sampling/tally.h"

namespace {

// Level 150, nojak 2.5, seed 11 and two threads are fixed; each case supplies the climb, the event
// and the trial count.
RunRequest request_for(int stari, int starf, int event, std::size_t trials) {
  RunRequest request;
  request.settings.level = 150;
  request.settings.stari = stari;
  request.settings.starf = starf;
  request.settings.nojak = 2.5;
  request.settings.event = event;
  request.trials = trials;
  request.seed = 11;
  request.threads = 2;
  return request;
}

// "e0->17": whose trials, to which star.
std::string trials_name(const RunPlan& plan, std::size_t model) {
  // The model index picks the settings whose event and starf name these trials.
  const RunSettings& s = plan.models.at(model).settings;
  std::string name = "e";
  name += std::to_string(s.event);
  name += "->";
  name += std::to_string(s.starf);
  return name;
}

// "e0->17 direct +e1->17 passages 4": a batch as the cases below write it.
std::string batch_name(const RunPlan& plan, const PlannedBatch& batch) {
  std::string name = trials_name(plan, batch.model);
  // kDirect prints as "direct"; any other engine prints as "path".
  name += batch.engine == EngineKind::kDirect ? " direct" : " path";
  // A negative along means the batch prices no second event; otherwise it is the model index of
  // the event priced on the same trials.
  if (batch.along >= 0) name += " +" + trials_name(plan, static_cast<std::size_t>(batch.along));
  // Only a batch that records passages gets the suffix, with its count of passage stars.
  if (batch.passage_stars > 0) name += " passages " + std::to_string(batch.passage_stars);
  return name;
}

std::vector<std::string> batch_names(const RunPlan& plan) {
  std::vector<std::string> names;
  for (const PlannedBatch& batch : plan.batches) names.push_back(batch_name(plan, batch));
  return names;
}

// kAskedRow and kEventRow both print as "row", so the expected strings tell them apart only by
// source. kRung breaks out of the switch to the final return.
const char* reading_name(Reading reading) {
  switch (reading) {
    case Reading::kAskedFigures:
      return "figures";
    case Reading::kTotals:
      return "totals";
    case Reading::kKeptTotals:
      return "kept";
    case Reading::kTargetRung:
      return "target";
    case Reading::kAskedRow:
      return "row";
    case Reading::kEventReport:
      return "report";
    case Reading::kEventRow:
      return "row";
    case Reading::kRung:
      break;
  }
  return "rung";
}

// "1 along e1->17: cost report, total row": a set of records, the batch
// that writes it and the order each figure reads it in.
std::string records_name(const RunPlan& plan, const PlannedRecords& records) {
  // These are indexed by the integer value of records.source, so they must follow that enum's
  // order: own, along, passage.
  static const char* const kSources[] = {"own", "along", "passage"};
  std::string name = std::to_string(records.batch);
  name += ' ';
  name += kSources[static_cast<int>(records.source)];
  name += ' ';
  name += trials_name(plan, records.model);
  name += ':';
  for (std::size_t k = 0; k < records.reads.size(); ++k) {
    // The first read follows the colon after a space, and each later read after a comma.
    name += k == 0 ? " " : ", ";
    name += records.reads[k].order == RecordOrder::kCost ? "cost " : "total ";
    name += reading_name(records.reads[k].reading);
  }
  return name;
}

std::vector<std::string> records_names(const RunPlan& plan) {
  std::vector<std::string> names;
  for (const PlannedRecords& records : plan.records) names.push_back(records_name(plan, records));
  return names;
}

// The largest number of records a batch may keep in a second copy; the cases below sit at it, or
// one trial past it.
constexpr std::size_t kBound = kSecondCopyMaxRecords;

struct PlanCase {
  const char* name;
  int stari, starf, event;
  std::size_t trials;
  bool compare, ladder;
  // An mvp of 80 rules out event 1 in the case that uses it; the others use 3.
  int mvp;
  std::vector<std::string> batches;  // in the order they run
  // The expected value of plan.scratch, that is, whether the plan keeps a working copy for sorting
  // and selecting.
  bool scratch;
};

// Which batches a request runs, which two events share one, which records
// each keeps: the shared pair and the passages only while their copies stay
// within the bound, the asked event sharing only when it records no
// passages, the path sampler's rungs a batch each.
const PlanCase kPlanCases[] = {
    {"12->17 compare ladder, event 2",
     12,
     17,
     2,
     3000,
     true,
     true,
     3,
     {"e2->17 direct passages 4", "e0->17 direct +e1->17", "e3->17 direct"},
     true},
    {"12->17 compare ladder, event 2, one trial past the bound",
     12,
     17,
     2,
     kBound + 1,
     true,
     true,
     3,
     {"e2->17 direct", "e0->17 direct", "e1->17 direct", "e3->17 direct", "e2->13 direct",
      "e2->14 direct", "e2->15 direct", "e2->16 direct"},
     false},
    {"12->17 compare ladder, event 0: the main batch records passages, so shares none",
     12,
     17,
     0,
     3000,
     true,
     true,
     3,
     {"e0->17 direct passages 4", "e1->17 direct", "e2->17 direct", "e3->17 direct"},
     true},
    {"12->17 compare, event 0",
     12,
     17,
     0,
     3000,
     true,
     false,
     3,
     {"e0->17 direct +e1->17", "e2->17 direct", "e3->17 direct"},
     true},
    {"12->17 compare, event 1: it takes event 0 along",
     12,
     17,
     1,
     3000,
     true,
     false,
     3,
     {"e1->17 direct +e0->17", "e2->17 direct", "e3->17 direct"},
     true},
    {"12->17 compare, event 1 ruled out by the discounts",
     12,
     17,
     0,
     3000,
     true,
     false,
     80,
     {"e0->17 direct", "e2->17 direct", "e3->17 direct"},
     true},
    {"12->17 compare at the bound: the pair still shares",
     12,
     17,
     0,
     kBound,
     true,
     false,
     3,
     {"e0->17 direct +e1->17", "e2->17 direct", "e3->17 direct"},
     true},
    {"12->17 ladder, four passages at the bound",
     12,
     17,
     0,
     kBound / 4,
     false,
     true,
     3,
     {"e0->17 direct passages 4"},
     true},
    {"12->17 ladder, four passages one trial past the bound",
     12,
     17,
     0,
     kBound / 4 + 1,
     false,
     true,
     3,
     {"e0->17 direct", "e0->13 direct", "e0->14 direct", "e0->15 direct", "e0->16 direct"},
     true},
    {"12->24 ladder: the direct rungs from one batch, the path sampler's one each",
     12,
     24,
     0,
     3000,
     false,
     true,
     3,
     {"e0->24 path", "e0->22 direct passages 9", "e0->23 path"},
     true},
    {"12->24 compare ladder",
     12,
     24,
     0,
     3000,
     true,
     true,
     3,
     {"e0->24 path +e1->24", "e2->24 path", "e3->24 path", "e0->22 direct passages 9",
      "e0->23 path"},
     true},
    {"17->17: nothing to climb", 17, 17, 0, 3000, false, true, 3, {"e0->17 direct"}, true},
};

TEST(RunPlan, BatchesSharedPricesAndPassagesByCase) {
  for (const PlanCase& c : kPlanCases) {
    RunRequest request = request_for(c.stari, c.starf, c.event, c.trials);
    request.settings.mvp = c.mvp;
    request.figures.compare = c.compare;
    request.figures.ladder = c.ladder;
    // Each case must give a plan that breaks no rule and fits, with exactly the listed batches in
    // order.
    const RunPlan plan = make_run_plan(request);
    EXPECT_EQ(plan_fault(plan), PlanFault::kNone)
        << c.name << ": " << plan_fault_name(plan_fault(plan));
    EXPECT_TRUE(plan.fits) << c.name;
    EXPECT_EQ(batch_names(plan), c.batches) << c.name;
    EXPECT_EQ(plan.scratch, c.scratch) << c.name;
    double seconds = 0.0;
    for (const PlannedBatch& batch : plan.batches) {
      // What it keeps beside its own records, against the bound.
      const std::size_t copies = (batch.along >= 0 ? 1 : 0) + batch.passage_stars;
      // Each partner and each passage star keeps one record per trial: "e2->17 direct passages 4"
      // at 3000 trials keeps 12000.
      EXPECT_EQ(batch.second_copy_records, copies * c.trials) << c.name;
      if (batch.along >= 0) {
        // A pair shares a batch only within the bound: at kBound it still shares, and at kBound +
        // 1 every event gets its own batch.
        EXPECT_LE(c.trials, kBound) << c.name;
      }
      // With four passages, 4 × (kBound / 4) stays within the bound; one more trial per copy goes
      // over, and the rungs split into their own batches.
      EXPECT_LE(batch.passage_stars * c.trials, kBound) << c.name;
      EXPECT_GE(batch.seconds, 0.0) << c.name;
      seconds += batch.seconds;
    }
    // The plan's estimated time must be exactly the sum of its batches' times.
    EXPECT_DOUBLE_EQ(plan.seconds, seconds) << c.name;
  }
}

// In which order the figures read which records: the asked event's figures
// by cost, then its total cost's figures, before the next batch takes the
// buffer; each other event's report by cost and then its row, in event
// order, the partner's from the copy priced along; the rungs below the
// target by total, in star order, from passages where the plan has them.
// The total cost's positions alone are selected from the cost order; a
// figure that reads the records in total order (the chart's curves, the kept
// totals, the rungs), or no working copy to select on, sorts them by total.
TEST(RunPlan, EveryFigureReadsItsRecordsInItsOrder) {
  // Unless a case says otherwise, there is no chart and 3000 trials.
  struct Case {
    const char* name;
    int stari, starf, event;
    bool compare, ladder, keep_totals, summary;
    std::vector<std::string> records;
    bool chart = false;
    std::size_t trials = 3000;
  };
  const Case cases[] = {
      {"the report alone", 12, 17, 0, false, false, false, false, {"0 own e0->17: cost figures"}},
      {"kept totals without total figures: the copy sorts itself",
       12,
       17,
       0,
       false,
       false,
       true,
       false,
       {"0 own e0->17: cost figures, cost kept"}},
      {"the page's run",
       12,
       17,
       0,
       false,
       false,
       true,
       true,
       {"0 own e0->17: cost figures, total totals, total kept"}},
      {"compare and ladder, event 2",
       12,
       17,
       2,
       true,
       true,
       true,
       false,
       {"0 own e2->17: cost figures, total totals, total kept, total target, total row",
        "1 own e0->17: cost report, cost row", "1 along e1->17: cost report, cost row",
        "2 own e3->17: cost report, cost row", "0 passage e2->13: total rung",
        "0 passage e2->14: total rung", "0 passage e2->15: total rung",
        "0 passage e2->16: total rung"}},
      {"compare, event 1: its partner's row at event 0's place",
       12,
       17,
       1,
       true,
       false,
       false,
       false,
       {"0 own e1->17: cost figures, cost totals, cost row",
        "0 along e0->17: cost report, cost row", "1 own e2->17: cost report, cost row",
        "2 own e3->17: cost report, cost row"}},
      {"compare with the chart: its curves read the totals in order",
       12,
       17,
       1,
       true,
       false,
       false,
       false,
       {"0 own e1->17: cost figures, total totals, total row",
        "0 along e0->17: cost report, total row", "1 own e2->17: cost report, total row",
        "2 own e3->17: cost report, total row"},
       true},
      {"compare past the working copy's bound: no copy to select on",
       12,
       17,
       1,
       true,
       false,
       false,
       true,
       {"0 own e1->17: cost figures, total totals, total row",
        "1 own e0->17: cost report, total row", "2 own e2->17: cost report, total row",
        "3 own e3->17: cost report, total row"},
       false,
       kBound + 1},
      {"deep ladder",
       12,
       24,
       0,
       false,
       true,
       false,
       false,
       {"0 own e0->24: cost figures, total totals, total target", "1 passage e0->13: total rung",
        "1 passage e0->14: total rung", "1 passage e0->15: total rung",
        "1 passage e0->16: total rung", "1 passage e0->17: total rung",
        "1 passage e0->18: total rung", "1 passage e0->19: total rung",
        "1 passage e0->20: total rung", "1 passage e0->21: total rung", "1 own e0->22: total rung",
        "2 own e0->23: total rung"}},
  };
  for (const Case& c : cases) {
    RunRequest request = request_for(c.stari, c.starf, c.event, c.trials);
    request.figures.compare = c.compare;
    request.figures.ladder = c.ladder;
    request.figures.summary = c.summary;
    request.figures.chart = c.chart;
    // Kept totals are asked on the request itself, not among its figures.
    request.keep_totals = c.keep_totals;
    const RunPlan plan = make_run_plan(request);
    EXPECT_EQ(plan_fault(plan), PlanFault::kNone) << c.name;
    EXPECT_EQ(records_names(plan), c.records) << c.name;
  }
}

TEST(RunPlan, ABatchTooLargeToCountPlansNoBatch) {
  // At 1e12 trials the climb from 0 to 25 cannot be counted, so the plan does not fit and lists no
  // batch and no records.
  const RunPlan plan = make_run_plan(request_for(0, 25, 0, 1'000'000'000'000));
  EXPECT_FALSE(plan.fits);
  EXPECT_TRUE(plan.batches.empty());
  EXPECT_TRUE(plan.records.empty());
}

// Each rule a plan can break, broken in a sound plan: plan_fault names it,
// and the run refuses the plan before any batch instead of running it.
TEST(RunPlan, AFaultyPlanIsNamedAndNeverRuns) {
  // With event 2 and 3000 trials the plan is "e2->17 direct passages 4", "e0->17 direct +e1->17",
  // "e3->17 direct"; with event 0, event 1 gets a batch of its own.
  const auto sound = [](int event, std::size_t trials) {
    RunRequest request = request_for(12, 17, event, trials);
    request.figures.compare = true;
    request.figures.ladder = true;
    return make_run_plan(request);
  };
  struct Case {
    const char* name;
    int event;
    void (*spoil)(RunPlan&);
    PlanFault fault;
  };
  const Case cases[] = {
      {"the main batch records passages and prices event 1 along", 0,
       [](RunPlan& plan) { plan.batches[0].along = static_cast<int>(plan.batches[1].model); },
       PlanFault::kAlongWithPassages},
      {"the passages of four stars past the bound", 2,
       [](RunPlan& plan) { plan.trials = kBound / 4 + 1; }, PlanFault::kSecondCopyOverBound},
      {"a shared pair past the bound", 2,
       [](RunPlan& plan) {
         // Passages and the working copy are taken away so that only the shared pair's copy goes
         // over the bound.
         plan.batches[0].passage_stars = 0;
         plan.trials = kBound + 1;
         plan.scratch = false;
       },
       PlanFault::kSecondCopyOverBound},
      {"the sorts' copy past the bound", 2, [](RunPlan& plan) { plan.trials = kBound + 1; },
       PlanFault::kScratchOverBound},
      {"a row's total positions selected without the working copy", 2,
       [](RunPlan& plan) { plan.scratch = false; }, PlanFault::kSelectionWithoutScratch},
      {"event 3 priced along event 0", 2,
       [](RunPlan& plan) { plan.batches[1].along = static_cast<int>(plan.batches[2].model); },
       PlanFault::kAlongNotSameTrials},
      {"passages from the path sampler", 2,
       [](RunPlan& plan) { plan.batches[0].engine = EngineKind::kPathSampler; },
       PlanFault::kPassagesNotDirect},
      {"the main batch's records read after the next batch ran", 2,
       [](RunPlan& plan) { std::swap(plan.records[0], plan.records[1]); },
       PlanFault::kBatchOutOfOrder},
      {"the asked figures read by cost after the totals", 2,
       [](RunPlan& plan) {
         // The main records end with a read by total, so a read by cost after it goes back.
         plan.records[0].reads.push_back({Reading::kAskedFigures, RecordOrder::kCost});
       },
       PlanFault::kOrderGoesBack},
      {"a passage left unread", 2, [](RunPlan& plan) { plan.records.pop_back(); },
       PlanFault::kUnread},
      {"a passage of a star the batch does not record", 2,
       [](RunPlan& plan) { plan.records.back().model = 0; }, PlanFault::kUnknownIndex},
      {"another event's row read from the main batch", 2,
       [](RunPlan& plan) {
         // A row of another event belongs to that event's own records, not to the main batch.
         plan.records[0].reads.back() = {Reading::kEventRow, RecordOrder::kTotal};
       },
       PlanFault::kReadingNotForSource},
  };
  for (const Case& c : cases) {
    // Each spoil starts from a fresh plan that is checked fault-free first, so the fault seen
    // comes from the spoil alone.
    RunPlan plan = sound(c.event, 3000);
    ASSERT_EQ(plan_fault(plan), PlanFault::kNone) << c.name;
    c.spoil(plan);
    EXPECT_EQ(plan_fault(plan), c.fault) << c.name << ": " << plan_fault_name(plan_fault(plan));
    if (plan.trials > 3000) continue;  // executed, it would allocate what the plan says
    // Counts every run and batch started; both must stay zero when the plan is refused.
    struct Observer : RunObserver {
      void run_started(double) override { ++runs; }
      void batch_started(const std::atomic<std::size_t>&, std::size_t, double) override {
        ++batches;
      }
      void batch_ended() override {}
      int runs = 0, batches = 0;
    } observer;
    RunRequest request = request_for(12, 17, c.event, 3000);
    request.figures.compare = true;
    request.figures.ladder = true;
    // The request matches the one the sound plan came from, so only the spoiled plan differs.
    const RunOutcome outcome = execute_run_plan(plan, request, &observer);
    EXPECT_EQ(outcome.failure, RunFailure::kBadPlan) << c.name;
    // The refusal's message must contain the name plan_fault gives the fault.
    EXPECT_NE(outcome.message.find(plan_fault_name(c.fault)), std::string::npos) << c.name;
    EXPECT_EQ(observer.runs + observer.batches, 0) << c.name;
  }
}

}  // namespace
