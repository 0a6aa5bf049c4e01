/*
 * Checks that make_histogram splits a batch into kHistogramBins contiguous bins reaching up to the
 * 99th-percentile cost, plus one bin for every costlier trial, with no trial lost.
 * format_histogram must keep each line within the given display width and print shares that add up
 * to 100%. It must also draw a mark for every non-empty bin and keep the share and range columns
 * aligned for very wide numbers. Display width is counted from UTF-8 lead bytes, each Korean
 * syllable taking three bytes and two columns. A batch of one cost prints a single sentence, and
 * equal costs under a few costlier ones give two bins.
 */
#include "figures/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "figures/report.h"
#include "output/text_output.h"

namespace {

std::vector<TrialRecord> records_costing(const std::vector<double>& costs) {
  std::vector<TrialRecord> velt;
  // Each record carries its cost and no destructions; the callers here pass costs already in
  // ascending order.
  for (double cost : costs) velt.push_back({cost, 0});
  return velt;
}

// Adds up the bin counts so the tests can compare them with the number of trials, catching a trial
// dropped or counted twice.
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
  // One bin per regular range and one more for the costs above the 99th percentile.
  ASSERT_EQ(h.bins.size(), static_cast<std::size_t>(kHistogramBins + 1));
  EXPECT_EQ(sum_counts(h), 1000u);
  EXPECT_EQ(h.bins.front().low, 0.0);
  // The last regular bin ends exactly at the 99th-percentile cost, the record at index 990 of
  // 1,000.
  EXPECT_EQ(h.bins[kHistogramBins - 1].high, 990e8);
  EXPECT_EQ(h.bins.back().count, 9u);  // 991..999 above the 99th percentile
  // Adjacent bins share their edge, so the regular bins cover the range without gaps.
  for (int k = 1; k < kHistogramBins; ++k) EXPECT_DOUBLE_EQ(h.bins[k].low, h.bins[k - 1].high);
  EXPECT_EQ(h.bins[kHistogramBins - 1].count, 50u);  // 940..990, the top edge included
}

TEST(Histogram, EqualCostsFallInTheFirstBin) {
  // Thirty-seven equal costs give a range of zero width, and all of them must still land in the
  // first bin.
  const std::vector<double> costs(37, 5e8);
  const Histogram h = make_histogram(records_costing(costs));
  EXPECT_EQ(h.bins.front().count, 37u);
  EXPECT_EQ(sum_counts(h), 37u);
}

TEST(Histogram, LinesFitTheWidthAndSharesAddUp) {
  std::vector<double> costs;
  // Two periodic parts, of periods 97 and 13, give 5,000 trials spread over many repeated costs.
  for (int i = 0; i < 5000; ++i) costs.push_back((i % 97) * 1e7 + (i % 13) * 1e9);
  std::sort(costs.begin(), costs.end());
  for (int width : {40, 80, 200}) {
    const std::string text = format_histogram(make_histogram(records_costing(costs)), width);
    std::istringstream lines(text);
    std::string line;
    double shares = 0.0;
    int bars = 0;
    while (std::getline(lines, line)) {
      // A bar line shows its share as six characters just before "% "; lines without one, and the
      // title line, are skipped.
      const auto percent = line.find("% ");
      if (percent == std::string::npos || line.find("비용 분포") != std::string::npos) continue;
      ++bars;
      shares += std::stod(line.substr(percent - 6, 6));
      // Display columns: every Korean syllable here is two columns and three bytes.
      std::size_t korean = 0;
      for (unsigned char c : line) korean += c >= 0xe0;
      // Each syllable adds three bytes to size(); taking three off and adding two back per lead
      // byte turns bytes into columns.
      const std::size_t columns = line.size() - 3 * korean + 2 * korean;
      EXPECT_LE(columns, static_cast<std::size_t>(width)) << "width " << width << ": " << line;
    }
    EXPECT_EQ(bars, kHistogramBins + 1);
    // Each printed share is rounded to two decimals, so the sum may miss 100 by a little on every
    // line.
    EXPECT_NEAR(shares, 100.0, 0.01 * (kHistogramBins + 1));
  }
}

// Drops empty lines and the title line, so the remaining lines match the bins one to one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.find("비용 분포") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Display columns up to byte offset `end` of the line.
std::size_t columns_before(const std::string& line, std::size_t end) {
  std::size_t columns = 0;
  for (std::size_t k = 0; k < end; ++k) {
    const auto c = static_cast<unsigned char>(line[k]);
    // Continuation bytes (10xxxxxx) add no column; a lead byte of a three-byte sequence adds two,
    // any other byte one.
    if ((c & 0xC0) != 0x80) columns += (c & 0xF0) == 0xE0 ? 2 : 1;
  }
  return columns;
}

TEST(Histogram, EveryBinWithATrialShowsAMark) {
  // 98,999 trials at 0, one in the middle and 1,000 on top (the 99th
  // percentile): the lone trial is 1/98,999 of the largest bar.
  std::vector<double> costs(98999, 0.0);
  costs.push_back(5e9);
  costs.insert(costs.end(), 1000, 1e10);
  const Histogram h = make_histogram(records_costing(costs));
  ASSERT_EQ(h.bins.size(), static_cast<std::size_t>(kHistogramBins + 1));
  // The lone trial lands in the middle regular bin, so its bar is tiny against the largest.
  ASSERT_EQ(h.bins[kHistogramBins / 2].count, 1u);
  for (int width : {40, 80, 200}) {
    const std::vector<std::string> lines = lines_of(format_histogram(h, width));
    ASSERT_EQ(lines.size(), h.bins.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // A line ends in '#' exactly when its bin holds a trial, at every width, however small the
      // bar.
      EXPECT_EQ(lines[k].back() == '#', h.bins[k].count > 0)
          << "width " << width << ": " << lines[k];
    }
  }
}

TEST(Histogram, ColumnsStayAlignedForWideNumbers) {
  std::vector<double> costs;
  // Costs up to 1.5e18 make the range labels long, which puts the alignment of the columns to the
  // test.
  for (int i = 0; i < 2000; ++i) costs.push_back(1e8 + i * 7.5e14);  // up to 1.5e18 units
  const std::vector<std::string> lines =
      lines_of(format_histogram(make_histogram(records_costing(costs)), 120));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kHistogramBins + 1));
  const std::size_t percent = columns_before(lines.front(), lines.front().find("% "));
  const std::size_t tilde = columns_before(lines.front(), lines.front().find(" ~ "));
  for (const std::string& line : lines) {
    EXPECT_EQ(columns_before(line, line.find("% ")), percent) << line;
    // The rest line has no " ~ " range, so only lines that have one are checked for the
    // separator's column.
    if (line.find(" ~ ") != std::string::npos) {
      EXPECT_EQ(columns_before(line, line.find(" ~ ")), tilde) << line;
    }
    EXPECT_LT(columns_before(line, line.size()), 120u) << line;
  }
}

TEST(Histogram, ASingleCostIsOneLine) {
  const Histogram all_equal = make_histogram(records_costing(std::vector<double>(500, 3e8)));
  // With one distinct cost, the output is a single sentence that states that cost instead of
  // drawing bars.
  EXPECT_EQ(format_histogram(all_equal, 80), "\n비용 분포: 모든 시행의 비용이 같습니다: 3.00억\n");

  // All but the costliest 0.4% cost the same: that cost, then the rest.
  std::vector<double> costs(996, 3e8);
  for (double extra : {4e8, 5e8, 6e8, 7e8}) costs.push_back(extra);
  const Histogram h = make_histogram(records_costing(costs));
  // 996 of 1,000 equal costs hold the whole first 99%, so the regular range collapses into one bin
  // and the four costlier trials form the rest.
  ASSERT_EQ(h.bins.size(), 2u);
  EXPECT_EQ(h.bins[0].count, 996u);
  EXPECT_EQ(h.bins[1].count, 4u);
  EXPECT_EQ(h.bins[1].high, 7e8);
  const std::vector<std::string> lines = lines_of(format_histogram(h, 80));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("3.00억 ~ 3.00억  99.60% ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("3.00억 초과" + std::string(7, ' ') + "0.40% #", 0), 0u) << lines[1];
}

}  // namespace
