// A text histogram of the trial costs: equal-width bins from the cheapest
// trial to the 99th percentile, and one bin for the costlier rest.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "sampling/tally.h"

inline constexpr int kHistogramBins = 20;

struct HistogramBin {
  double low = 0.0;   // currency units
  double high = 0.0;  // currency units; the rest bin runs from low upward
  std::size_t count = 0;
};

struct Histogram {
  // kHistogramBins regular bins, then the rest bin. Where the cheapest trial
  // costs as much as the 99th percentile there is one regular bin of that
  // one cost; where every trial costs the same, that bin alone.
  std::vector<HistogramBin> bins;
  std::size_t total = 0;
};

// Requires velt non-empty and sorted by cost.
Histogram make_histogram(std::span<const TrialRecord> velt);
