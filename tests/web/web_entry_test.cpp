#include "web/web_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "console/plan_console.h"
#include "input/command_line.h"
#include "input/dialogue.h"
#include "input/plan_file.h"
#include "model/events.h"
#include "output/render.h"
#include "platform/platform.h"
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
      {{"--event", std::to_string(kEventCount)}, event_rejection()},
      {{"--stc", "100"}, "0부터 99까지의 정수로 입력하세요."},
      {{"--seed", "-1"}, "0부터 18446744073709551615까지의 정수로 입력하세요."},
      {{"--seed", "18446744073709551616"}, "0부터 18446744073709551615까지의 정수로 입력하세요."},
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

// The console's --json output for arguments that give all five values and
// a seed, through the same library calls as its main.
std::string console_json(const std::vector<std::string>& arguments) {
  std::vector<std::string> strings = {"enhsim"};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  CommandLine options;
  std::string error;
  EXPECT_TRUE(parse_command_line(static_cast<int>(strings.size()), argv.data(), options, error))
      << error;
  EXPECT_TRUE(options.seed && options.given.complete());
  RunSettings settings = fixed_settings(options);
  std::istringstream no_input;
  std::ostringstream unused;
  EXPECT_TRUE(run_dialogue(no_input, unused, unused, options.given, settings));
  const RunOutcome outcome = run_simulation(make_request(options, settings, 0));
  EXPECT_EQ(outcome.failure, RunFailure::kNone) << outcome.message;
  return render_json(outcome.result);
}

// A seed given is the run's, as the console takes it, and the command the
// page shows repeats the arguments as given. Without one the run takes the
// clock's and the command names it, once, so that it repeats the run.
TEST(WebEntry, TheCommandRepeatsTheRunWithItsSeed) {
  const std::vector<std::string> args = with({"--trials", "2000", "--nojak", "1조 2000억"});
  const std::string typed =
      "enhsim --level 150 --start 12 --target 22 --nojak 2.5 --event 0 --trials 2000 "
      "--nojak '1조 2000억'";
  for (const char* seed : {"7", "0", "18446744073709551615"}) {
    std::vector<std::string> seeded = args;
    seeded.insert(seeded.end(), {"--seed", seed});
    const WebRun run = run_web(seeded);
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.result.seed, std::stoull(seed));
    EXPECT_EQ(run.command, typed + " --seed " + seed);
    EXPECT_EQ(run.json, console_json(seeded)) << seed;
  }
  const std::uint64_t before = time_seed();
  const WebRun first = run_web(args);
  const std::uint64_t after = time_seed();
  ASSERT_EQ(first.status, 0) << first.error;
  EXPECT_GE(first.result.seed, before);
  EXPECT_LE(first.result.seed, after);
  const std::string seed = std::to_string(first.result.seed);
  EXPECT_EQ(first.command, typed + " --seed " + seed);
  std::vector<std::string> repeated = args;
  repeated.insert(repeated.end(), {"--seed", seed});
  const WebRun again = run_web(repeated);
  EXPECT_EQ(again.json, first.json);
  EXPECT_EQ(again.text, first.text);
  EXPECT_EQ(again.svg, first.svg);
  EXPECT_EQ(again.command, first.command);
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

namespace {

// The console's output for a set's file given on standard input.
struct ConsoleRun {
  int status = 0;
  std::string out;
  std::string err;
};
ConsoleRun console_plan(const std::string& file, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"enhsim", "--plan", "-"});
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  CommandLine options;
  std::string error;
  ConsoleRun run;
  if (!parse_command_line(static_cast<int>(arguments.size()), argv.data(), options, error)) {
    run.status = 2;
    run.err = error;
    return run;
  }
  std::istringstream in(file);
  std::ostringstream out;
  std::ostringstream err;
  run.status = run_plan_console(options, in, out, err, nullptr, 0);
  run.out = out.str();
  run.err = err.str();
  return run;
}

const char* const kThreePieces =
    "200 17 22 1조2000억 0 \"무기\"\n"
    "160 15 21 30 1\n"
    "150 12 18 2.5 0 \"보조\"\n";

// The page's set is the console's: its JSON and text byte for byte for the
// same file, options and seed, whatever figures are asked; its command
// repeats it; its cards and tables come with it.
TEST(WebPlan, TheSetsJsonAndTextAreTheConsoles) {
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> arguments;
  } cases[] = {
      {"three pieces, every figure",
       kThreePieces,
       {"--seed", "7", "--trials", "4000", "--budget", "5000", "--histogram", "--compare"}},
      {"one item, discounts for all",
       "140 10 17 5 2\n",
       {"--seed", "3", "--mvp", "10", "--stc", "2"}},
      {"a deep item and a shallow one",
       "200 0 25 10\n100 10 12 0 3\n",
       {"--seed", "11", "--trials", "2000"}},
  };
  for (const auto& c : cases) {
    const WebRun run = run_web_plan(c.file, c.arguments);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.error;
    ASSERT_TRUE(run.plan);
    const ConsoleRun json = console_plan(c.file, with(c.arguments, {"--json"}));
    const ConsoleRun text = console_plan(c.file, c.arguments);
    ASSERT_EQ(json.status, 0) << c.name << ": " << json.err;
    EXPECT_EQ(run.json, json.out) << c.name;
    EXPECT_EQ(run.text, text.out) << c.name;

    const std::size_t at = run.command.rfind(" --seed ");
    ASSERT_NE(at, std::string::npos) << run.command;
    EXPECT_NE(run.command.find(" --plan 세트.txt"), std::string::npos) << run.command;
    const JsonValue figures = parsed(run.figures);
    const JsonValue total = *parsed(run.json).find("plan")->find("total");
    const std::vector<JsonValue>& cards = figures.find("cards")->items;
    ASSERT_GE(cards.size(), 5u) << c.name;
    EXPECT_EQ(cards[0].find("value")->text, amount_text(total.find("mean")->number)) << c.name;
    EXPECT_EQ(cards[1].find("value")->text,
              amount_text(total.find("percentiles")->find("50")->number))
        << c.name;
    EXPECT_EQ(figures.find("tables")->items.at(0).find("rows")->items.size(),
              parsed(run.json).find("plan")->find("items")->items.size())
        << c.name;
  }
  // Without a seed one from the clock, named in the command, repeats the run.
  const WebRun first = run_web_plan(kThreePieces, {"--trials", "1000"});
  ASSERT_EQ(first.status, 0) << first.error;
  const std::string seed = first.command.substr(first.command.rfind(' ') + 1);
  EXPECT_EQ(console_plan(kThreePieces, {"--trials", "1000", "--seed", seed, "--json"}).out,
            first.json);
}

// The set's kept trials answer any budget as the console's --budget does
// for the same set and seed, and its chart moves its line there.
TEST(WebPlan, TheBudgetProbeIsTheConsoles) {
  const std::vector<std::string> arguments = {"--seed", "5", "--trials", "3000"};
  const WebRun run = run_web_plan(kThreePieces, arguments);
  ASSERT_EQ(run.status, 0) << run.error;
  const double median =
      parsed(run.json).find("plan")->find("total")->find("percentiles")->find("50")->number;
  for (const std::string& budget : {std::string("0"), shortest_text(median), std::string("1조"),
                                    shortest_text(run.plan->budget_totals.back())}) {
    const JsonValue probe = parsed(probe_budget(run, budget));
    ASSERT_FALSE(probe.find("error")) << budget;
    const JsonValue console =
        parsed(console_plan(kThreePieces, with(arguments, {"--budget", budget, "--json"})).out);
    const JsonValue& want = *console.find("plan")->find("total")->find("budget");
    for (const char* key : {"amount", "share", "standard_error"}) {
      EXPECT_EQ(probe.find(key)->number, want.find(key)->number) << budget << ": " << key;
    }
    EXPECT_NE(
        chart_for_width(run, 390, budget)
            .find("예산 " + probe.find("amount_text")->text + ": " + probe.find("text")->text),
        std::string::npos)
        << budget;
  }
  EXPECT_EQ(chart_for_width(run, 0, ""), run.svg);
}

// An item's fields refused as the single form refuses them, in the same
// plain words, and what the set's file cannot hold refused beside its own
// field; a bad file gets the console's message and no run.
TEST(WebPlan, BadItemsAreRefusedBesideTheirFields) {
  const WebPlanItem good{"150", "12", "17", "2.5", "0", "무기"};
  const struct {
    WebPlanItem item;
    std::vector<std::string> arguments;
    std::size_t field;
    std::string message;
  } cases[] = {
      {{"500", "12", "17", "2.5", "0", ""}, {}, 0, level_rejection()},
      {{"150", "", "17", "2.5", "0", ""}, {}, 1, check_web_arguments({"--start", ""}, false)},
      {{"150", "12", "26", "2.5", "0", ""}, {}, 2, target_rejection()},
      {{"150", "12", "17", "abc", "0", ""}, {}, 3, nojak_rejection()},
      {{"150", "12", "17", "1조 2000억", "0", ""}, {}, 3, plan_value_error(" ")},
      {{"150", "12", "17", "1,000", "0", ""}, {}, 3, plan_value_error(",")},
      {{"150", "12", "17", "2.5", "4", ""}, {}, 4, event_rejection()},
      {{"150", "12", "17", "2.5", "0", "\"큰\" 검"}, {}, 5, plan_name_error("\"")},
      {{"150", "12", "17", "2.5", "0", "아주아주아주아주긴이름입니다"},
       {},
       5,
       plan_name_error("아주아주아주아주긴이름입니다")},
      {{"150", "12", "17", "2.5", "1", ""}, {"--mvp", "100"}, 6, check_discounts(1, 100, 0)},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> messages = check_web_plan_item(c.item, c.arguments);
    ASSERT_EQ(messages.size(), 7u);
    for (std::size_t k = 0; k < messages.size(); ++k) {
      EXPECT_EQ(messages[k], k == c.field ? c.message : "") << c.item.name << " field " << k;
    }
    EXPECT_FALSE(c.message.empty()) << c.field;
  }
  for (const std::string& message : check_web_plan_item(good, {})) EXPECT_EQ(message, "");

  const std::string bad = "150 12 17 2.5\n150 12 26 2.5\n";
  const WebRun run = run_web_plan(bad, {"--seed", "1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ("enhsim: " + run.error + "\n", console_plan(bad, {"--seed", "1"}).err);
  EXPECT_EQ(run.error.rfind("2번째 줄, 목표 별: ", 0), 0u) << run.error;
  EXPECT_EQ(run_web_plan(kThreePieces, {"--level", "150"}).status, 2);
  EXPECT_EQ(run_web_plan(kThreePieces, {"--trials", "10000001"}).status, 2);
}

}  // namespace
