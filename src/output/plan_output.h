// The set's result as text, as JSON and as a chart: each item's figures,
// then those of the set's total cost.
#pragma once

#include <string>

#include "output/svg_chart.h"
#include "output/text_output.h"
#include "run/plan_run.h"

// The items' table, the total's block and each figure asked for, every line
// within kTextColumns but the histogram's, which is laid out for columns.
std::string render_plan_text(const PlanResult& result, int columns);

// One JSON line: {"plan": {...}}, the items, the total and the figures asked for.
std::string render_plan_json(const PlanResult& result);

// The items with their figures, as the text's table and the page's.
FigureTable plan_items_table(const PlanResult& result);

// The answer first, as a single run's page has it: the total's mean, median
// and 90% position, its destructions and no-destruction share, and the
// budget's chance when asked.
std::vector<FigureCard> plan_figure_cards(const PlanResult& result);

// The page's tables: the items, the total's positions with their intervals
// and, when asked, the histogram and the comparison.
std::vector<FigureTable> plan_figure_tables(const PlanResult& result);

// The cards, the sentence and the tables in the object render_page_figures
// writes for a single run.
std::string render_plan_page_figures(const PlanResult& result);

// The chart of the total cost, each item's mean listed in its legend.
// Requires result.chart.
ChartInput plan_chart_input(const PlanResult& result);
std::string render_plan_svg(const PlanResult& result);
