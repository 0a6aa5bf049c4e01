// A set of items in one file, one item per line:
//   level start target nojak [event] [stc=N] [mvp=N] [pcbang=N] ["name"]
// fields separated by spaces, tabs or commas; '#' starts a comment outside a
// name; blank lines are skipped. Each value takes the dialogue's checks and
// messages, so a line is refused exactly as the same answer would be.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "model/plan_item.h"
#include "model/settings.h"

// The longest name, in terminal columns, so that the set's tables keep
// within the text's width.
inline constexpr int kMaxPlanNameColumns = 20;
// The most bytes a set's file may hold; more is refused unread, so an
// endless standard input cannot use up memory.
inline constexpr std::size_t kMaxPlanFileBytes = std::size_t{1} << 20;

// The items of text, each line's stc, mvp and pcbang defaulting to those of
// defaults (the run's options). On a bad line returns false with error
// "N번째 줄, <field>: <message>" (or "N번째 줄: <message>" for a fault of
// the line as a whole) and items unspecified.
bool parse_plan_text(std::string_view text, const RunSettings& defaults,
                     std::vector<PlanItem>& items, std::string& error);

// Why value cannot stand as one of a line's five values, "" when it can: it
// holds a character that splits or ends a field. Whether the value is one
// is the dialogue's check.
std::string plan_value_error(std::string_view value);

// Why name cannot stand as an item's quoted name, "" when it can: empty,
// a control character, a quote, or wider than kMaxPlanNameColumns.
std::string plan_name_error(std::string_view name);

// Reads the whole of in into text, at most kMaxPlanFileBytes. Returns false
// with a Korean error when it cannot be read or is too long; source names
// the file in that message.
bool read_plan_stream(std::istream& in, const std::string& source, std::string& text,
                      std::string& error);
