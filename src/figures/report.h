// The result report's figures from the sorted trial records and the tally,
// and the chain's exact counterparts. Amounts are in currency units until a
// format prints them.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "model/run_model.h"
#include "sampling/tally.h"

// The positions of the sorted costs, in percent, cheapest first.
inline constexpr std::array<int, 7> kReportPercentiles = {1, 10, 25, 50, 75, 90, 99};
// Their names wherever a face shows them, in the same order.
inline constexpr std::array<const char*, kReportPercentiles.size()> kReportPositionLabels = {
    "상위 1%", "상위 10%", "상위 25%", "중앙값", "하위 25%", "하위 10%", "하위 1%"};
// The stars whose attempts per trial the report shows.
inline constexpr std::array<int, 3> kReportedStars = {12, 13, 14};

// What the report and the exact block both give, per trial.
struct TrialMeans {
  double mean = 0.0;          // mean attempt cost plus replacement value, currency units
  double destructions = 0.0;  // per trial
  std::array<double, kReportedStars.size()> attempts{};  // per trial at kReportedStars
};

struct ReportFigures : TrialMeans {
  std::array<double, kReportPercentiles.size()> positions{};  // sorted costs, currency units
};

// Index of the sorted cost reported for percentile pct out of n trials: floor(pct/100 * n).
std::size_t position_index(std::size_t n, int pct);

// Sorts the records by cost, cheapest first. The run does this once, after
// the batch; the report, the histogram and every figure of the cost order
// read the sorted records and never reorder them. Only the figures that read
// the total cost in order, taken last, sort them again (sort_totals); its
// positions alone are selected without that sort. scratch, when it
// holds as many records as velt, is the sort's working copy; without it the
// sort takes one of its own up to kSecondCopyMaxRecords records and sorts in
// place past that.
void sort_costs(std::span<TrialRecord> velt, std::span<TrialRecord> scratch = {});

// A trial's total cost: its attempt cost plus replacement (currency units)
// for each of its destructions.
inline double total_cost(const TrialRecord& record, double replacement) {
  return record.cost + static_cast<double>(record.brk) * replacement;
}

// The mean total cost of trials that spent spent (currency units) on their
// attempts and made destructions, each replaced at nojak 억: the report's
// mean. Currency units. Requires trials > 0.
double mean_with_replacements(double spent, std::int64_t destructions, std::size_t trials,
                              double nojak);

// Sorts the records by total cost, cheapest first. This undoes the cost
// order, so the run calls it only after every figure of that order is taken.
// scratch as for sort_costs.
void sort_totals(std::span<TrialRecord> velt, double replacement,
                 std::span<TrialRecord> scratch = {});

// The report's positions of the total cost (currency units). Requires velt
// non-empty and sorted by total cost.
std::array<double, kReportPercentiles.size()> total_positions(std::span<const TrialRecord> velt,
                                                              double replacement);
// The same positions of velt in any order, without sorting it: selected on
// scratch, which this overwrites. Requires scratch.size() >= velt.size().
std::array<double, kReportPercentiles.size()> total_positions(std::span<const TrialRecord> velt,
                                                              double replacement,
                                                              std::span<TrialRecord> scratch);

// Requires velt non-empty and sorted by cost.
ReportFigures compute_report(std::span<const TrialRecord> velt, const Tally& tally, double nojak);

// A 95% interval for each reported position, free of any assumption on the
// distribution: the sorted costs at ranks floor(nq -+ 1.96 sqrt(nq(1 - q))),
// clamped to the batch. Currency units, low then high; none where no ranks
// of the batch reach 95% (position_interval_possible).
using PositionIntervals =
    std::array<std::optional<std::array<double, 2>>, kReportPercentiles.size()>;

// The ranks of the interval of percentile pct out of n trials. Requires n > 0.
std::array<std::size_t, 2> position_interval_ranks(std::size_t n, int pct);

// Whether some ranks of n trials hold percentile pct's true position with
// a chance of at least 95%. The widest, the first and the last trial, miss
// it only when all n fall on one side of it, with chance q^n + (1 - q)^n;
// too few trials beyond the position make that more than 5%. Requires n > 0.
bool position_interval_possible(std::size_t n, int pct);

// Requires velt non-empty and sorted by cost.
PositionIntervals position_intervals(std::span<const TrialRecord> velt);

// The exact expectations of the chain beside the simulation's standard error.
struct ExactBlock : TrialMeans {
  double standard_error = 0.0;  // of the simulated mean, currency units
};

// The model's exact figures for a batch of trials: the mean with the
// replacement value, and the standard error a simulated mean of that many
// trials has. Requires trials > 0.
ExactBlock make_exact_block(const RunModel& model, std::size_t trials);
