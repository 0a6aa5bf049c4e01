#include "figures/histogram.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "figures/report.h"
#include "text/text_format.h"
#include "model/settings.h"

namespace {

constexpr int kMinBar = 1;  // narrower terminals wrap; the figures stay readable
constexpr int kMinNumberColumns = 9;

std::string amount(double units, int columns) { return formatted("%*.2f", columns, units / kEok); }

// Share of the trials in percent, "%6.2f%%".
std::string percent(std::size_t count, std::size_t total) {
  char text[16];
  std::snprintf(text, sizeof text, "%6.2f%%",
                100.0 * static_cast<double>(count) / static_cast<double>(total));
  return text;
}

}  // namespace

Histogram make_histogram(std::span<const TrialRecord> velt) {
  assert(!velt.empty());
  Histogram h;
  h.total = velt.size();
  const double low = velt.front().cost;
  const double high = velt[position_index(velt.size(), 99)].cost;
  const double top = velt.back().cost;
  if (low == high) {
    // Twenty bins of no width would all be the same line.
    h.bins.push_back({low, low, 0});
    for (const TrialRecord& record : velt) {
      if (record.cost == low) ++h.bins.front().count;
    }
    if (top > low) h.bins.push_back({low, top, h.total - h.bins.front().count});
    return h;
  }
  const double width = (high - low) / kHistogramBins;
  h.bins.resize(kHistogramBins + 1);
  for (int k = 0; k < kHistogramBins; ++k) {
    h.bins[k].low = low + k * width;
    h.bins[k].high = k + 1 == kHistogramBins ? high : low + (k + 1) * width;
  }
  h.bins.back().low = high;
  h.bins.back().high = top;
  for (const TrialRecord& record : velt) {
    const double cost = record.cost;
    std::size_t k = kHistogramBins;  // the rest, above the 99th percentile
    if (cost <= high) {
      k = static_cast<std::size_t>((cost - low) / width);
      k = std::min<std::size_t>(k, kHistogramBins - 1);
    }
    ++h.bins[k].count;
  }
  return h;
}

std::string format_histogram(const Histogram& histogram, int width) {
  assert(!histogram.bins.empty());
  if (histogram.bins.size() == 1) {
    return "\n비용 분포(억): 모든 시행의 비용이 " + amount(histogram.bins.front().low, 0) +
           "억으로 같습니다\n";
  }
  // Every number as wide as the widest, so the columns line up.
  int number_columns = kMinNumberColumns;
  for (const auto& bin : histogram.bins) {
    number_columns = std::max({number_columns, static_cast<int>(amount(bin.low, 0).size()),
                               static_cast<int>(amount(bin.high, 0).size())});
  }
  std::size_t largest = 1;
  for (const auto& bin : histogram.bins) largest = std::max(largest, bin.count);
  // "low ~ high억 share% ", the 억 two columns wide; the rest bin's
  // "low억 초과" is padded to the same width.
  const int label_columns = 2 * number_columns + 3 + 2 + 1 + 7 + 1;
  const int bar_room = std::max(kMinBar, width - label_columns - 1);
  std::string out = histogram.bins.size() == std::size_t{kHistogramBins} + 1
                        ? "\n비용 분포(억, 상위 99%까지 20구간과 나머지):\n"
                        : "\n비용 분포(억, 상위 99%까지 한 가지 비용과 나머지):\n";
  for (std::size_t k = 0; k < histogram.bins.size(); ++k) {
    const HistogramBin& bin = histogram.bins[k];
    if (k + 1 < histogram.bins.size()) {
      out += amount(bin.low, number_columns) + " ~ " + amount(bin.high, number_columns) + "억 ";
    } else {
      out += amount(bin.low, number_columns) + "억 초과" +
             std::string(static_cast<std::size_t>(number_columns - 2), ' ') + " ";
    }
    out += percent(bin.count, histogram.total) + " ";
    auto bar = static_cast<std::size_t>(static_cast<double>(bar_room) * bin.count / largest);
    if (bin.count > 0) bar = std::max<std::size_t>(bar, 1);  // no trial goes unseen
    out.append(bar, '#');
    out += '\n';
  }
  return out;
}
