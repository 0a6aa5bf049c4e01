// The JSON format: render_json in output/render.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "figures/budget.h"
#include "output/render.h"
#include "output/text_output.h"

// text as a JSON string, quotes included; control characters escaped.
std::string json_string(std::string_view text);

// A list of strings as a JSON array.
std::string json_strings(const std::vector<std::string>& texts);

// What the page shows of a result as texts, in one JSON object: "cards" (the
// figure_cards), "sentence" and "tables" (the figure_tables, each with its
// "id", "caption", "head", "rows" and "notes"). Requires result.totals.
std::string render_page_figures(const RunResult& result);

// The page's figures of any result in that object: "inputs" only when
// inputs is given.
std::string page_figures_json(const std::string* inputs, const std::vector<FigureCard>& cards,
                              const std::string& sentence, const std::vector<FigureTable>& tables);

// A budget asked of a run's kept trials, as one JSON object: the fields of
// the run's "budget" and their texts as the report writes them, "text" the
// share ("62.41%"), "interval" its 95% interval ("62.11–62.71%") and
// "amount_text" the budget ("300.00억").
std::string budget_probe_json(const BudgetFigure& figure);

// {"error": message}, for a question that has no figure to answer with.
std::string error_json(std::string_view message);

// Pieces of the run's JSON that the writers of other results share, so that
// a figure reads the same wherever it stands.
std::string json_number(double value);
// ,"key":value after the first field of an object begun with '{'.
void json_field(std::string& out, const char* key, const std::string& value);
// The positions in 억, keyed by percentile, as "percentiles" has them.
std::string json_percentiles(const std::array<double, kReportPercentiles.size()>& positions);
// The positions' 95% intervals in 억, as "percentile_intervals" has them.
std::string json_percentile_intervals(const PositionIntervals& intervals);
std::string json_budget(const BudgetFigure& figure);
std::string json_histogram(const Histogram& histogram);
std::string json_compare(const std::vector<CompareRow>& rows);
