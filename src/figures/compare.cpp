/*
 * Builds the rows of an event comparison and marks the cheapest by exact mean. compare_row fills
 * an available row from figures computed elsewhere, working out only the simulated no-destruction
 * share itself; unavailable_row leaves every figure at its default, with available false.
 */
#include "figures/compare.h"

#include <algorithm>
#include <cmath>

#include "figures/breakdown.h"

CompareRow compare_row(int event, const ReportFigures& figures, std::span<const TrialRecord> velt,
                       const std::array<double, kReportPercentiles.size()>& total_positions,
                       double exact_mean) {
  CompareRow row;
  row.event = event;
  row.available = true;
  row.figures = figures;
  row.total_positions = total_positions;
  row.exact_mean = exact_mean;
  row.no_destruction = no_destruction_share(velt);
  return row;
}

CompareRow unavailable_row(int event) {
  CompareRow row;
  row.event = event;
  return row;
}

std::vector<bool> cheapest_rows(const std::vector<CompareRow>& rows) {
  std::vector<bool> marked(rows.size(), false);
  double lowest = 0.0;
  // any tells whether lowest holds a real mean; with no available row nothing is marked.
  bool any = false;
  for (const CompareRow& row : rows) {
    if (!row.available) continue;
    lowest = any ? std::min(lowest, row.exact_mean) : row.exact_mean;
    any = true;
  }
  bool all_zero = true;
  // Unavailable rows do not count against all_zero.
  for (const CompareRow& row : rows) all_zero &= !row.available || row.exact_mean == 0.0;
  if (!any || all_zero) return marked;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (!rows[k].available) continue;
    // The tolerance scales with the row's own mean: with lowest 100, a row at 100.00000000005
    // differs by 5e-11, below 1e-10, so both are marked.
    marked[k] = rows[k].exact_mean - lowest <= 1e-12 * std::abs(rows[k].exact_mean);
  }
  return marked;
}
