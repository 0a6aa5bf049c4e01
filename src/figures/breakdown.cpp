#include "figures/breakdown.h"

#include <cassert>

#include "text/text_format.h"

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
  double spent = 0.0;
  for (int s = model.settings.stari; s < model.settings.starf; ++s) {
    spent += static_cast<double>(tally.attempts[s]) * model.tables.price[s];
  }
  for (int s = model.settings.stari; s < model.settings.starf; ++s) {
    BreakdownRow row;
    row.star = s;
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
  // Columns as wide as their widest cell, so deep targets with millions of
  // attempts stay aligned.
  std::vector<std::vector<std::string>> table = {
      {"별", "시도(정확)", "시도(모의)", "파괴(정확)", "파괴(모의)", "비용 비중"}};
  for (const BreakdownRow& row : breakdown.rows) {
    table.push_back({std::to_string(row.star), grouped(row.attempts_exact, 2),
                     grouped(row.attempts, 2), grouped(row.destructions_exact, 2),
                     grouped(row.destructions, 2), percent(row.cost_share)});
  }
  return "\n별마다 시행 하나당 시도·파괴 횟수와 비용 비중:\n" + table_lines(table, false) +
         "파괴 없이 목표에 도달할 확률: 정확 " + percent(breakdown.no_destruction_exact) +
         ", 모의 " + percent(breakdown.no_destruction_simulated) + '\n';
}
