// The JSON format: render_json in output/render.h.
#pragma once

#include <string>
#include <string_view>

#include "figures/budget.h"
#include "output/render.h"

// A budget asked of a run's kept trials, as one JSON object: the fields of
// the run's "budget" and their texts as the report writes them, "text" the
// share ("62.41%"), "interval" its 95% interval ("62.11–62.71%") and
// "amount_text" the budget ("300.00억").
std::string budget_probe_json(const BudgetFigure& figure);

// {"error": message}, for a question that has no figure to answer with.
std::string error_json(std::string_view message);
