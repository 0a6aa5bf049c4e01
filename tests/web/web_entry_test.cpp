#include "web/web_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/command_line.h"
#include "input/dialogue.h"
#include "support/json_reader.h"
#include "text/amount_text.h"
#include "text/number_conversion.h"
#include "text/text_format.h"

namespace {

const std::vector<std::string> kFive = {"--level", "150",     "--start", "12",      "--target",
                                        "22",      "--nojak", "2.5",     "--event", "0"};

std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> args = kFive;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The page's cards say what the run's JSON says, in the words of the amount
// formatter: the mean, the total cost's median and 90% position (the
// comparison's row of the asked event is the main batch), the destructions,
// the no-destruction share and the budget's and the spares' chances.
TEST(WebEntry, TheCardsSayWhatTheJsonSays) {
  const WebRun run = run_web(
      with({"--seed", "7", "--trials", "20000", "--budget", "1조", "--spares", "2", "--compare"}));
  ASSERT_EQ(run.status, 0) << run.error;
  const auto json = JsonReader::parse(run.json);
  const auto figures = JsonReader::parse(run.figures);
  ASSERT_TRUE(json && figures) << run.figures;
  const JsonValue* asked = nullptr;
  for (const JsonValue& row : json->find("compare")->items) {
    if (row.find("event")->number == 0) asked = &row;
  }
  ASSERT_NE(asked, nullptr);
  const auto total = [&](const char* pct) {
    return amount_text(asked->find("total_percentiles")->find(pct)->number);
  };
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"mean", amount_text(json->find("mean")->number)},
      {"median", total("50")},
      {"p90", total("90")},
      {"destructions", formatted("%.2f", json->find("destructions")->number)},
      {"no-destruction", percent(asked->find("no_destruction")->number)},
      {"budget", percent(json->find("budget")->find("share")->number)},
      {"spares", percent(json->find("spares")->find("simulated")->number)},
  };
  const std::vector<JsonValue>& cards = figures->find("cards")->items;
  ASSERT_EQ(cards.size(), expected.size());
  for (std::size_t k = 0; k < cards.size(); ++k) {
    EXPECT_EQ(cards[k].find("figure")->text, expected[k].first);
    EXPECT_EQ(cards[k].find("value")->text, expected[k].second) << expected[k].first;
  }
  EXPECT_EQ(cards[5].find("label")->text, "예산 1조 이내");
  EXPECT_NE(figures->find("sentence")->text.find(total("50")), std::string::npos);
  // Every table the text shows after the report, with as many cells a row as its head.
  std::vector<std::string> ids;
  for (const JsonValue& table : figures->find("tables")->items) {
    ids.push_back(table.find("id")->text);
    for (const JsonValue& row : table.find("rows")->items) {
      EXPECT_EQ(row.items.size(), table.find("head")->items.size()) << ids.back();
    }
  }
  EXPECT_EQ(ids, std::vector<std::string>{"compare"});
}

// The page shows a refused value's reason beside its field in plain words;
// other faults keep the program's words, which name the options at fault.
TEST(WebEntry, RefusedValuesInPlainWords) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--level", "500"}, level_rejection()},
      {{"--event", "4"}, event_rejection()},
      {{"--stc", "100"}, "0부터 99까지의 정수로 입력하세요."},
      {{"--seed", "-1"}, "0부터 18446744073709551615까지의 정수로 입력하세요."},
      {{"--lvl", "150"}, "알 수 없는 옵션입니다: '--lvl'. 혹시 '--level'?"},
      {{"--trials", "10000001"}, ""},  // the page's bound, checked after parsing
  };
  for (const auto& c : cases) {
    const std::string message = check_web_arguments(c.args, false);
    if (c.message.empty()) {
      EXPECT_EQ(message.rfind("--trials 값이 너무 큽니다", 0), 0u) << message;
    } else {
      EXPECT_EQ(message, c.message) << c.args[0];
    }
  }
  EXPECT_EQ(check_web_arguments(with({}), true), "");
}

// Without a seed the page's run takes one from the clock and its console
// command names it, so the command repeats the run.
TEST(WebEntry, TheCommandRepeatsTheRun) {
  const WebRun first = run_web(with({"--trials", "2000", "--nojak", "1조 2000억"}));
  ASSERT_EQ(first.status, 0) << first.error;
  const std::size_t at = first.command.rfind(" --seed ");
  ASSERT_NE(at, std::string::npos) << first.command;
  EXPECT_NE(first.command.find("--nojak '1조 2000억'"), std::string::npos) << first.command;
  const WebRun again = run_web(
      with({"--trials", "2000", "--nojak", "1조 2000억", "--seed", first.command.substr(at + 8)}));
  EXPECT_EQ(again.json, first.json);
}

}  // namespace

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
  EXPECT_NE(own.find("예산 300.00억: 83.16%"), std::string::npos) << own;
  EXPECT_NE(moved.find("예산 1조 2,000억: " + probe.find("text")->text), std::string::npos)
      << moved;
  EXPECT_EQ(chart_for_width(run, 390, "abc"), "");
  EXPECT_NE(chart_for_width(run, 1200, ""), run.svg) << "the page's colours and dark variant";
}

}  // namespace
