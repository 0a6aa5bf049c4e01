#include "figures/compare.h"

#include "figures/breakdown.h"

CompareRow compare_row(int event, const ReportFigures& figures, std::span<const TrialRecord> velt) {
  CompareRow row;
  row.event = event;
  row.available = true;
  row.figures = figures;
  row.no_destruction = no_destruction_share(velt);
  return row;
}

CompareRow unavailable_row(int event) {
  CompareRow row;
  row.event = event;
  return row;
}

int cheapest_row(const std::vector<CompareRow>& rows) {
  int best = -1;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (!rows[k].available) continue;
    if (best < 0 || rows[k].figures.mean < rows[best].figures.mean) best = static_cast<int>(k);
  }
  return best;
}
