#include "web/web_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "input/command_line.h"
#include "support/json_reader.h"
#include "text/number_conversion.h"

namespace {

JsonValue parsed(const std::string& json) {
  const std::optional<JsonValue> value = JsonReader::parse(json);
  EXPECT_TRUE(value) << json;
  return value.value_or(JsonValue{});
}

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The probe of a page run gives, for every budget, the figure and the texts
// that the console's --budget prints for the same arguments and seed: the
// same doubles, not nearly them. Budgets at 0, at a kept total (the
// boundary counts the trial), at the costliest and past it, written with
// the units people type.
TEST(BudgetProbe, AnswersAsTheConsolesBudgetDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"replacements count",
       {"--level", "150", "--start", "12", "--target", "22", "--nojak", "2.5", "--event", "0",
        "--seed", "7", "--trials", "20000"}},
      {"no replacement value, with a comparison",
       {"--level", "200", "--start", "15", "--target", "21", "--nojak", "0", "--event", "1",
        "--seed", "3", "--trials", "5000", "--compare"}},
      {"an own budget and a ladder",
       {"--level", "160", "--start", "10", "--target", "18", "--nojak", "10", "--event", "2",
        "--seed", "11", "--trials", "3000", "--budget", "40", "--ladder"}},
  };
  for (const Case& c : cases) {
    const WebRun run = run_web(c.arguments);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.error;
    const std::vector<double>& totals = run.result.budget_totals;
    ASSERT_EQ(totals.size(), run.result.trials) << c.name;
    const JsonValue run_json = parsed(run.json);
    const double median = run_json.find("percentiles")->find("50")->number;
    const std::vector<std::string> budgets = {
        "0",
        shortest_text(totals[totals.size() / 3]),
        shortest_text(totals.back()),
        shortest_text(median),
        "2.5억",
        "1조 2000억",
        "1,000",
        "1해",
    };
    for (const std::string& budget : budgets) {
      const JsonValue probe = parsed(probe_budget(run, budget));
      ASSERT_FALSE(probe.find("error")) << c.name << ", " << budget;
      const WebRun console = run_web(with(c.arguments, {"--budget", budget}));
      ASSERT_EQ(console.status, 0) << c.name << ", " << budget;
      const JsonValue console_json = parsed(console.json);
      ASSERT_TRUE(console_json.find("budget")) << c.name << ", " << budget;
      const JsonValue& want = *console_json.find("budget");
      for (const char* key : {"amount", "share", "standard_error"}) {
        EXPECT_EQ(probe.find(key)->number, want.find(key)->number)
            << c.name << ", " << budget << ": " << key;
      }
      for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(probe.find("interval95")->items.at(k).number,
                  want.find("interval95")->items.at(k).number)
            << c.name << ", " << budget;
      }
      const std::string line = "\n예산 " + probe.find("amount_text")->text +
                               " 이내로 목표에 도달할 확률: " + probe.find("text")->text +
                               "\n  95% 구간 " + probe.find("interval")->text + ", ";
      EXPECT_NE(console.text.find(line), std::string::npos) << c.name << ", " << budget << "\n"
                                                            << line << "\n"
                                                            << console.text;
    }
    EXPECT_EQ(parsed(probe_budget(run, shortest_text(totals.back()))).find("share")->number, 1.0);
    EXPECT_EQ(
        parsed(probe_budget(run, "0")).find("share")->number,
        static_cast<double>(std::upper_bound(totals.begin(), totals.end(), 0.0) - totals.begin()) /
            static_cast<double>(totals.size()));
  }
}

// What cannot be asked gets a Korean reason and no figure: an amount that
// is not one gets --budget's own message, a page without a run says so.
TEST(BudgetProbe, RefusesWhatIsNotAnAmountOrHasNoRun) {
  const WebRun run = run_web({"--level", "150", "--start", "12", "--target", "17", "--nojak", "1",
                              "--event", "0", "--seed", "1", "--trials", "2000"});
  ASSERT_EQ(run.status, 0) << run.error;
  for (const char* amount : {"", "abc", "-1", "1해1", "2억5조", "nan", "1e400", "3 억 억"}) {
    const JsonValue probe = parsed(probe_budget(run, amount));
    ASSERT_TRUE(probe.find("error")) << amount;
    EXPECT_EQ(probe.find("error")->text, budget_rejection()) << amount;
    EXPECT_FALSE(probe.find("share")) << amount;
  }
  const WebRun failed = run_web({"--level", "999"});
  ASSERT_NE(failed.status, 0);
  for (const WebRun* none : {&failed, static_cast<const WebRun*>(nullptr)}) {
    const WebRun empty;
    const JsonValue probe = parsed(probe_budget(none ? *none : empty, "300"));
    ASSERT_TRUE(probe.find("error"));
    EXPECT_EQ(probe.find("error")->text, "먼저 시뮬레이션을 실행하세요.");
    EXPECT_EQ(chart_for_width(none ? *none : empty, 390, ""), "");
  }
}

// A probe reads the kept totals only: for 100,000 trials it answers in far
// less than the page's 100 ms, however often it is asked.
TEST(BudgetProbe, AnswersQuicklyForTheDefaultTrials) {
  const WebRun run = run_web({"--level", "150", "--start", "12", "--target", "22", "--nojak", "2.5",
                              "--event", "0", "--seed", "5"});
  ASSERT_EQ(run.status, 0) << run.error;
  ASSERT_EQ(run.result.budget_totals.size(), 100000u);
  const auto start = std::chrono::steady_clock::now();
  constexpr int kProbes = 200;
  for (int k = 0; k < kProbes; ++k) probe_budget(run, std::to_string(50 + k) + "억");
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms / kProbes, 10.0);
}

// The chart the page asks for by width: without a width it is the console's
// own picture; a budget moves its line to the probe's share; an amount that
// does not parse draws nothing.
TEST(PageChart, DrawsTheRunAtAWidthWithAnyBudget) {
  const WebRun run =
      run_web({"--level", "150", "--start", "12", "--target", "22", "--nojak", "2.5", "--event",
               "0", "--seed", "7", "--trials", "20000", "--budget", "300"});
  ASSERT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(chart_for_width(run, 0, ""), run.svg);
  const std::string own = chart_for_width(run, 390, "");
  const std::string moved = chart_for_width(run, 390, "1조 2000억");
  const JsonValue probe = parsed(probe_budget(run, "1조 2000억"));
  EXPECT_NE(own.find("예산 300.00억: 82.89%"), std::string::npos) << own;
  EXPECT_NE(moved.find("예산 1조 2,000억: " + probe.find("text")->text), std::string::npos)
      << moved;
  EXPECT_EQ(chart_for_width(run, 390, "abc"), "");
  EXPECT_NE(chart_for_width(run, 1200, ""), run.svg) << "the page's colours and dark variant";
}

}  // namespace
