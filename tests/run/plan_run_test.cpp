/*
 * Checks run_item_plan, which runs a set of plan items and reports each item's figures and the
 * set's summed cost, against figures computed separately. The separate figures are the items'
 * exact moments and clean chances, trial-by-trial sums of single runs with their own seeds, and a
 * single run of a one-item set. Helpers build a PlanRequest with two threads, hold three reference
 * sets built once, and turn single runs into a shuffled, summed, sorted reference. Further cases
 * check that figures do not depend on the thread count, that item seeds never collide, that an
 * event an item cannot take is marked unavailable, and that a set whose item overflows the counts
 * is refused.
 */
#include "run/plan_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "figures/report.h"
#include "model/events.h"
#include "model/run_model.h"
#include "model/settings.h"
#include "run/run.h"
#include "sampling/random.h"
#include "support/plan_items.h"

namespace {

// Fixes the thread count at 2; the thread test below overrides it to show the figures come out the
// same for any count.
PlanRequest request_for(std::vector<PlanItem> items, std::size_t trials, std::uint64_t seed) {
  PlanRequest request;
  request.items = std::move(items);
  request.trials = trials;
  request.seed = seed;
  request.threads = 2;
  return request;
}

// A failure is recorded without stopping the test, and the result is returned anyway, so the
// caller's expectations still run on whatever the outcome holds.
PlanResult run_set(const PlanRequest& request) {
  PlanOutcome outcome = run_item_plan(request);
  EXPECT_EQ(outcome.failure, RunFailure::kNone) << outcome.message;
  return outcome.result;
}

// Three sets, one with a deep item that only the path sampler runs in time.
const std::vector<std::vector<PlanItem>>& reference_sets() {
  // The lambda runs once, on the first call, to initialise the static; every later call returns
  // the same vectors.
  static const std::vector<std::vector<PlanItem>> sets = [] {
    PlanItem strong = plan_item(100, 10, 20, 5.0, 0);
    // stc and mvp are set after plan_item so that the third set also covers an stc of 5 and an mvp
    // of 0.
    strong.settings.stc = 5;
    PlanItem full_price = plan_item(200, 17, 21, 20.0, 1);
    full_price.settings.mvp = 0;
    return std::vector<std::vector<PlanItem>>{
        // The same item twice: only streams of their own keep the two apart.
        {plan_item(150, 12, 17, 2.5, 0), plan_item(150, 12, 17, 2.5, 0),
         plan_item(200, 12, 15, 10.0, 1), plan_item(160, 0, 12, 0.0, 3)},
        {plan_item(150, 22, 24, 1.0, 0), plan_item(150, 15, 18, 3.0, 2)},
        {strong, full_price, plan_item(120, 20, 22, 0.0, 0), plan_item(140, 5, 10, 1.0, 3)},
    };
  }();
  return sets;
}

TEST(PlanRun, ExactTotalIsTheSumOfTheItemsExactMomentsAndTheProductOfTheirCleanChances) {
  // Independent items add their means and variances, multiply their chances of no destruction, and
  // add their exact brk counts, which is what the set's exact total must equal.
  for (const auto& items : reference_sets()) {
    const PlanResult result = run_set(request_for(items, 2000, 3));
    double mean = 0.0, variance = 0.0, clean = 1.0, destructions = 0.0;
    for (const PlanItem& it : items) {
      const RunModel model = build_run_model(it.settings);
      const ExactTotal exact = exact_total(model);
      mean += exact.mean;
      variance += exact.sd * exact.sd;
      clean *= exact_no_destruction(model);
      destructions += model.exact.brk;
    }
    const PlanTotal& total = result.total;
    // The tolerances are relative to the expected value, except for the chance of no destruction,
    // which lies in [0, 1] and takes an absolute 1e-12.
    EXPECT_NEAR(total.mean_exact, mean, 1e-9 * mean);
    EXPECT_NEAR(total.variance_exact, variance, 1e-9 * variance);
    // The standard error is that of a mean over 2000 trials: a summed variance of 8,000,000 gives
    // sqrt(4000), about 63.2.
    EXPECT_NEAR(total.standard_error, std::sqrt(variance / 2000.0), 1e-9 * std::sqrt(variance));
    EXPECT_NEAR(total.no_destruction_exact, clean, 1e-12);
    EXPECT_NEAR(total.destructions_exact, destructions, 1e-9 * destructions);
    double shares = 0.0;
    // The items' shares of the total must add up to one.
    for (const PlanItemFigures& f : result.items) shares += f.share;
    EXPECT_NEAR(shares, 1.0, 1e-12);
  }
}

// Fisher-Yates on a fixed stream: each item's sorted totals in a random
// order, so that summing index by index pairs independent draws.
void shuffle(std::vector<double>& values, Rng& rng) {
  // For three values, i runs 3 then 2: place 2 swaps with an index drawn by rng.below(3), then
  // place 1 with one drawn by rng.below(2).
  for (std::size_t i = values.size(); i > 1; --i) {
    std::swap(values[i - 1], values[rng.below(static_cast<std::uint32_t>(i))]);
  }
}

// The set's total as independent single runs of its items summed trial by
// trial, ascending, in currency units.
std::vector<double> reference_totals(const std::vector<PlanItem>& items, std::size_t trials) {
  std::vector<double> sum(trials, 0.0);
  // One Rng with a fixed seed serves every item in turn, so the shuffles, and with them the
  // reference, come out the same on each run.
  Rng rng(99);
  for (std::size_t k = 0; k < items.size(); ++k) {
    RunRequest single;
    single.settings = items[k].settings;
    single.trials = trials;
    single.seed = 5000 + k;  // apart from every stream of the set
    single.threads = 2;
    // Totals are kept so that each item yields one total per trial to shuffle and sum.
    single.keep_totals = true;
    const RunOutcome outcome = run_simulation(single);
    EXPECT_EQ(outcome.failure, RunFailure::kNone);
    std::vector<double> totals = outcome.result.budget_totals;
    EXPECT_EQ(totals.size(), trials);
    shuffle(totals, rng);
    // After the shuffle, index i pairs this item's draw with the other items' unrelated draws at
    // the same index; each total is scaled by kEok before adding.
    for (std::size_t i = 0; i < trials; ++i) sum[i] += totals[i] * kEok;
  }
  // Sorted ascending, so a position is read straight from its rank.
  std::sort(sum.begin(), sum.end());
  return sum;
}

// The standard error of an estimated position, from the ranks of its 95% interval.
double position_se(const std::vector<double>& sorted, int pct) {
  const auto [low, high] = position_interval_ranks(sorted.size(), pct);
  // Half the width of a 95% interval over 1.96 gives the standard error: ranks whose values are
  // 100 and 139.2 give 39.2 / 3.92 = 10.
  return (sorted[high] - sorted[low]) / (2 * 1.959963984540054);
}

TEST(PlanRun, TotalMatchesIndependentSumsOfTheItemsSingleRuns) {
  constexpr std::size_t kTrials = 20000;
  constexpr double kZ = 4.5;  // fixed seeds: a bound that the noise of two estimates stays in
  for (const auto& items : reference_sets()) {
    PlanRequest request = request_for(items, kTrials, 21);
    const std::vector<double> reference = reference_totals(items, kTrials);
    // A budget at the reference's median asks the least stable share.
    const double budget_eok = reference[kTrials / 2] / kEok;
    // The median, rank 10000 of 20000, divided back by kEok, is the budget. A share near one half
    // has the largest binomial variance, p(1-p).
    request.budget = budget_eok;
    const PlanResult result = run_set(request);
    const PlanTotal& total = result.total;
    EXPECT_NEAR(total.mean, total.mean_exact, kZ * total.standard_error);
    for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
      const int pct = kReportPercentiles[k];
      // position_index picks the same rank of the reference that the plan reads for this
      // percentile.
      const double ref = reference[position_index(kTrials, pct)];
      ASSERT_TRUE(total.intervals[k]);
      // The set's own 95% interval gives its standard error the same way position_se does for the
      // reference.
      const double se_set = ((*total.intervals[k])[1] - (*total.intervals[k])[0]) / (2 * 1.96);
      const double se_ref = position_se(reference, pct);
      // The two estimates are independent, so their errors combine as a hypotenuse; the 1e-6 keeps
      // a tolerance above zero when both intervals are empty.
      EXPECT_NEAR(total.positions[k], ref, kZ * std::hypot(se_set, se_ref) + 1e-6)
          << "position " << pct << "%";
    }
    std::size_t covered = 0;
    // The comparison adds 1 for each reference total within the budget and 0 otherwise.
    for (double t : reference) covered += t / kEok <= budget_eok;
    const double ref_share = static_cast<double>(covered) / kTrials;
    ASSERT_TRUE(total.budget);
    // The variances of the two estimated shares add. At p = 0.5 and 20000 trials, sqrt(2 × 0.25 /
    // 20000) is 0.005, so the tolerance is 0.0225.
    EXPECT_NEAR(total.budget->share, ref_share,
                kZ * std::sqrt(2 * ref_share * (1 - ref_share) / kTrials));
  }
}

// Seed 77 serves both runs because the first item keeps the set's seed, and 2 and 3 threads may
// differ because figures do not depend on threads; every check is exact equality.
TEST(PlanRun, SetOfOneItemGivesItsSingleRunsFiguresExactly) {
  for (const double nojak : {2.5, 0.0}) {
    const PlanItem one = plan_item(150, 12, 18, nojak, 0);
    PlanRequest request = request_for({one}, 5000, 77);
    request.budget = 12.0;
    request.histogram = true;
    request.compare = true;
    const PlanResult set = run_set(request);

    RunRequest single;
    single.settings = one.settings;
    single.trials = 5000;
    single.seed = 77;
    single.threads = 3;
    single.figures.exact = true;
    single.figures.histogram = true;
    single.figures.budget = 12.0;
    single.figures.compare = true;
    single.figures.summary = true;
    const RunOutcome outcome = run_simulation(single);
    ASSERT_EQ(outcome.failure, RunFailure::kNone);
    const RunResult& run = outcome.result;

    ASSERT_EQ(set.items.size(), 1u);
    EXPECT_EQ(set.items[0].mean, run.report.mean);
    EXPECT_EQ(set.items[0].destructions, run.report.destructions);
    EXPECT_EQ(set.total.mean, run.report.mean);
    EXPECT_EQ(set.total.destructions, run.report.destructions);
    EXPECT_EQ(set.total.mean_exact, run.exact->mean);
    EXPECT_EQ(set.total.standard_error, run.exact->standard_error);
    EXPECT_EQ(set.total.positions, run.totals->positions);
    EXPECT_EQ(set.total.no_destruction, run.totals->no_destruction);
    EXPECT_EQ(set.total.budget->share, run.budget->share);
    EXPECT_EQ(set.total.budget->interval95, run.budget->interval95);
    ASSERT_EQ(set.compare.size(), run.compare.size());
    for (std::size_t e = 0; e < run.compare.size(); ++e) {
      EXPECT_EQ(set.compare[e].figures.mean, run.compare[e].figures.mean) << e;
      EXPECT_EQ(set.compare[e].total_positions, run.compare[e].total_positions) << e;
      EXPECT_EQ(set.compare[e].no_destruction, run.compare[e].no_destruction) << e;
      EXPECT_EQ(set.compare[e].exact_mean, run.compare[e].exact_mean) << e;
    }
    if (nojak == 0.0) {
      // Without replacements the total is the attempt cost, which the
      // single run's histogram and intervals are of.
      EXPECT_EQ(set.total.intervals, *run.position_intervals);
      ASSERT_EQ(set.histogram->bins.size(), run.histogram->bins.size());
      for (std::size_t b = 0; b < run.histogram->bins.size(); ++b) {
        EXPECT_EQ(set.histogram->bins[b].low, run.histogram->bins[b].low);
        EXPECT_EQ(set.histogram->bins[b].count, run.histogram->bins[b].count);
      }
    }
  }
}

TEST(PlanRun, SameFiguresForAnyThreadCountAndItsOwnStreamForEachItem) {
  std::vector<PlanItem> items = reference_sets()[1];
  items.push_back(items[1]);  // the same item twice draws two different streams
  PlanRequest request = request_for(items, 5000, 12345);
  request.budget = 30.0;
  request.histogram = true;
  request.compare = true;
  request.threads = 1;
  const PlanResult one = run_set(request);
  // Different means show that the repeated item at index 2 drew a stream of its own instead of
  // repeating index 1's.
  EXPECT_NE(one.items[1].mean, one.items[2].mean);
  for (const unsigned threads : {2u, 7u}) {
    request.threads = threads;
    const PlanResult other = run_set(request);
    for (std::size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(other.items[k].mean, one.items[k].mean) << threads;
      EXPECT_EQ(other.items[k].destructions, one.items[k].destructions) << threads;
    }
    EXPECT_EQ(other.total.mean, one.total.mean) << threads;
    EXPECT_EQ(other.total.positions, one.total.positions) << threads;
    EXPECT_EQ(other.total.intervals, one.total.intervals) << threads;
    EXPECT_EQ(other.total.no_destruction, one.total.no_destruction) << threads;
    EXPECT_EQ(other.total.budget->share, one.total.budget->share) << threads;
    // Bin counts must match bin by bin, which needs the histogram in both results.
    for (std::size_t b = 0; b < one.histogram->bins.size(); ++b) {
      EXPECT_EQ(other.histogram->bins[b].count, one.histogram->bins[b].count) << threads;
    }
    for (std::size_t e = 0; e < one.compare.size(); ++e) {
      EXPECT_EQ(other.compare[e].figures.mean, one.compare[e].figures.mean) << threads;
      EXPECT_EQ(other.compare[e].total_positions, one.compare[e].total_positions) << threads;
    }
  }
}

TEST(PlanRun, ItemSeedsKeepTheFirstItemsOwnAndSetTheOthersApart) {
  // The first item's seed is the set's seed unchanged, which lets a one-item set repeat a single
  // run.
  EXPECT_EQ(plan_item_seed(42, 0), 42u);
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed : {0ull, 1ull, 42ull}) {
    for (std::size_t k = 0; k < kMaxPlanItems; ++k) seeds.push_back(plan_item_seed(seed, k));
  }
  std::sort(seeds.begin(), seeds.end());
  // After sorting, adjacent_find reaches end only if no two neighbours are equal, so the seeds of
  // every item position under seeds 0, 1 and 42 all differ, even between sets.
  EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end());
}

TEST(PlanRun, ComparisonMarksEventsAnItemCannotTake) {
  PlanItem cheap = plan_item(150, 12, 15, 1.0, 0);
  cheap.settings.mvp = 80;  // event 1's 30% on top is more than the whole price
  const PlanItem other = plan_item(150, 10, 12, 0.0, 2);
  PlanRequest request = request_for({cheap, other}, 2000, 5);
  request.compare = true;
  const PlanResult result = run_set(request);
  // There is one row per event, including the event the item cannot take.
  ASSERT_EQ(result.compare.size(), static_cast<std::size_t>(kEventCount));
  for (const CompareRow& row : result.compare) {
    // Only event 1 is marked unavailable, and every available event prices a positive mean.
    EXPECT_EQ(row.available, row.event != 1) << row.event;
    if (row.available) {
      EXPECT_GT(row.figures.mean, 0.0);
    }
  }
}

TEST(PlanRun, RefusesASetWhoseItemWouldOverflowTheCounts) {
  // Never allocated: the check comes before any batch.
  const PlanRequest request = request_for(
      {plan_item(150, 12, 13, 0, 0), plan_item(150, 0, 25, 0, 0)}, 1'000'000'000'000, 1);
  // The second item's climb at 1e12 trials cannot be counted, so the whole set fails with
  // kTooManyAttempts.
  const PlanOutcome outcome = run_item_plan(request);
  EXPECT_EQ(outcome.failure, RunFailure::kTooManyAttempts);
  // The refusal message must begin with exactly this prefix, checked by rfind at position 0.
  EXPECT_EQ(outcome.message.rfind("2번: ", 0), 0u) << outcome.message;
}

}  // namespace
