// The JSON format: render_json in output/render.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/render.h"

// text as a JSON string, quotes included; control characters escaped.
std::string json_string(std::string_view text);

// A list of strings as a JSON array.
std::string json_strings(const std::vector<std::string>& texts);

// What the page shows of a result as texts, in one JSON object: "cards" (the
// figure_cards), "sentence" and "tables" (the figure_tables, each with its
// "id", "caption", "head", "rows" and "notes"). Requires result.totals.
std::string render_page_figures(const RunResult& result);
