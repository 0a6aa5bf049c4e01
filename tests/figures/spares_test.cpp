#include "figures/spares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output/text_output.h"
#include "sampling/batch.h"
#include "support/model_for.h"

namespace {

struct Case {
  const char* name;
  int level, event, stari, starf;
};
// Destructions from the start only, from below the restart star, after a
// drop below it, none possible, and no attempt at all.
const Case kCases[] = {
    {
        "12 -> 17",
        150,
        0,
        12,
        17,
    },
    {"15 -> 20, event 2", 160, 2, 15, 20},
    {"10 -> 18", 150, 1, 10, 18},
    {"22 -> 23", 160, 0, 22, 23},
    {"10 -> 12: no destruction", 150, 0, 10, 12},
    {"17 -> 17: no attempt", 150, 0, 17, 17},
};

// The law's mean, sum over k of P(D >= k), is (1 - h) / r in closed form:
// it must be the chain's own expected destructions, solved apart.
TEST(DestructionLaw, AgreesWithTheChainsExpectedDestructions) {
  for (const Case& c : kCases) {
    const RunModel model = model_for(c.level, c.event, c.stari, c.starf);
    const DestructionLaw law = destruction_law(model);
    EXPECT_EQ(law.exactly(0), exact_no_destruction(model)) << c.name;
    const double mean = law.clean_start < 1.0 ? (1.0 - law.clean_start) / law.clean_restart : 0.0;
    EXPECT_NEAR(mean, model.exact.brk, 1e-9 * std::max(1.0, model.exact.brk)) << c.name;
    double total = 0.0;
    for (std::int64_t k = 0; k < 40; ++k) total += law.exactly(k);
    EXPECT_NEAR(total + law.at_least(40), 1.0, 1e-12) << c.name;
  }
}

struct Batch {
  RunModel model;
  std::vector<TrialRecord> velt;
};

Batch run(const Case& c, std::size_t trials) {
  Batch b{model_for(c.level, c.event, c.stari, c.starf), std::vector<TrialRecord>(trials)};
  Tally tally;
  run_batch(b.model, BatchPlan{21, 2, choose_engine(b.model)}, b.velt, tally);
  return b;
}

// Simulated shares sit within five standard errors of the exact ones, and
// the table stops once 99% of the trials are listed. Alpha 5.7e-7 a share;
// at 20,000 trials one off by 7.3 SE, 2.6 points near one half and 1.6 near
// a tenth, fails 99% of the time.
TEST(Spares, SimulatedSharesMatchTheExactLaw) {
  constexpr std::size_t kTrials = 20000;
  for (const Case& c : {kCases[0], kCases[1], kCases[4], kCases[5]}) {
    const Batch b = run(c, kTrials);
    const DestructionLaw law = destruction_law(b.model);
    const auto se = [](double p) { return std::sqrt(p * (1 - p) / kTrials); };
    for (std::int64_t k : {0, 1, 3}) {
      const SparesFigure f = spares_figure(law, b.velt, k);
      EXPECT_EQ(f.count, k);
      EXPECT_NEAR(f.exact, 1.0 - law.at_least(k + 1), 1e-15) << c.name;
      EXPECT_NEAR(f.simulated, f.exact, 5 * se(f.exact) + 1e-12) << c.name << ", " << k;
      EXPECT_LE(f.interval95[0], f.simulated) << c.name;
      EXPECT_GE(f.interval95[1], f.simulated) << c.name;
    }
    const std::vector<DestructionCountRow> rows = destruction_counts(law, b.velt);
    ASSERT_GE(rows.size(), 2u) << c.name;
    EXPECT_FALSE(rows.back().count) << c.name << ": the rest comes last";
    double exact = 0.0, simulated = 0.0;
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
      EXPECT_EQ(rows[k].count, static_cast<std::int64_t>(k)) << c.name;
      EXPECT_NEAR(rows[k].simulated, rows[k].exact, 5 * se(rows[k].exact) + 1e-12) << c.name;
      if (k + 2 < rows.size()) {
        EXPECT_LT(exact + rows[k].exact, 0.99) << c.name << ", " << k;
      }
      exact += rows[k].exact;
      simulated += rows[k].simulated;
    }
    EXPECT_GE(exact, 0.99) << c.name;
    EXPECT_NEAR(exact + rows.back().exact, 1.0, 1e-12) << c.name;
    EXPECT_NEAR(simulated + rows.back().simulated, 1.0, 1e-12) << c.name;
  }
}

// A deep run expects about a hundred destructions: the table stops at its
// row limit and the rest holds the remainder.
TEST(Spares, ALongTailStopsAtTheRowLimit) {
  const Batch b = run(kCases[3], 200);
  const DestructionLaw law = destruction_law(b.model);
  const std::vector<DestructionCountRow> rows = destruction_counts(law, b.velt);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMaxDestructionRows) + 1);
  EXPECT_NEAR(rows.back().exact, law.at_least(kMaxDestructionRows), 1e-15);
  EXPECT_GT(rows.back().exact, 0.01);
}

TEST(Spares, PrintsALineAndATable) {
  const SparesFigure f{3, 0.95123, 0.951, 0.00068, {0.9497, 0.9523}};
  EXPECT_EQ(format_spares_line(f),
            "\n예비 장비 3개로 충분할 확률(파괴 3번 이하로 목표 도달):\n"
            "  정확 95.12%, 모의 95.10% (95% 구간 94.97–95.23%, 표준오차 0.07%p)\n");
  const std::vector<DestructionCountRow> rows = {
      {0, 0.6305, 0.6302}, {1, 0.233, 0.2341}, {std::nullopt, 0.1365, 0.1357}};
  EXPECT_EQ(format_destruction_counts(rows),
            "\n시행 하나의 파괴 횟수별 시행의 비율:\n"
            "  파괴 횟수    정확    모의\n"
            "        0번  63.05%  63.02%\n"
            "        1번  23.30%  23.41%\n"
            "    그 이상  13.65%  13.57%\n");
}

}  // namespace
