// The JSON format: render_json in output/render.h.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "figures/budget.h"
#include "figures/report.h"
#include "output/render.h"
#include "output/text_output.h"

// The pieces every figure's fields are written with: a number as the
// shortest text that reads back the same (finite), an amount from currency
// units in 억, an interval as a pair, a field appended to an object begun
// with '{', the report's percentiles and attempts as objects.
std::string json_number(double value);
std::string json_amount(double units);
std::string json_interval(const std::array<double, 2>& interval);
void json_field(std::string& object, const char* key, const std::string& value);
std::string json_percentiles(const std::array<double, kReportPercentiles.size()>& positions);
std::string json_attempts(const std::array<double, kReportedStars.size()>& attempts);
void json_budget_fields(std::string& object, const BudgetFigure& figure);
// The five values and the fixed settings of a run, "level" to "pcbang".
void json_settings_fields(std::string& object, const RunSettings& settings);
// {"exact": exact, "simulated": simulated}.
std::string json_exact_simulated(double exact, double simulated);

// A JSON array of one object per row, its fields written by fields(object, row).
template <class Rows, class Fields>
std::string json_object_array(const Rows& rows, Fields fields) {
  std::string out = "[";
  for (const auto& row : rows) {
    if (out.size() > 1) out += ',';
    std::string object = "{";
    fields(object, row);
    out += object + "}";
  }
  return out + "]";
}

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

// Figures whole, as the run's JSON writes them and a set's JSON repeats
// them: the positions' 95% intervals in 억 ("percentile_intervals"), a
// budget, a histogram's bins and a comparison's rows.
std::string json_percentile_intervals(const PositionIntervals& intervals);
std::string json_budget(const BudgetFigure& figure);
std::string json_histogram(const Histogram& histogram);
std::string json_compare(const std::vector<CompareRow>& rows);
