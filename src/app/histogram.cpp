#include "app/histogram.h"

#include <algorithm>
#include <cstdio>

#include "app/report.h"

namespace {

constexpr double kEok = 1e8;
// Columns taken by a line before its bar: "%9.2f ~ %9.2f억 %6.2f% " with
// the 억 two columns wide.
constexpr int kLabelColumns = 9 + 3 + 9 + 2 + 1 + 7 + 1;
constexpr int kMinBar = 1;  // narrower terminals wrap; the figures stay readable

}  // namespace

Histogram make_histogram(std::span<const double> sorted_costs) {
  Histogram h;
  h.total = sorted_costs.size();
  const double low = sorted_costs.front();
  const double high = sorted_costs[position_index(sorted_costs.size(), 99)];
  const double width = (high - low) / kHistogramBins;
  h.bins.resize(kHistogramBins + 1);
  for (int k = 0; k < kHistogramBins; ++k) {
    h.bins[k].low = (low + k * width) / kEok;
    h.bins[k].high = (k + 1 == kHistogramBins ? high : low + (k + 1) * width) / kEok;
  }
  h.bins.back().low = high / kEok;
  h.bins.back().high = sorted_costs.back() / kEok;
  for (double cost : sorted_costs) {
    std::size_t k = kHistogramBins;  // the rest, above the 99th percentile
    if (cost <= high) {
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
  const int bar_room = std::max(kMinBar, width - kLabelColumns - 1);
  std::string out = "\n비용 분포(억, 상위 99%까지 20구간과 나머지):\n";
  char line[96];
  for (std::size_t k = 0; k < histogram.bins.size(); ++k) {
    const HistogramBin& bin = histogram.bins[k];
    const double share = 100.0 * static_cast<double>(bin.count) / histogram.total;
    if (k + 1 < histogram.bins.size()) {
      std::snprintf(line, sizeof line, "%9.2f ~ %9.2f억 %6.2f%% ", bin.low, bin.high, share);
    } else {
      std::snprintf(line, sizeof line, "%9.2f억 초과        %6.2f%% ", bin.low, share);
    }
    out += line;
    const auto bar = static_cast<std::size_t>(static_cast<double>(bar_room) * bin.count / largest);
    out.append(bar, '#');
    out += '\n';
  }
  return out;
}
