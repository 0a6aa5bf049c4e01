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
  bool available = false;       // false: the discounts given are more than this event can take
  ReportFigures figures;        // mean and positions in currency units
  double no_destruction = 0.0;  // share of the trials, simulated
};

// A row from one event's sorted batch and its report figures.
CompareRow compare_row(int event, const ReportFigures& figures, std::span<const TrialRecord> velt);

// A row for an event that the discounts rule out.
CompareRow unavailable_row(int event);

// Index of the available row with the lowest mean, or -1 when none is.
int cheapest_row(const std::vector<CompareRow>& rows);
