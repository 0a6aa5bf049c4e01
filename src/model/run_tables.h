// The tables of one run: per-star chances from the rules, the cost of one
// attempt from the level requirement, and the event's changes to both.
#pragma once

#include "model/settings.h"
#include "model/star_rules.h"

// The highest level requirement whose cost arithmetic stays inside 32 bits
// at every star (checked by the tests against the cost formula).
inline constexpr int kMaxLevel = 416;

// Per-star chances in percent and the cost of one attempt in currency units.
struct RunTables {
  int psuc[STAR_SLOTS] = {};
  int pbrk[STAR_SLOTS] = {};
  double price[STAR_SLOTS] = {};
};

// Fills psuc and pbrk from the star rules.
void init_tables(RunTables& tables);

// Fills price from the level requirement. Requires 0 <= level <= kMaxLevel.
void build_price(RunTables& tables, int level);

// Applies the event's changes to price and psuc; an unknown event changes
// nothing. Requires discounts that leave every band of the event >= 0
// (see check_discounts). Call once, after build_price.
void apply_event(RunTables& tables, int event, int mvp, int pcbang);

// init_tables, build_price and apply_event for the given settings.
RunTables make_tables(const RunSettings& settings);
