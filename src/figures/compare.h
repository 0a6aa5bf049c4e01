// The same item under every event, each run with the same seed and number of
// trials, side by side.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "figures/report.h"
#include "sampling/tally.h"

struct CompareRow {
  int event = 0;
  bool available = false;  // false: the discounts given are more than this event can take
  ReportFigures figures;   // mean and positions (of the attempt cost) in currency units
  // The positions of the total cost, replacements included, as the mean is.
  std::array<double, kReportPercentiles.size()> total_positions{};
  double exact_mean = 0.0;      // from the chain, replacements included; currency units
  double no_destruction = 0.0;  // share of the trials, simulated
};

// A row from one event's batch (in any order), its report figures, the
// positions of its total cost and its exact mean.
CompareRow compare_row(int event, const ReportFigures& figures, std::span<const TrialRecord> velt,
                       const std::array<double, kReportPercentiles.size()>& total_positions,
                       double exact_mean);

// A row for an event that the discounts rule out.
CompareRow unavailable_row(int event);

// Which rows to mark as the cheapest: the available rows whose exact mean is
// the lowest, every one tied with it to 1e-12 relative. Simulated means
// differ by noise, so they never decide. None when every mean is 0, where
// nothing is cheaper. One flag per row.
std::vector<bool> cheapest_rows(const std::vector<CompareRow>& rows);
