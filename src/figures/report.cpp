/*
 * Turns a batch of trial records into the report's figures. It gives the mean with replacement
 * value, destructions and attempts per trial from the tally, and cost positions at the reported
 * percentiles with distribution-free 95% intervals, beside the chain's exact block. Most readers
 * require velt sorted by cost, as sort_costs leaves it. sort_totals reorders by total cost, so it
 * must follow every cost-order figure. The scratch overload of total_positions reads the same
 * ranks without reordering. position_index fixes the rank that each percentile reads, for cost and
 * total positions alike.
 */
#include "figures/report.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "model/settings.h"
#include "sampling/record_sort.h"

namespace {

// Only the asserts use it, so builds where NDEBUG removes them would otherwise warn of an unused
// function.
[[maybe_unused]] bool cheaper(const TrialRecord& a, const TrialRecord& b) {
  return a.cost < b.cost;
}

}  // namespace

// Integer floor of n * pct / 100, always below n for pct under 100: with n = 1000, pct 99 reads
// index 990; with n = 50, pct 1 reads index 0.
std::size_t position_index(std::size_t n, int pct) {
  return n * static_cast<std::size_t>(pct) / 100;
}

namespace {

// Sorts velt by value with the radix sort where a working copy is at hand or
// affordable, else in place with std::sort.
template <class Value>
void sort_records(std::span<TrialRecord> velt, std::span<TrialRecord> scratch, Value value) {
  // A caller's scratch comes first; failing that, a copy of its own up to kSecondCopyMaxRecords;
  // past that, std::sort works in place with no copy.
  if (scratch.size() >= velt.size()) {
    sort_by_value(velt, scratch, value);
  } else if (velt.size() <= kSecondCopyMaxRecords) {
    std::vector<TrialRecord> own(velt.size());
    sort_by_value(velt, own, value);
  } else {
    std::sort(velt.begin(), velt.end(),
              [&](const TrialRecord& a, const TrialRecord& b) { return value(a) < value(b); });
  }
}

}  // namespace

void sort_costs(std::span<TrialRecord> velt, std::span<TrialRecord> scratch) {
  sort_records(velt, scratch, [](const TrialRecord& r) { return r.cost; });
}

void sort_totals(std::span<TrialRecord> velt, double replacement, std::span<TrialRecord> scratch) {
  assert(replacement >= 0.0);
  sort_records(velt, scratch,
               [replacement](const TrialRecord& r) { return total_cost(r, replacement); });
}

double mean_with_replacements(double spent, std::int64_t destructions, std::size_t trials,
                              double nojak) {
  assert(trials > 0);
  const auto n = static_cast<double>(trials);
  // destructions * (1e8 / n) * nojak is the mean replacement value per trial.
  return static_cast<double>(destructions) * (kEok / n) * nojak + spent / n;
}

std::array<double, kReportPercentiles.size()> total_positions(std::span<const TrialRecord> velt,
                                                              double replacement) {
  assert(!velt.empty());
  std::array<double, kReportPercentiles.size()> positions{};
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    positions[k] =
        total_cost(velt[position_index(velt.size(), kReportPercentiles[k])], replacement);
  }
  return positions;
}

std::array<double, kReportPercentiles.size()> total_positions(std::span<const TrialRecord> velt,
                                                              double replacement,
                                                              std::span<TrialRecord> scratch) {
  assert(!velt.empty() && scratch.size() >= velt.size());
  std::array<std::size_t, kReportPercentiles.size()> ranks{};
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    ranks[k] = position_index(velt.size(), kReportPercentiles[k]);
  }
  return values_at_ranks(velt, scratch, ranks, [replacement](const TrialRecord& r) {
    return total_cost(r, replacement);
  });
}

ReportFigures compute_report(std::span<const TrialRecord> velt, const Tally& tally, double nojak) {
  assert(!velt.empty());
  assert(std::is_sorted(velt.begin(), velt.end(), cheaper));
  const auto n = static_cast<double>(velt.size());
  // Summed cheapest first, so the figure does not depend on the trial order.
  double spent = 0.0;
  for (const TrialRecord& record : velt) spent += record.cost;

  ReportFigures figures;
  // tally.brk() counts the destructions of the whole batch, so their replacement value is spread
  // over all n trials.
  figures.mean = mean_with_replacements(spent, tally.brk(), velt.size(), nojak);
  figures.destructions = static_cast<double>(tally.brk()) / n;
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    figures.positions[k] = velt[position_index(velt.size(), kReportPercentiles[k])].cost;
  }
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    figures.attempts[k] = static_cast<double>(tally.attempts[kReportedStars[k]]) / n;
  }
  return figures;
}

std::array<std::size_t, 2> position_interval_ranks(std::size_t n, int pct) {
  assert(n > 0);
  const double nq = static_cast<double>(n) * pct / 100.0;
  // 1.959963984540054 is the 1.96 of the header's formula. With n = 1000 and pct 50, nq = 500 and
  // spread = 1.96 * sqrt(250) ≈ 30.99, giving ranks 469 and 530.
  const double spread = 1.959963984540054 * std::sqrt(nq * (1.0 - pct / 100.0));
  const auto rank = [n](double r) {
    // Clamping keeps both ranks inside the batch when the spread runs past either end, as it does
    // for small n or extreme pct.
    return static_cast<std::size_t>(std::clamp(std::floor(r), 0.0, static_cast<double>(n - 1)));
  };
  return {rank(nq - spread), rank(nq + spread)};
}

bool position_interval_possible(std::size_t n, int pct) {
  assert(n > 0 && pct > 0 && pct < 100);
  const double q = pct / 100.0;
  const auto trials = static_cast<double>(n);
  // For pct 1 this holds only from n = 299 on (0.99^299 ≈ 0.0495), so smaller batches leave that
  // position's interval empty.
  return std::pow(q, trials) + std::pow(1.0 - q, trials) <= 0.05;
}

PositionIntervals position_intervals(std::span<const TrialRecord> velt) {
  assert(!velt.empty());
  assert(std::is_sorted(velt.begin(), velt.end(), cheaper));
  PositionIntervals intervals{};
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    // Skipped positions stay nullopt in the result.
    if (!position_interval_possible(velt.size(), kReportPercentiles[k])) continue;
    const auto [low, high] = position_interval_ranks(velt.size(), kReportPercentiles[k]);
    intervals[k] = std::array{velt[low].cost, velt[high].cost};
  }
  return intervals;
}

ExactBlock make_exact_block(const RunModel& model, std::size_t trials) {
  assert(trials > 0);
  const ExactTotal total = exact_total(model);
  ExactBlock block;
  block.mean = total.mean;
  block.destructions = model.exact.brk;
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    block.attempts[k] = model.exact.attempts[kReportedStars[k]];
  }
  // Standard error of a mean of trials independent draws: sd 100 over 10000 trials gives 1.
  block.standard_error = total.sd / std::sqrt(static_cast<double>(trials));
  return block;
}
