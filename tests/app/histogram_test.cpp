/*
 * Checks that make_histogram puts every trial in a bin, with kHistogramBins bins up to the 99th
 * percentile and one above it, and that format_histogram keeps each line within the width while
 * the printed shares add up to 100.
 */
#include "app/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Wraps each cost in a TrialRecord with 0 as its second field.
std::vector<TrialRecord> records_costing(const std::vector<double>& costs) {
  std::vector<TrialRecord> velt;
  for (double cost : costs) velt.push_back({cost, 0});
  return velt;
}

// Counts the bin above the 99th percentile too, so the total must equal the number of trials.
std::size_t sum_counts(const Histogram& h) {
  std::size_t total = 0;
  for (const auto& bin : h.bins) total += bin.count;
  return total;
}

TEST(Histogram, BinsCoverEveryTrialUpToThe99thPercentileAndTheRest) {
  // Costs 0, 1e8, ..., 999e8: the 99th percentile is 990e8.
  std::vector<double> costs(1000);
  for (int i = 0; i < 1000; ++i) costs[i] = i * 1e8;
  const Histogram h = make_histogram(records_costing(costs));
  ASSERT_EQ(h.bins.size(), static_cast<std::size_t>(kHistogramBins + 1));
  EXPECT_EQ(sum_counts(h), 1000u);
  EXPECT_EQ(h.bins.front().low, 0.0);
  EXPECT_EQ(h.bins[kHistogramBins - 1].high, 990e8);
  EXPECT_EQ(h.bins.back().count, 9u);  // 991..999 above the 99th percentile
  // Bins are contiguous: each starts where the one before ends.
  for (int k = 1; k < kHistogramBins; ++k) EXPECT_DOUBLE_EQ(h.bins[k].low, h.bins[k - 1].high);
  EXPECT_EQ(h.bins[kHistogramBins - 1].count, 50u);  // 940..990, the top edge included
}

// With all costs equal the spread is zero, yet all 37 trials must still be counted, in the first
// bin.
TEST(Histogram, EqualCostsFallInTheFirstBin) {
  const std::vector<double> costs(37, 5e8);
  const Histogram h = make_histogram(records_costing(costs));
  EXPECT_EQ(h.bins.front().count, 37u);
  EXPECT_EQ(sum_counts(h), 37u);
}

TEST(Histogram, LinesFitTheWidthAndSharesAddUp) {
  std::vector<double> costs;
  for (int i = 0; i < 5000; ++i) costs.push_back((i % 97) * 1e7 + (i % 13) * 1e9);
  std::sort(costs.begin(), costs.end());
  for (int width : {40, 80, 200}) {
    const std::string text = format_histogram(make_histogram(records_costing(costs)), width);
    std::istringstream lines(text);
    std::string line;
    double shares = 0.0;
    int bars = 0;
    while (std::getline(lines, line)) {
      const auto percent = line.find("% ");
      if (percent == std::string::npos || line.find("비용 분포") != std::string::npos) continue;
      ++bars;
      // The share is the six characters before "% ", so a line holding "12.34% " gives " 12.34".
      shares += std::stod(line.substr(percent - 6, 6));
      // Display columns: every Korean syllable here is two columns and three bytes.
      std::size_t korean = 0;
      for (unsigned char c : line) korean += c >= 0xe0;
      // A line of 10 ASCII bytes and 2 syllables is 16 bytes, so 16 - 6 + 4 = 14 columns.
      const std::size_t columns = line.size() - 3 * korean + 2 * korean;
      EXPECT_LE(columns, static_cast<std::size_t>(width)) << "width " << width << ": " << line;
    }
    EXPECT_EQ(bars, kHistogramBins + 1);
    // Each printed share is rounded, so the tolerance grows with the number of bars, 0.01 per bar.
    EXPECT_NEAR(shares, 100.0, 0.01 * (kHistogramBins + 1));
  }
}

}  // namespace
