/*
 * Bins sorted trial costs into twenty equal bins from the cheapest cost to the 99th-percentile
 * cost, and one rest bin from there to the costliest, with a one- or two-bin layout when the
 * cheapest and the percentile cost are equal.
 */
#include "figures/histogram.h"

#include <algorithm>
#include <cassert>

#include "figures/report.h"

Histogram make_histogram(std::span<const TrialRecord> velt) {
  assert(!velt.empty());
  Histogram h;
  h.total = velt.size();
  const double low = velt.front().cost;
  // Takes the percentile by rank, so velt must be sorted by cost.
  const double high = velt[position_index(velt.size(), 99)].cost;
  const double top = velt.back().cost;
  if (low == high) {
    // Twenty bins of no width would all be the same line.
    h.bins.push_back({low, low, 0});
    for (const TrialRecord& record : velt) {
      if (record.cost == low) ++h.bins.front().count;
    }
    // The rest bin appears only when some trial costs more than the cheapest.
    if (top > low) h.bins.push_back({low, top, h.total - h.bins.front().count});
    return h;
  }
  const double width = (high - low) / kHistogramBins;
  h.bins.resize(kHistogramBins + 1);
  for (int k = 0; k < kHistogramBins; ++k) {
    h.bins[k].low = low + k * width;
    // The last regular bin ends at high exactly, not at a sum that rounding could leave short.
    h.bins[k].high = k + 1 == kHistogramBins ? high : low + (k + 1) * width;
  }
  h.bins.back().low = high;
  h.bins.back().high = top;
  for (const TrialRecord& record : velt) {
    const double cost = record.cost;
    std::size_t k = kHistogramBins;  // the rest, above the 99th percentile
    if (cost <= high) {
      // With low 0, high 100 and width 5, cost 7 goes to bin 1; cost 100 gives 20 and is clamped
      // to 19.
      k = static_cast<std::size_t>((cost - low) / width);
      k = std::min<std::size_t>(k, kHistogramBins - 1);
    }
    ++h.bins[k].count;
  }
  return h;
}
