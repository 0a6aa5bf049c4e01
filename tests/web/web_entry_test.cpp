#include "web/web_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/dialogue.h"
#include "support/json_reader.h"
#include "text/amount_text.h"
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
