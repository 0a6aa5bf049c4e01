// The set's result as text, as JSON and as a chart: each item's figures,
// then those of the set's total cost.
#pragma once

#include <string>

#include "output/svg_chart.h"
#include "run/plan_run.h"

// The items' table, the total's block and each figure asked for, every line
// within kTextColumns but the histogram's, which is laid out for columns.
std::string render_plan_text(const PlanResult& result, int columns);

// One JSON line: {"plan": {...}}, the items, the total and the figures asked for.
std::string render_plan_json(const PlanResult& result);

// The chart of the total cost, each item's mean listed in its legend.
// Requires result.chart.
ChartInput plan_chart_input(const PlanResult& result);
std::string render_plan_svg(const PlanResult& result);
