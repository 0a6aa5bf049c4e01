#include "figures/ladder.h"

#include <cassert>
#include <cstdint>

#include "figures/report.h"
#include "model/settings.h"

LadderRow ladder_row(const RunModel& model, std::span<const TrialRecord> velt,
                     std::optional<double> mean) {
  assert(!velt.empty());
  const double replacement = model.settings.nojak * kEok;
  const auto n = static_cast<double>(velt.size());
  LadderRow row;
  row.star = model.settings.starf;
  // The mean as the report takes it, the replacement value added once. The
  // attempt costs add up here in total-cost order (cost order would need
  // another sort), which can move the last bit: a run's own mean wins.
  double spent = 0.0;
  std::int64_t destructions = 0;
  for (const TrialRecord& record : velt) {
    if (!mean) spent += record.cost;
    destructions += record.brk;
  }
  row.mean =
      mean ? *mean : mean_with_replacements(spent, destructions, velt.size(), model.settings.nojak);
  row.mean_exact = exact_total(model).mean;
  row.destructions = static_cast<double>(destructions) / n;
  row.median = total_cost(velt[position_index(velt.size(), 50)], replacement);
  row.p90 = total_cost(velt[position_index(velt.size(), 90)], replacement);
  row.no_destruction_exact = exact_no_destruction(model);
  return row;
}
