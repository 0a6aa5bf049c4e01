/*
 * Builds a per-star table of one simulated batch set beside the model's exact figures, and renders
 * it as aligned text. make_breakdown divides the tally's per-star attempts and destructions by the
 * number of trial records and pairs each with model.exact. It also gives each star its share of
 * the simulated spending and pairs the exact and simulated chances of reaching the target without
 * a destruction. format_breakdown only reads the struct that make_breakdown fills.
 */
#include "app/breakdown.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "app/text_format.h"

// The fraction of records whose brk is zero; e.g. 930 such records out of 1,000 give 0.93. An
// empty span is asserted against because the count is divided by the size.
double no_destruction_share(std::span<const TrialRecord> velt) {
  assert(!velt.empty());
  std::size_t clean = 0;
  for (const TrialRecord& record : velt) clean += record.brk == 0;
  return static_cast<double>(clean) / static_cast<double>(velt.size());
}

Breakdown make_breakdown(const RunModel& model, const Tally& tally,
                         std::span<const TrialRecord> velt) {
  const auto n = static_cast<double>(velt.size());
  Breakdown breakdown;
  // Total simulated spending over the stars from stari up to, not including, starf: each star's
  // attempt count times its price per attempt.
  double spent = 0.0;
  for (int s = model.settings.stari; s < model.settings.starf; ++s) {
    spent += static_cast<double>(tally.attempts[s]) * model.tables.price[s];
  }
  for (int s = model.settings.stari; s < model.settings.starf; ++s) {
    BreakdownRow row;
    row.star = s;
    // Per-trial averages: 2,500 attempts at a star over 1,000 records give 2.5, comparable with
    // the exact figure beside it.
    row.attempts = static_cast<double>(tally.attempts[s]) / n;
    row.attempts_exact = model.exact.attempts[s];
    row.destructions = static_cast<double>(tally.destructions[s]) / n;
    row.destructions_exact = model.exact.destructions[s];
    // Nothing spent (every price zero) leaves every share at zero.
    if (spent > 0.0)
      row.cost_share = static_cast<double>(tally.attempts[s]) * model.tables.price[s] / spent;
    breakdown.rows.push_back(row);
  }
  breakdown.no_destruction_exact = exact_no_destruction(model);
  breakdown.no_destruction_simulated = no_destruction_share(velt);
  return breakdown;
}

std::string format_breakdown(const Breakdown& breakdown) {
  // Each column is as wide as its widest cell, so deep targets with
  // millions of attempts stay aligned.
  const char* headers[] = {"별",         "시도(정확)", "시도(모의)",
                           "파괴(정확)", "파괴(모의)", "비용 비중"};
  constexpr int kColumns = 6;
  std::vector<std::array<std::string, kColumns>> cells;
  for (const BreakdownRow& row : breakdown.rows) {
    cells.push_back({std::to_string(row.star), grouped(row.attempts_exact, 2),
                     grouped(row.attempts, 2), grouped(row.destructions_exact, 2),
                     grouped(row.destructions, 2), percent(row.cost_share)});
  }
  // Each width starts at the header's display_width and grows to the widest cell, measured the
  // same way, so the Korean headers and numbers right-align together.
  int width[kColumns];
  for (int c = 0; c < kColumns; ++c) {
    width[c] = display_width(headers[c]);
    for (const auto& line : cells) width[c] = std::max(width[c], display_width(line[c]));
  }
  std::string out = "\n별마다 시행 하나당 시도·파괴 횟수와 비용 비중:\n";
  const auto append_line = [&](const auto& line) {
    out += "  " + align_right(line[0], width[0]);
    for (int c = 1; c < kColumns; ++c) out += "  " + align_right(line[c], width[c]);
    out += '\n';
  };
  // The header array goes through the same lambda as the cell rows, since both are indexed by
  // column.
  append_line(headers);
  for (const auto& line : cells) append_line(line);
  out += "파괴 없이 목표에 도달할 확률: 정확 " + percent(breakdown.no_destruction_exact) +
         ", 모의 " + percent(breakdown.no_destruction_simulated) + '\n';
  return out;
}
