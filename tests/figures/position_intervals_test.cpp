#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "figures/report.h"
#include "model/settings.h"
#include "output/text_output.h"
#include "sampling/batch.h"
#include "support/model_for.h"

namespace {

TEST(PositionIntervals, RanksAreTheFloorsOfNqAndItsSpreadClamped) {
  struct Case {
    std::size_t n;
    int pct;
    std::size_t low, high;
  };
  const Case cases[] = {
      // 100,000 q = 50,000 and 1.96 sqrt(25,000) = 309.89.
      {100000, 50, 49690, 50309},
      // 1,000 q = 100 and 1.96 sqrt(90) = 18.59.
      {1000, 10, 81, 118},
      // Near the ends the ranks stop at the first and the last trial.
      {10, 1, 0, 0},
      {10, 99, 9, 9},
      {1, 50, 0, 0},
  };
  for (const auto& c : cases) {
    const auto [low, high] = position_interval_ranks(c.n, c.pct);
    EXPECT_EQ(low, c.low) << c.n << ", " << c.pct << "%";
    EXPECT_EQ(high, c.high) << c.n << ", " << c.pct << "%";
  }
  // The costs at those ranks of the sorted batch.
  std::vector<TrialRecord> velt;
  for (int i = 0; i < 1000; ++i) velt.push_back({i * kEok, 0});
  const PositionIntervals intervals = position_intervals(velt);
  ASSERT_TRUE(intervals[1]);
  EXPECT_EQ((*intervals[1])[0], 81 * kEok);
  EXPECT_EQ((*intervals[1])[1], 118 * kEok);
}

// A position gets an interval once the first and the last trial hold it
// with 95% chance, all n trials falling on one side of it with chance
// q^n + (1 - q)^n <= 5%: the 1% positions from 299 trials (0.99^298 is
// 0.0500), the 10% ones from 29, the quartiles from 11, the median from 6.
TEST(PositionIntervals, OnlyWhereTheTrialsCanReachNinetyFivePercent) {
  struct Case {
    std::size_t n;
    std::array<bool, kReportPercentiles.size()> given;  // 1%, 10%, 25%, 50%, 75%, 90%, 99%
  };
  const Case cases[] = {
      {5, {false, false, false, false, false, false, false}},
      {6, {false, false, false, true, false, false, false}},
      {10, {false, false, false, true, false, false, false}},
      {11, {false, false, true, true, true, false, false}},
      {28, {false, false, true, true, true, false, false}},
      {29, {false, true, true, true, true, true, false}},
      {100, {false, true, true, true, true, true, false}},
      {298, {false, true, true, true, true, true, false}},
      {299, {true, true, true, true, true, true, true}},
      {1000, {true, true, true, true, true, true, true}},
      {100000, {true, true, true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    std::vector<TrialRecord> velt;
    for (std::size_t i = 0; i < c.n; ++i) velt.push_back({static_cast<double>(i) * kEok, 0});
    const PositionIntervals intervals = position_intervals(velt);
    for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
      const int pct = kReportPercentiles[k];
      EXPECT_EQ(position_interval_possible(c.n, pct), c.given[k]) << c.n << ", " << pct << "%";
      ASSERT_EQ(intervals[k].has_value(), c.given[k]) << c.n << ", " << pct << "%";
      if (!intervals[k]) continue;
      const auto [low, high] = position_interval_ranks(c.n, pct);
      EXPECT_EQ((*intervals[k])[0], velt[low].cost) << c.n << ", " << pct << "%";
      EXPECT_EQ((*intervals[k])[1], velt[high].cost) << c.n << ", " << pct << "%";
    }
  }
}

// Over many seeds about 95% of the intervals of a small batch hold the
// position of a batch of a million trials. The ties of discrete costs only
// widen them, so the check is the lower bound: five standard errors of the
// coverage below 95%, the error measured over the seeds (the seven
// intervals of one batch are not independent). A rule of one standard
// error a side would cover about 68% and fail.
TEST(PositionIntervals, CoverTheReferencePositionsAboutNinetyFivePercentOfTheTime) {
  struct Case {
    const char* name;
    int level, event, stari, starf;
  };
  const Case cases[] = {{"12 -> 17", 150, 0, 12, 17}, {"15 -> 19, event 2", 160, 2, 15, 19}};
  constexpr int kSeeds = 150;
  constexpr std::size_t kTrials = 2000;
  for (const auto& c : cases) {
    const RunModel model = model_for(c.level, c.event, c.stari, c.starf);
    std::vector<TrialRecord> reference(1000000);
    Tally tally;
    run_batch(model, BatchPlan{1, 2, choose_engine(model)}, reference, tally);
    sort_costs(reference);
    const ReportFigures truth = compute_report(reference, tally, 0.0);

    std::vector<double> per_seed;
    for (int seed = 0; seed < kSeeds; ++seed) {
      std::vector<TrialRecord> velt(kTrials);
      Tally t;
      run_batch(model, BatchPlan{1000u + seed, 2, choose_engine(model)}, velt, t);
      sort_costs(velt);
      const PositionIntervals intervals = position_intervals(velt);
      int covered = 0;
      for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
        ASSERT_TRUE(intervals[k]) << c.name;
        const auto [low, high] = *intervals[k];
        covered += low <= truth.positions[k] && truth.positions[k] <= high;
      }
      per_seed.push_back(covered / static_cast<double>(kReportPercentiles.size()));
    }
    double mean = 0.0, square = 0.0;
    for (double v : per_seed) mean += v / kSeeds;
    for (double v : per_seed) square += (v - mean) * (v - mean) / (kSeeds - 1);
    const double se = std::sqrt(square / kSeeds);
    EXPECT_GE(mean, 0.95 - 5 * se - 1e-12) << c.name << ": coverage " << mean << ", se " << se;
    EXPECT_LT(se, 0.01) << c.name;
  }
}

TEST(PositionIntervals, PrintEachPositionWithItsInterval) {
  ReportFigures figures;
  figures.positions = {1.24e8, 2.72e8, 4.41e8, 7.42e8, 12.01e8, 3246e8, 1.8914e16};
  PositionIntervals intervals{};
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    intervals[k] = std::array{figures.positions[k] * 0.99, figures.positions[k] * 1.01};
  }
  EXPECT_EQ(format_position_intervals(figures, intervals),
            "\n[위치의 95% 구간: 정렬한 비용의 순위로 구한 값(분포를 가정하지 않음)]\n"
            "  상위 1%        1.24억 (95% 구간 1.23억 ~ 1.25억)\n"
            "  상위 10%       2.72억 (95% 구간 2.69억 ~ 2.75억)\n"
            "  상위 25%       4.41억 (95% 구간 4.37억 ~ 4.45억)\n"
            "  중앙값         7.42억 (95% 구간 7.35억 ~ 7.49억)\n"
            "  하위 25%      12.01억 (95% 구간 11.89억 ~ 12.13억)\n"
            "  하위 10%   3,246.00억 (95% 구간 3,213.54억 ~ 3,278.46억)\n"
            "  하위 1%   1경 8,914조 (95% 구간 1경 8,725조 ~ 1경 9,103조)\n");
  intervals.front().reset();
  intervals.back().reset();
  EXPECT_EQ(format_position_intervals(figures, intervals),
            "\n[위치의 95% 구간: 정렬한 비용의 순위로 구한 값(분포를 가정하지 않음)]\n"
            "  상위 1%        1.24억 (시행이 적어 구간을 낼 수 없음)\n"
            "  상위 10%       2.72억 (95% 구간 2.69억 ~ 2.75억)\n"
            "  상위 25%       4.41억 (95% 구간 4.37억 ~ 4.45억)\n"
            "  중앙값         7.42억 (95% 구간 7.35억 ~ 7.49억)\n"
            "  하위 25%      12.01억 (95% 구간 11.89억 ~ 12.13억)\n"
            "  하위 10%   3,246.00억 (95% 구간 3,213.54억 ~ 3,278.46억)\n"
            "  하위 1%   1경 8,914조 (시행이 적어 구간을 낼 수 없음)\n");
}

}  // namespace
