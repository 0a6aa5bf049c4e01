// One item of a set: the settings of its own run, and what the user calls it.
#pragma once

#include <cstddef>
#include <string>

#include "model/settings.h"

// The most items one set holds.
inline constexpr std::size_t kMaxPlanItems = 64;

struct PlanItem {
  RunSettings settings;  // in their domains, with discounts the event can take
  std::string name;      // empty when none was given
  int line = 0;          // of the file it came from, from 1; 0 for none
};

// How an item is called in tables and messages: its name, or "N번" for the
// item at index (from 0) when it has none.
inline std::string plan_item_label(const PlanItem& item, std::size_t index) {
  return item.name.empty() ? std::to_string(index + 1) + "번" : item.name;
}
