#include "output/json_output.h"

#include <cassert>
#include <cmath>

#include "model/settings.h"
#include "output/svg_chart.h"
#include "output/text_output.h"
#include "text/amount_text.h"
#include "text/number_conversion.h"
#include "text/text_format.h"

namespace {

// The shortest text that reads back as the same double. The figures are
// finite (amounts are bounded by kMaxAmountEok), so it is always a JSON number.
std::string number(double value) {
  assert(std::isfinite(value));
  return shortest_text(value);
}

void field(std::string& out, const char* key, const std::string& value) {
  if (out.back() != '{') out += ',';
  out += '"';
  out += key;
  out += "\":";
  out += value;
}

// Amounts travel in currency units; the JSON gives them in 억.
std::string amount(double units) { return number(units / kEok); }

std::string interval_array(const std::array<double, 2>& interval) {
  std::string out = "[";
  out += number(interval[0]);
  out += ',';
  out += number(interval[1]);
  out += ']';
  return out;
}

// The budget's fields, without the braces: the run's "budget" and the
// page's probe write the same ones.
void budget_fields(std::string& out, const BudgetFigure& figure) {
  field(out, "amount", number(figure.amount));
  field(out, "share", number(figure.share));
  field(out, "standard_error", number(figure.standard_error));
  field(out, "interval95", interval_array(figure.interval95));
}

std::string attempts_object(const std::array<double, kReportedStars.size()>& attempts) {
  std::string out = "{";
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    field(out, std::to_string(kReportedStars[k]).c_str(), number(attempts[k]));
  }
  return out + "}";
}

std::string percentiles_object(const std::array<double, kReportPercentiles.size()>& positions) {
  std::string out = "{";
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    field(out, std::to_string(kReportPercentiles[k]).c_str(), amount(positions[k]));
  }
  return out + "}";
}

// A JSON array of one object per row, its fields written by fields(object, row).
template <class Rows, class Fields>
std::string object_array(const Rows& rows, Fields fields) {
  std::string out = "[";
  for (const auto& row : rows) {
    if (out.size() > 1) out += ',';
    std::string object = "{";
    fields(object, row);
    out += object + "}";
  }
  return out + "]";
}

std::string breakdown_array(const Breakdown& breakdown) {
  return object_array(breakdown.rows, [](std::string& entry, const BreakdownRow& row) {
    field(entry, "star", std::to_string(row.star));
    field(entry, "attempts", number(row.attempts));
    field(entry, "attempts_exact", number(row.attempts_exact));
    field(entry, "destructions", number(row.destructions));
    field(entry, "destructions_exact", number(row.destructions_exact));
    field(entry, "cost_share", number(row.cost_share));
  });
}

std::string compare_array(const std::vector<CompareRow>& rows) {
  return object_array(rows, [](std::string& entry, const CompareRow& row) {
    field(entry, "event", std::to_string(row.event));
    // An event the discounts rule out has no figures.
    field(entry, "mean", row.available ? amount(row.figures.mean) : "null");
    field(entry, "destructions", row.available ? number(row.figures.destructions) : "null");
    field(entry, "percentiles", row.available ? percentiles_object(row.figures.positions) : "null");
    field(entry, "total_percentiles",
          row.available ? percentiles_object(row.total_positions) : "null");
    field(entry, "no_destruction", row.available ? number(row.no_destruction) : "null");
  });
}

std::string histogram_array(const Histogram& histogram) {
  return object_array(histogram.bins, [&](std::string& item, const HistogramBin& bin) {
    field(item, "from", amount(bin.low));
    field(item, "to", amount(bin.high));
    field(item, "share",
          number(static_cast<double>(bin.count) / static_cast<double>(histogram.total)));
  });
}

}  // namespace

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

std::string render_json(const RunResult& run) {
  const RunSettings& s = run.settings;
  std::string out = "{";
  field(out, "level", std::to_string(s.level));
  field(out, "start", std::to_string(s.stari));
  field(out, "target", std::to_string(s.starf));
  field(out, "nojak", number(s.nojak));
  field(out, "event", std::to_string(s.event));
  field(out, "stc", std::to_string(s.stc));
  field(out, "mvp", std::to_string(s.mvp));
  field(out, "pcbang", std::to_string(s.pcbang));
  field(out, "trials", std::to_string(run.trials));
  field(out, "seed", std::to_string(run.seed));
  field(out, "mean", amount(run.report.mean));
  field(out, "destructions", number(run.report.destructions));
  field(out, "percentiles", percentiles_object(run.report.positions));
  field(out, "attempts", attempts_object(run.report.attempts));
  if (run.exact) {
    std::string exact = "{";
    field(exact, "mean", amount(run.exact->mean));
    field(exact, "destructions", number(run.exact->destructions));
    field(exact, "attempts", attempts_object(run.exact->attempts));
    field(exact, "standard_error", amount(run.exact->standard_error));
    field(out, "exact", exact + "}");
  }
  if (run.position_intervals) {
    std::string intervals = "{";
    for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
      const auto& interval = (*run.position_intervals)[k];
      field(intervals, std::to_string(kReportPercentiles[k]).c_str(),
            interval ? interval_array({(*interval)[0] / kEok, (*interval)[1] / kEok}) : "null");
    }
    field(out, "percentile_intervals", intervals + "}");
  }
  if (run.histogram) field(out, "histogram", histogram_array(*run.histogram));
  if (run.budget) {
    std::string budget = "{";
    budget_fields(budget, *run.budget);
    field(out, "budget", budget + "}");
  }
  if (run.breakdown) {
    std::string no_destruction = "{";
    field(no_destruction, "exact", number(run.breakdown->no_destruction_exact));
    field(no_destruction, "simulated", number(run.breakdown->no_destruction_simulated));
    field(out, "no_destruction", no_destruction + "}");
    field(out, "breakdown", breakdown_array(*run.breakdown));
  }
  if (run.spares) {
    std::string spares = "{";
    field(spares, "count", std::to_string(run.spares->count));
    field(spares, "exact", number(run.spares->exact));
    field(spares, "simulated", number(run.spares->simulated));
    field(spares, "standard_error", number(run.spares->standard_error));
    field(spares, "interval95", interval_array(run.spares->interval95));
    field(out, "spares", spares + "}");
  }
  if (!run.destruction_counts.empty()) {
    const auto fields = [](std::string& entry, const DestructionCountRow& row) {
      // The last row stands for every count past the ones listed.
      field(entry, "count", row.count ? std::to_string(*row.count) : "null");
      field(entry, "exact", number(row.exact));
      field(entry, "simulated", number(row.simulated));
    };
    field(out, "destruction_counts", object_array(run.destruction_counts, fields));
  }
  if (!run.compare.empty()) field(out, "compare", compare_array(run.compare));
  if (!run.ladder.empty()) {
    const auto fields = [](std::string& entry, const LadderRow& row) {
      field(entry, "star", std::to_string(row.star));
      field(entry, "mean", amount(row.mean));
      field(entry, "mean_exact", amount(row.mean_exact));
      field(entry, "destructions", number(row.destructions));
      field(entry, "median", amount(row.median));
      field(entry, "p90", amount(row.p90));
      field(entry, "no_destruction_exact", number(row.no_destruction_exact));
    };
    field(out, "ladder", object_array(run.ladder, fields));
  }
  return out + "}\n";
}

std::string json_strings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    if (out.size() > 1) out += ',';
    out += json_string(text);
  }
  return out + "]";
}

std::string page_figures_json(const std::string* inputs,
                              const std::vector<FigureCard>& figure_cards,
                              const std::string& sentence,
                              const std::vector<FigureTable>& figure_tables) {
  std::string cards = "[";
  for (const FigureCard& card : figure_cards) {
    if (cards.size() > 1) cards += ',';
    std::string object = "{";
    field(object, "figure", json_string(card.figure));
    field(object, "label", json_string(card.label));
    field(object, "value", json_string(card.value));
    field(object, "detail", json_string(card.detail));
    cards += object + "}";
  }
  cards += "]";
  std::string tables = "[";
  for (const FigureTable& table : figure_tables) {
    if (tables.size() > 1) tables += ',';
    std::string rows = "[";
    for (const auto& row : table.rows) {
      if (rows.size() > 1) rows += ',';
      rows += json_strings(row);
    }
    std::string object = "{";
    field(object, "id", json_string(table.id));
    field(object, "caption", json_string(table.caption));
    field(object, "head", json_strings(table.head));
    field(object, "rows", rows + "]");
    field(object, "notes", json_strings(table.notes));
    tables += object + "}";
  }
  std::string out = "{";
  if (inputs) field(out, "inputs", json_string(*inputs));
  field(out, "cards", cards);
  field(out, "sentence", json_string(sentence));
  field(out, "tables", tables + "]");
  return out + "}";
}

std::string render_page_figures(const RunResult& result) {
  const std::string inputs = result.chart ? chart_input(result).title : std::string();
  return page_figures_json(result.chart ? &inputs : nullptr, figure_cards(result),
                           figure_cards_sentence(result), figure_tables(result));
}

std::string budget_probe_json(const BudgetFigure& figure) {
  std::string out = "{";
  budget_fields(out, figure);
  field(out, "text", json_string(percent(figure.share)));
  field(out, "interval", json_string(interval_text(figure.interval95)));
  field(out, "amount_text", json_string(typed_amount_text(figure.amount)));
  return out + "}";
}

std::string error_json(std::string_view message) {
  std::string out = "{";
  field(out, "error", json_string(message));
  return out + "}";
}

std::string json_number(double value) { return number(value); }

void json_field(std::string& out, const char* key, const std::string& value) {
  field(out, key, value);
}

std::string json_percentiles(const std::array<double, kReportPercentiles.size()>& positions) {
  return percentiles_object(positions);
}

std::string json_percentile_intervals(const PositionIntervals& intervals) {
  std::string out = "{";
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    const auto& interval = intervals[k];
    field(out, std::to_string(kReportPercentiles[k]).c_str(),
          interval ? interval_array({(*interval)[0] / kEok, (*interval)[1] / kEok}) : "null");
  }
  return out + "}";
}

std::string json_budget(const BudgetFigure& figure) {
  std::string out = "{";
  budget_fields(out, figure);
  return out + "}";
}

std::string json_histogram(const Histogram& histogram) { return histogram_array(histogram); }

std::string json_compare(const std::vector<CompareRow>& rows) { return compare_array(rows); }
