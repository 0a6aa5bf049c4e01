// The radix sort by cost alone, as the tests and the sort's benchmark hold
// it against std::stable_sort; the program sorts through sort_costs.
#pragma once

#include <span>

#include "sampling/record_sort.h"

// Sorts records by cost, cheapest first, as sort_by_value does.
inline void sort_by_cost(std::span<TrialRecord> records, std::span<TrialRecord> scratch) {
  sort_by_value(records, scratch, [](const TrialRecord& r) { return r.cost; });
}
