/*
 * Builds and prints a histogram of trial costs from records already sorted cheapest first.
 * make_histogram splits the range from the cheapest cost up to the cost at the 99th-percentile
 * position into equal-width bins, and puts every costlier record in one extra bin.
 * format_histogram prints one labelled line per bin, with a bar scaled to the fullest bin and to
 * the terminal width.
 */
#include "app/histogram.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "app/report.h"
#include "model/settings.h"

namespace {

// Columns taken by a line before its bar: "%9.2f ~ %9.2f억 %6.2f% " with
// the 억 two columns wide.
constexpr int kLabelColumns = 9 + 3 + 9 + 2 + 1 + 7 + 1;
constexpr int kMinBar = 1;  // narrower terminals wrap; the figures stay readable

}  // namespace

Histogram make_histogram(std::span<const TrialRecord> velt) {
  assert(!velt.empty());
  Histogram h;
  h.total = velt.size();
  const double low = velt.front().cost;
  // With 1000 records, position_index gives 990, so the upper edge is the cost of record 990, and
  // anything dearer goes to the rest bin.
  const double high = velt[position_index(velt.size(), 99)].cost;
  const double width = (high - low) / kHistogramBins;
  h.bins.resize(kHistogramBins + 1);
  for (int k = 0; k < kHistogramBins; ++k) {
    h.bins[k].low = low + k * width;
    // The last regular bin ends exactly at high, so rounding in low + 20 * width cannot leave a
    // cost equal to high without a bin.
    h.bins[k].high = k + 1 == kHistogramBins ? high : low + (k + 1) * width;
  }
  h.bins.back().low = high;
  h.bins.back().high = velt.back().cost;
  for (const TrialRecord& record : velt) {
    const double cost = record.cost;
    std::size_t k = kHistogramBins;  // the rest, above the 99th percentile
    if (cost <= high) {
      // A cost equal to high gives a quotient of 20, which the min clamps to 19; if all costs are
      // equal, width is 0 and every record lands in bin 0.
      k = width > 0 ? static_cast<std::size_t>((cost - low) / width) : 0;
      k = std::min<std::size_t>(k, kHistogramBins - 1);
    }
    ++h.bins[k].count;
  }
  return h;
}

std::string format_histogram(const Histogram& histogram, int width) {
  std::size_t largest = 1;
  for (const auto& bin : histogram.bins) largest = std::max(largest, bin.count);
  // The bar gets the columns left after the 32-column label and one spare column: 80 columns leave
  // 47. largest starts at 1 so empty bins never divide by zero.
  const int bar_room = std::max(kMinBar, width - kLabelColumns - 1);
  std::string out = "\n비용 분포(억, 상위 99%까지 20구간과 나머지):\n";
  char line[96];
  for (std::size_t k = 0; k < histogram.bins.size(); ++k) {
    const HistogramBin& bin = histogram.bins[k];
    const double share = 100.0 * static_cast<double>(bin.count) / histogram.total;
    if (k + 1 < histogram.bins.size()) {
      std::snprintf(line, sizeof line, "%9.2f ~ %9.2f억 %6.2f%% ", bin.low / kEok, bin.high / kEok,
                    share);
    } else {
      std::snprintf(line, sizeof line, "%9.2f억 초과        %6.2f%% ", bin.low / kEok, share);
    }
    out += line;
    const auto bar = static_cast<std::size_t>(static_cast<double>(bar_room) * bin.count / largest);
    out.append(bar, '#');
    out += '\n';
  }
  return out;
}
