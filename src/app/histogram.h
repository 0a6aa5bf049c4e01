// A text histogram of the trial costs: equal-width bins from the cheapest
// trial to the 99th percentile, and one bin for the costlier rest.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

inline constexpr int kHistogramBins = 20;

struct HistogramBin {
  double low = 0.0;   // in 억
  double high = 0.0;  // in 억; the rest bin runs from low upward
  std::size_t count = 0;
};

struct Histogram {
  std::vector<HistogramBin> bins;  // kHistogramBins regular bins, then the rest bin
  std::size_t total = 0;
};

// Requires sorted costs (currency units), ascending and non-empty.
Histogram make_histogram(std::span<const double> sorted_costs);

// One line per bin: range, share of trials and a bar; lines fit in width columns.
std::string format_histogram(const Histogram& histogram, int width);
