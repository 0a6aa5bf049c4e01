// The enhancement tables: per-star chances, the cost formula and the event
// adjustments.
#pragma once

#include "model/settings.h"

inline constexpr int MAX_LEVEL = 416;  // above this the cost formula leaves 32 bits
inline constexpr int MAX_EVENT = 3;

// Fills psuc and pbrk with the constant chance tables.
void init_tables(Tables& tables);

// Fills price[0..24] from the level requirement. Requires 0 <= level <= MAX_LEVEL.
void build_price(Tables& tables, int level);

// The base discount factor F = (1 - mvp/100) - pcbang/20.
double base_factor(int mvp, int pcbang);

// Applies the event's changes to price and psuc. Call once, after build_price.
void apply_event(Tables& tables, int event, int mvp, int pcbang);

// init_tables, build_price and apply_event for the given settings.
Tables make_tables(const RunSettings& settings);
