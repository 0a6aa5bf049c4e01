/*
 * Runs run_item_plan on a three-item set chosen for wide cells, then renders the result three
 * ways. render_plan_text must keep each line within kTextColumns and name each item and total
 * figure. render_plan_json must put everything under one "plan" key, with amounts divided by kEok.
 * plan_chart_input, with render_plan_svg, gives one legend note per item for three items, but with
 * ten items folds those beyond the eighth into one note.
 */
#include "output/plan_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/settings.h"
#include "support/json_reader.h"
#include "support/plan_items.h"
#include "text/amount_text.h"
#include "text/text_format.h"

namespace {

// A set whose names, amounts and events make the widest cells the tables get.
PlanResult wide_set() {
  PlanRequest request;
  request.items = {plan_item(416, 12, 22, 1e12, 3, "가나다라마바사아자차"),
                   plan_item(200, 0, 21, 10.0, 1, "무기"), plan_item(150, 22, 23, 0.0, 0, "")};
  // The second item's mvp is set to 0, so the JSON can show a zero setting carried through.
  request.items[1].settings.mvp = 0;
  request.trials = 2000;
  request.seed = 9;
  request.threads = 2;
  request.budget = 123456.789;
  request.histogram = true;
  request.compare = true;
  request.chart = true;
  PlanOutcome outcome = run_item_plan(request);
  // Fails the calling test when the run reports a failure, but returns the result either way.
  EXPECT_EQ(outcome.failure, RunFailure::kNone) << outcome.message;
  return outcome.result;
}

TEST(PlanOutput, TextKeepsWithinTheColumnsAndNamesEveryItemAndFigure) {
  const PlanResult result = wide_set();
  const std::string text = render_plan_text(result, kTextColumns);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Each line is measured with display_width rather than its byte count.
    EXPECT_LE(display_width(line), kTextColumns) << line;
  }
  // The unnamed third item appears under its position label.
  for (const std::string label : {"가나다라마바사아자차", "무기", "3번"}) {
    // In the items' table and in the histogram's list of means.
    const std::size_t first = text.find("  " + label + " ");
    ASSERT_NE(first, std::string::npos) << label;
    EXPECT_NE(text.find("  " + label + " ", first + 1), std::string::npos) << label;
  }
  EXPECT_NE(text.find("평균값: " + amount_text(result.total.mean / kEok) + " (정확 " +
                      amount_text(result.total.mean_exact / kEok) + ", 표준오차 " +
                      amount_text(result.total.standard_error / kEok) + ")"),
            std::string::npos);
  EXPECT_NE(text.find("어느 항목도 파괴되지 않을 확률: 정확 " +
                      percent(result.total.no_destruction_exact)),
            std::string::npos);
  EXPECT_NE(text.find("  중앙값    "), std::string::npos);
  // The budget text keeps its thousands separators and three decimals.
  EXPECT_NE(text.find("예산 123,456.789억 이내로 세트 전체가 목표에 도달할 확률: " +
                      percent(result.total.budget->share)),
            std::string::npos);
  EXPECT_NE(text.find("비용 분포("), std::string::npos);
  EXPECT_NE(text.find("이벤트별 비교("), std::string::npos);
}

TEST(PlanOutput, JsonHoldsEveryItemAndTheTotalUnderPlan) {
  const PlanResult result = wide_set();
  const std::string json = render_plan_json(result);
  ASSERT_EQ(json.back(), '\n');
  const auto root = JsonReader::parse(json);
  ASSERT_TRUE(root);
  // The root holds the single key "plan".
  ASSERT_EQ(root->keys_in_order, std::vector<std::string>{"plan"});
  const JsonValue& plan = *root->find("plan");
  EXPECT_EQ(plan.find("trials")->number, 2000);
  EXPECT_EQ(plan.find("seed")->number, 9);
  const JsonValue& items = *plan.find("items");
  ASSERT_EQ(items.items.size(), 3u);
  EXPECT_EQ(items.items[0].find("name")->text, "가나다라마바사아자차");
  // The unnamed item keeps its empty name in JSON, while the text shows a position label.
  EXPECT_EQ(items.items[2].find("name")->text, "");
  EXPECT_EQ(items.items[1].find("mvp")->number, 0);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(items.items[k].find("mean")->number, result.items[k].mean / kEok);
    EXPECT_EQ(items.items[k].find("share")->number, result.items[k].share);
  }
  const JsonValue& total = *plan.find("total");
  EXPECT_EQ(total.find("mean_exact")->number, result.total.mean_exact / kEok);
  EXPECT_EQ(total.find("standard_error")->number, result.total.standard_error / kEok);
  // Index 3 of the percentile list is the median, "50".
  EXPECT_EQ(total.find("percentiles")->find("50")->number, result.total.positions[3] / kEok);
  EXPECT_EQ(total.find("no_destruction")->find("exact")->number, result.total.no_destruction_exact);
  EXPECT_EQ(total.find("budget")->find("share")->number, result.total.budget->share);
  EXPECT_EQ(total.find("percentile_intervals")->find("99")->items.size(), 2u);
  EXPECT_EQ(plan.find("compare")->items.size(), result.compare.size());
  EXPECT_EQ(plan.find("histogram")->items.size(), result.histogram->bins.size());
}

TEST(PlanOutput, ChartListsEachItemsMeanAndCountsThoseBeyondTheLegend) {
  const PlanResult three = wide_set();
  const ChartInput input = plan_chart_input(three);
  ASSERT_EQ(input.legend_notes.size(), 3u);
  EXPECT_EQ(input.legend_notes[1], "무기 평균 " + amount_text(three.items[1].mean / kEok));
  const std::string svg = render_plan_svg(three);
  EXPECT_NE(svg.find(xml_escape(input.legend_notes[2])), std::string::npos);
  EXPECT_NE(svg.find("세트의 시행 하나의 총비용"), std::string::npos);

  PlanRequest many;
  // Ten identical unnamed items, more than the legend gives one note each.
  for (int k = 0; k < 10; ++k) many.items.push_back(plan_item(150, 10, 12, 0.0, 0, ""));
  many.trials = 500;
  many.chart = true;
  const ChartInput ten = plan_chart_input(run_item_plan(many).result);
  // Eight items get their own notes and the ninth note counts the remaining two, so eight plus two
  // make ten.
  ASSERT_EQ(ten.legend_notes.size(), 9u);
  EXPECT_EQ(ten.legend_notes.back(), "그 밖의 항목 2개");
}

}  // namespace
