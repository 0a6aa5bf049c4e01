/*
 * Renders RunResult values with render_json and reads them back with JsonReader, checking key
 * order, values and which optional blocks appear. sample_run gives a fixed base, and each test
 * adds the block it is about: exact figures, percentile intervals, budget, breakdown, spares,
 * ladder, comparison rows or histogram. Amounts are written divided by kEok, so positions of 1e8
 * to 7e8 read back as 1 to 7, while shares and counts keep their values. The tests also check that
 * exact and percentile_intervals are absent until set.
 */
#include "output/json_output.h"

#include <gtest/gtest.h>

#include "model/events.h"
#include "model/settings.h"
#include "support/json_reader.h"

namespace {

RunResult sample_run() {
  RunResult run;
  run.settings.level = 150;
  run.settings.stari = 12;
  run.settings.starf = 17;
  run.settings.nojak = 2.5;
  run.trials = 1000;
  // The largest 64-bit unsigned value, which a double can't hold exactly, so a seed written
  // through a double would differ.
  run.seed = 18446744073709551615ULL;
  // Seventeen significant digits, to show that the mean is written unrounded.
  run.report.mean = 10.123456789012345e8;
  run.report.destructions = 0.586;
  run.report.positions = {1e8, 2e8, 3e8, 4e8, 5e8, 6e8, 7e8};
  // Indexed by star from the start star: with start 12, index 1 is written under "13".
  run.report.attempts = {18.68, 11.49, 4.14};
  return run;
}

TEST(JsonReport, HasEveryKeyWithItsValue) {
  const auto parsed = JsonReader::parse(render_json(sample_run()));
  ASSERT_TRUE(parsed);
  // Keys come in this order even for settings this sample leaves unset, such as event and mvp.
  const std::vector<std::string> keys = {"level", "start",        "target",      "nojak",   "event",
                                         "stc",   "mvp",          "pcbang",      "trials",  "seed",
                                         "mean",  "destructions", "percentiles", "attempts"};
  EXPECT_EQ(parsed->keys_in_order, keys);
  EXPECT_EQ(parsed->find("level")->number, 150);
  EXPECT_EQ(parsed->find("nojak")->number, 2.5);
  // mvp, not set in sample_run, still reads 3.
  EXPECT_EQ(parsed->find("mvp")->number, 3);
  // Unrounded: the figure reads back as the same double.
  EXPECT_EQ(parsed->find("mean")->number, 10.123456789012345e8 / kEok);
  const JsonValue* percentiles = parsed->find("percentiles");
  ASSERT_TRUE(percentiles);
  EXPECT_EQ(percentiles->keys_in_order,
            (std::vector<std::string>{"1", "10", "25", "50", "75", "90", "99"}));
  EXPECT_EQ(percentiles->find("99")->number, 7);
  EXPECT_EQ(parsed->find("attempts")->find("13")->number, 11.49);
  // No exact block unless run.exact is set.
  EXPECT_EQ(parsed->find("exact"), nullptr);
}

TEST(JsonReport, NumbersAreTheShortestTextOfTheirDouble) {
  struct Case {
    double destructions;
    const char* text;
  };
  // Each must be the shortest text that reads back as the same double: 0.1 + 0.2 needs seventeen
  // digits, 1e20 takes an exponent, 5e-324 is the smallest positive double, and zero is "0".
  const Case cases[] = {
      {0.58542, "0.58542"}, {0.1 + 0.2, "0.30000000000000004"},         {2.5, "2.5"},
      {0.0, "0"},           {176478.92565844394, "176478.92565844394"}, {1e20, "1e+20"},
      {5e-324, "5e-324"}};
  for (const auto& c : cases) {
    RunResult run = sample_run();
    run.report.destructions = c.destructions;
    const std::string text = render_json(run);
    // The trailing comma pins the value as a whole token, not as the prefix of a longer one.
    EXPECT_NE(text.find(std::string("\"destructions\":") + c.text + ","), std::string::npos)
        << c.text << " in " << text;
    const auto parsed = JsonReader::parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->find("destructions")->number, c.destructions) << c.text;
  }
}

TEST(JsonReport, TheSeedIsWrittenExactly) {
  const std::string text = render_json(sample_run());
  EXPECT_NE(text.find("\"seed\":18446744073709551615,"), std::string::npos) << text;
  // The whole document is one line, and its only newline is the last character.
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST(JsonReport, ExactBlockWhenAsked) {
  RunResult run = sample_run();
  // The fields in order are mean, destructions, per-star attempts from star 12, and standard
  // error; the mean and standard error are scaled, the others are not.
  run.exact = ExactBlock{10.67e8, 0.586, {18.676, 11.489, 4.136}, 0.0269e8};
  const auto parsed = JsonReader::parse(render_json(run));
  ASSERT_TRUE(parsed);
  const JsonValue* exact = parsed->find("exact");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->find("mean")->number, 10.67e8 / kEok);
  EXPECT_EQ(exact->find("destructions")->number, 0.586);
  EXPECT_EQ(exact->find("attempts")->find("14")->number, 4.136);
  EXPECT_EQ(exact->find("standard_error")->number, 0.0269e8 / kEok);
  // Intervals are absent until run.position_intervals is set.
  EXPECT_EQ(parsed->find("percentile_intervals"), nullptr);

  PositionIntervals intervals{};
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    // Position k gets [k, k + 0.5] after scaling, so the median, index 3, reads [3, 3.5].
    intervals[k] = std::array{k * 1e8, (k + 0.5) * 1e8};
  }
  run.position_intervals = intervals;
  const auto with_intervals = JsonReader::parse(render_json(run));
  ASSERT_TRUE(with_intervals);
  const JsonValue* all = with_intervals->find("percentile_intervals");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->keys_in_order,
            (std::vector<std::string>{"1", "10", "25", "50", "75", "90", "99"}));
  const JsonValue* median = all->find("50");
  ASSERT_TRUE(median && median->items.size() == 2u);
  EXPECT_EQ(median->items[0].number, 3.0);
  EXPECT_EQ(median->items[1].number, 3.5);

  // A position without an interval is null, the rest of the text as it was.
  const std::string full = render_json(run);
  run.position_intervals->front().reset();
  const std::string without = render_json(run);
  EXPECT_EQ(without, [&] {
    std::string expected = full;
    const std::string first = "\"1\":[0,0.5]";
    const std::size_t at = expected.find(first);
    EXPECT_NE(at, std::string::npos) << full;
    // If the entry isn't found the text is kept, so the failure shows through the EXPECT_NE above
    // and not as a mangled replace.
    return at == std::string::npos ? expected : expected.replace(at, first.size(), "\"1\":null");
  }());
  const auto parsed_without = JsonReader::parse(without);
  ASSERT_TRUE(parsed_without);
  const JsonValue* none = parsed_without->find("percentile_intervals")->find("1");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->kind, JsonValue::Kind::kNull);
}

TEST(JsonReport, DecisionFiguresWhenAsked) {
  RunResult run = sample_run();
  // The budget amount of 300 reads back as 300, unscaled.
  run.budget = BudgetFigure{300.0, 0.6241, 0.0015, {0.621, 0.627}};
  Breakdown breakdown;
  breakdown.rows = {{12, 18.6, 18.68, 0.1, 0.11, 0.25}, {13, 11.4, 11.49, 0.2, 0.19, 0.75}};
  breakdown.no_destruction_exact = 0.63;
  breakdown.no_destruction_simulated = 0.62;
  run.breakdown = breakdown;
  run.spares = SparesFigure{2, 0.93, 0.94, 0.002, {0.93, 0.95}};
  // A nullopt count is written as null.
  run.destruction_counts = {{0, 0.63, 0.62}, {std::nullopt, 0.37, 0.38}};
  // Here mean_exact 0.58e8 reads 0.58 and p90 1.5e8 reads 1.5, while star, destructions and
  // no_destruction_exact keep their values.
  run.ladder = {{13, 0.59e8, 0.58e8, 0.01, 0.23e8, 1.5e8, 0.9858}};
  // One row per event from 0 to kMaxEvent, so compare holds kEventCount rows; only event 1 is
  // marked unavailable.
  for (int event = 0; event <= kMaxEvent; ++event) {
    CompareRow row = unavailable_row(event);
    row.available = event != 1;
    row.figures = run.report;
    row.total_positions = run.report.positions;
    // Index 5 of the percentiles 1, 10, 25, 50, 75, 90, 99 is the 90th, so total "90" reads 6.5
    // while plain "90" keeps 6.
    row.total_positions[5] = 6.5e8;
    row.no_destruction = 0.5;
    run.compare.push_back(row);
  }
  const auto parsed = JsonReader::parse(render_json(run));
  ASSERT_TRUE(parsed);
  const JsonValue* budget = parsed->find("budget");
  ASSERT_TRUE(budget);
  EXPECT_EQ(budget->keys_in_order,
            (std::vector<std::string>{"amount", "share", "standard_error", "interval95"}));
  const JsonValue* interval = budget->find("interval95");
  ASSERT_TRUE(interval && interval->items.size() == 2u);
  EXPECT_EQ(interval->items[0].number, 0.621);
  EXPECT_EQ(interval->items[1].number, 0.627);
  EXPECT_EQ(budget->find("amount")->number, 300.0);
  EXPECT_EQ(budget->find("share")->number, 0.6241);
  const JsonValue* spares = parsed->find("spares");
  ASSERT_TRUE(spares);
  EXPECT_EQ(spares->keys_in_order, (std::vector<std::string>{"count", "exact", "simulated",
                                                             "standard_error", "interval95"}));
  EXPECT_EQ(spares->find("count")->number, 2);
  EXPECT_EQ(spares->find("exact")->number, 0.93);
  EXPECT_EQ(spares->find("interval95")->items[1].number, 0.95);
  const JsonValue* counts = parsed->find("destruction_counts");
  ASSERT_TRUE(counts && counts->items.size() == 2u);
  EXPECT_EQ(counts->items[0].keys_in_order,
            (std::vector<std::string>{"count", "exact", "simulated"}));
  EXPECT_EQ(counts->items[0].find("count")->number, 0);
  EXPECT_EQ(counts->items[0].find("simulated")->number, 0.62);
  EXPECT_EQ(counts->items[1].find("count")->kind, JsonValue::Kind::kNull) << "the rest";
  EXPECT_EQ(counts->items[1].find("exact")->number, 0.37);
  const JsonValue* ladder = parsed->find("ladder");
  ASSERT_TRUE(ladder && ladder->items.size() == 1u);
  EXPECT_EQ(ladder->items[0].keys_in_order,
            (std::vector<std::string>{"star", "mean", "mean_exact", "destructions", "median", "p90",
                                      "no_destruction_exact"}));
  EXPECT_EQ(ladder->items[0].find("star")->number, 13);
  EXPECT_EQ(ladder->items[0].find("mean_exact")->number, 0.58);
  EXPECT_EQ(ladder->items[0].find("p90")->number, 1.5);
  const JsonValue* none = parsed->find("no_destruction");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->find("exact")->number, 0.63);
  EXPECT_EQ(none->find("simulated")->number, 0.62);
  const JsonValue* rows = parsed->find("breakdown");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->items.size(), 2u);
  EXPECT_EQ(rows->items[0].keys_in_order,
            (std::vector<std::string>{"star", "attempts", "attempts_exact", "destructions",
                                      "destructions_exact", "cost_share"}));
  EXPECT_EQ(rows->items[1].find("star")->number, 13);
  EXPECT_EQ(rows->items[1].find("attempts_exact")->number, 11.49);
  const JsonValue* compare = parsed->find("compare");
  ASSERT_TRUE(compare);
  ASSERT_EQ(compare->items.size(), static_cast<std::size_t>(kEventCount));
  for (int event = 0; event <= kMaxEvent; ++event) {
    const JsonValue& row = compare->items[event];
    EXPECT_EQ(row.keys_in_order,
              (std::vector<std::string>{"event", "mean", "destructions", "percentiles",
                                        "total_percentiles", "no_destruction"}));
    EXPECT_EQ(row.find("event")->number, event);
    // An unavailable row keeps its event number but writes null for mean.
    if (event == 1) {
      EXPECT_EQ(row.find("mean")->kind, JsonValue::Kind::kNull);
      continue;
    }
    EXPECT_EQ(row.find("mean")->number, run.report.mean / kEok);
    EXPECT_EQ(row.find("percentiles")->find("90")->number, 6.0);
    EXPECT_EQ(row.find("total_percentiles")->find("90")->number, 6.5);
    EXPECT_EQ(row.find("no_destruction")->number, 0.5);
  }
}

TEST(JsonReport, HistogramWhenAsked) {
  RunResult run = sample_run();
  Histogram histogram;
  histogram.total = 8;
  // Counts of 2, 5 and 1 out of a total of 8 give shares 0.25, 0.625 and 0.125; the bounds are
  // scaled, so 3e8 to 9e8 becomes 3 to 9.
  histogram.bins = {{1e8, 2e8, 2}, {2e8, 3e8, 5}, {3e8, 9e8, 1}};
  run.histogram = histogram;
  const auto parsed = JsonReader::parse(render_json(run));
  ASSERT_TRUE(parsed);
  // histogram comes after every other key.
  EXPECT_EQ(parsed->keys_in_order.back(), "histogram");
  const JsonValue* bins = parsed->find("histogram");
  ASSERT_TRUE(bins);
  ASSERT_EQ(bins->items.size(), 3u);
  const double expected[][3] = {{1, 2, 0.25}, {2, 3, 0.625}, {3, 9, 0.125}};
  for (std::size_t k = 0; k < 3; ++k) {
    const JsonValue& bin = bins->items[k];
    EXPECT_EQ(bin.keys_in_order, (std::vector<std::string>{"from", "to", "share"})) << k;
    EXPECT_EQ(bin.find("from")->number, expected[k][0]) << k;
    EXPECT_EQ(bin.find("to")->number, expected[k][1]) << k;
    EXPECT_EQ(bin.find("share")->number, expected[k][2]) << k;
  }
}

}  // namespace
