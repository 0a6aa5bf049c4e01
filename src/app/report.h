// The result report: figures from the trial costs and counters, and their text.
#pragma once

#include <array>
#include <span>
#include <string>

#include "model/settings.h"

// The positions of the sorted costs, in percent, cheapest first.
inline constexpr std::array<int, 7> kReportPercentiles = {1, 10, 25, 50, 75, 90, 99};

struct ReportFigures {
  double mean = 0.0;          // mean attempt cost plus replacement value, in 억
  double destructions = 0.0;  // per trial
  std::array<double, kReportPercentiles.size()> positions{};  // sorted costs, in 억
  std::array<double, 3> attempts{};                           // per trial at stars 12, 13 and 14
};

// Index of the sorted cost reported for percentile pct out of n trials: floor(pct/100 * n).
std::size_t position_index(std::size_t n, int pct);

// Sorts velt ascending in place and computes the figures. Requires a non-empty velt.
ReportFigures compute_report(std::span<double> velt, const Counters& counters, double nojak);

// The twelve report lines, UTF-8, as printed.
std::string format_report(const ReportFigures& figures);

// The exact expectations of the chain beside the simulation's standard error.
struct ExactBlock {
  double mean = 0.0;          // with replacements, in 억
  double destructions = 0.0;  // per trial
  std::array<double, 3> attempts{};
  double standard_error = 0.0;  // of the simulated mean, in 억
};

// The exact figures as a short Korean block that follows the report.
std::string format_exact_block(const ExactBlock& exact);
