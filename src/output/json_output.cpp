/*
 * Writes JSON by appending text to std::string: json_field adds a key and an already-encoded value
 * to an object begun with '{', and the builders here nest such objects and arrays. render_json
 * writes the run's settings and report first. It then gathers the fields of every figure entry
 * whose present test holds and stable-sorts them by kFigureFieldOrder before appending them.
 * page_figures_json and render_page_figures give the page's cards and tables as strings. The
 * budget probe and error objects answer single questions.
 */
#include "output/json_output.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

#include "model/settings.h"
#include "output/figure_entries.h"
#include "output/svg_chart.h"
#include "output/text_output.h"
#include "text/amount_text.h"
#include "text/number_conversion.h"
#include "text/text_format.h"

// The shortest text that reads back as the same double. The figures are
// finite (amounts are bounded by kMaxAmountEok), so it is always a JSON number.
std::string json_number(double value) {
  assert(std::isfinite(value));
  return shortest_text(value);
}

// out must be non-empty, and a comma goes before every member except one written right after '{'.
// The key is copied without escaping, so keys must need none. Example: "{" plus level 3 gives
// {"level":3, and a next start field appends ,"start":...
void json_field(std::string& out, const char* key, const std::string& value) {
  if (out.back() != '{') out += ',';
  out += '"';
  out += key;
  out += "\":";
  out += value;
}

// Amounts travel in currency units; the JSON gives them in 억.
std::string json_amount(double units) { return json_number(units / kEok); }

// Both ends go through json_number with no unit conversion; json_percentile_intervals divides by
// kEok before calling it.
std::string json_interval(const std::array<double, 2>& interval) {
  std::string out = "[";
  out += json_number(interval[0]);
  out += ',';
  out += json_number(interval[1]);
  out += ']';
  return out;
}

// The run's "budget" and the page's probe write the same fields.
void json_budget_fields(std::string& out, const BudgetFigure& figure) {
  json_field(out, "amount", json_number(figure.amount));
  json_field(out, "share", json_number(figure.share));
  json_field(out, "standard_error", json_number(figure.standard_error));
  json_field(out, "interval95", json_interval(figure.interval95));
}

// Keys are the reported star numbers as text, in kReportedStars order, each paired with the
// attempt count at the same index.
std::string json_attempts(const std::array<double, kReportedStars.size()>& attempts) {
  std::string out = "{";
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    json_field(out, std::to_string(kReportedStars[k]).c_str(), json_number(attempts[k]));
  }
  return out + "}";
}

// Keys are the reported percentiles as text; values are positions converted to 억, unlike
// json_attempts, whose counts stay raw.
std::string json_percentiles(const std::array<double, kReportPercentiles.size()>& positions) {
  std::string out = "{";
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    json_field(out, std::to_string(kReportPercentiles[k]).c_str(), json_amount(positions[k]));
  }
  return out + "}";
}

namespace {

// The figures' fields in the order the JSON has always given them; a
// figure's field not listed here follows them in the figures' order.
constexpr const char* kFigureFieldOrder[] = {
    "exact",  "percentile_intervals", "histogram", "budget", "no_destruction", "breakdown",
    "spares", "destruction_counts",   "compare",   "ladder",
};

}  // namespace

// Only the quote, the backslash and bytes below 0x20 are changed. Bytes of 0x80 and above are
// copied as they are, so UTF-8 text such as the Korean labels passes through unchanged.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += formatted("\\u%04x", byte);
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Every setting is written as an integer except nojak, a double sent through json_number; "start"
// and "target" come from stari and starf.
void json_settings_fields(std::string& out, const RunSettings& s) {
  json_field(out, "level", std::to_string(s.level));
  json_field(out, "start", std::to_string(s.stari));
  json_field(out, "target", std::to_string(s.starf));
  json_field(out, "nojak", json_number(s.nojak));
  json_field(out, "event", std::to_string(s.event));
  json_field(out, "stc", std::to_string(s.stc));
  json_field(out, "mvp", std::to_string(s.mvp));
  json_field(out, "pcbang", std::to_string(s.pcbang));
}

std::string json_exact_simulated(double exact, double simulated) {
  std::string out = "{";
  json_field(out, "exact", json_number(exact));
  json_field(out, "simulated", json_number(simulated));
  return out + "}";
}

// The settings and report fields come first in fixed order. The whole text ends with a newline,
// unlike the other builders here.
std::string render_json(const RunResult& run) {
  std::string out = "{";
  json_settings_fields(out, run.settings);
  json_field(out, "trials", std::to_string(run.trials));
  json_field(out, "seed", std::to_string(run.seed));
  json_field(out, "mean", json_amount(run.report.mean));
  json_field(out, "destructions", json_number(run.report.destructions));
  json_field(out, "percentiles", json_percentiles(run.report.positions));
  json_field(out, "attempts", json_attempts(run.report.attempts));
  std::vector<JsonField> fields;
  for (const FigureEntry& figure : figure_entries()) {
    if (!figure.present(run)) continue;
    for (JsonField& f : figure.json(run)) fields.push_back(std::move(f));
  }
  // rank is a key's index in kFigureFieldOrder, or the list's length for a key not in it, so
  // unlisted keys tie and stable_sort keeps them in figure order after the listed ones. Example:
  // figure_entries gives budget before histogram, but histogram ranks 2 and budget 3, so histogram
  // is written first.
  std::stable_sort(fields.begin(), fields.end(), [](const JsonField& a, const JsonField& b) {
    const auto rank = [](const std::string& key) {
      return std::find(std::begin(kFigureFieldOrder), std::end(kFigureFieldOrder), key) -
             std::begin(kFigureFieldOrder);
    };
    return rank(a.key) < rank(b.key);
  });
  for (const JsonField& f : fields) json_field(out, f.key.c_str(), f.value);
  return out + "}\n";
}

// The test size() > 1 holds once anything follows the opening bracket, so the first element gets
// no comma.
std::string json_strings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    if (out.size() > 1) out += ',';
    out += json_string(text);
  }
  return out + "]";
}

// A null inputs pointer leaves the "inputs" key out entirely rather than writing null.
std::string page_figures_json(const std::string* inputs,
                              const std::vector<FigureCard>& figure_cards,
                              const std::string& sentence,
                              const std::vector<FigureTable>& figure_tables) {
  std::string cards = "[";
  for (const FigureCard& card : figure_cards) {
    if (cards.size() > 1) cards += ',';
    std::string object = "{";
    json_field(object, "figure", json_string(card.figure));
    json_field(object, "label", json_string(card.label));
    json_field(object, "value", json_string(card.value));
    json_field(object, "detail", json_string(card.detail));
    cards += object + "}";
  }
  cards += "]";
  std::string tables = "[";
  for (const FigureTable& table : figure_tables) {
    if (tables.size() > 1) tables += ',';
    // Each row is itself an array of strings, so "rows" is an array of arrays.
    std::string rows = "[";
    for (const auto& row : table.rows) {
      if (rows.size() > 1) rows += ',';
      rows += json_strings(row);
    }
    std::string object = "{";
    json_field(object, "id", json_string(table.id));
    json_field(object, "caption", json_string(table.caption));
    json_field(object, "head", json_strings(table.head));
    json_field(object, "rows", rows + "]");
    json_field(object, "notes", json_strings(table.notes));
    tables += object + "}";
  }
  std::string out = "{";
  if (inputs) json_field(out, "inputs", json_string(*inputs));
  json_field(out, "cards", cards);
  json_field(out, "sentence", json_string(sentence));
  json_field(out, "tables", tables + "]");
  return out + "}";
}

std::string render_page_figures(const RunResult& result) {
  // inputs is filled only when the result has a chart; the local string outlives the call that
  // receives its address.
  const std::string inputs = result.chart ? chart_input(result).title : std::string();
  return page_figures_json(result.chart ? &inputs : nullptr, figure_cards(result),
                           figure_cards_sentence(result), figure_tables(result));
}

std::string budget_probe_json(const BudgetFigure& figure) {
  std::string out = "{";
  json_budget_fields(out, figure);
  json_field(out, "text", json_string(percent(figure.share)));
  json_field(out, "interval", json_string(interval_text(figure.interval95)));
  json_field(out, "amount_text", json_string(typed_amount_text(figure.amount)));
  return out + "}";
}

// The message goes through json_string, so quotes and control characters in it are escaped.
std::string error_json(std::string_view message) {
  std::string out = "{";
  json_field(out, "error", json_string(message));
  return out + "}";
}

// A percentile without an interval is written as null. Present ends are divided by kEok so they
// share the 억 scale of json_percentiles.
std::string json_percentile_intervals(const PositionIntervals& intervals) {
  std::string out = "{";
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    const auto& interval = intervals[k];
    json_field(out, std::to_string(kReportPercentiles[k]).c_str(),
               interval ? json_interval({(*interval)[0] / kEok, (*interval)[1] / kEok}) : "null");
  }
  return out + "}";
}

std::string json_budget(const BudgetFigure& figure) {
  std::string out = "{";
  json_budget_fields(out, figure);
  return out + "}";
}

std::string json_histogram(const Histogram& histogram) {
  return json_object_array(histogram.bins, [&](std::string& item, const HistogramBin& bin) {
    json_field(item, "from", json_amount(bin.low));
    json_field(item, "to", json_amount(bin.high));
    // share is the bin's count divided by histogram.total, so shares are fractions of the total,
    // not percents.
    json_field(item, "share",
               json_number(static_cast<double>(bin.count) / static_cast<double>(histogram.total)));
  });
}

std::string json_compare(const std::vector<CompareRow>& rows) {
  return json_object_array(rows, [](std::string& entry, const CompareRow& row) {
    json_field(entry, "event", std::to_string(row.event));
    // An event the discounts rule out has no figures.
    json_field(entry, "mean", row.available ? json_amount(row.figures.mean) : "null");
    // Each figure field falls back to null for an unavailable row while event is always written,
    // so every row object has the same keys.
    json_field(entry, "destructions",
               row.available ? json_number(row.figures.destructions) : "null");
    json_field(entry, "percentiles",
               row.available ? json_percentiles(row.figures.positions) : "null");
    json_field(entry, "total_percentiles",
               row.available ? json_percentiles(row.total_positions) : "null");
    json_field(entry, "no_destruction", row.available ? json_number(row.no_destruction) : "null");
  });
}
