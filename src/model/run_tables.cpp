/*
 * Fills one run's tables in an order that matters: chances from the star rules, prices from the
 * cube of the level, then the event's discount factors and certain-success stars applied over
 * them, as make_tables does.
 */
#include "model/run_tables.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#include "model/events.h"

namespace {

// Group 2 and 3 cost: T = pow(s + 1, 2.7) * K / divisor, truncated, floored to
// a multiple of 100, plus 1000. The int casts reproduce the 32-bit arithmetic
// the figures are defined by.
double power_price(int star, std::int32_t cube, double divisor) {
  const double t =
      std::pow(static_cast<double>(star + 1), 2.7) * static_cast<double>(cube) / divisor;
  assert(t < 2147483648.0 && "level above the range of the cost formula");
  // Truncation, then integer division, drops the remainder: t = 12345.9 becomes 12345, then 12300,
  // then 13300.
  const auto truncated = static_cast<std::int32_t>(t);
  return static_cast<double>(truncated / 100 * 100 + 1000);
}

}  // namespace

void init_tables(RunTables& tables) {
  for (int s = 0; s < STAR_SLOTS; ++s) {
    tables.psuc[s] = kStarRules[s].psuc;
    tables.pbrk[s] = kStarRules[s].pbrk;
  }
}

void build_price(RunTables& tables, int level) {
  assert(level >= 0 && level <= kMaxLevel);
  const std::int32_t cube = level * level * level;
  for (int s = 0; s < STAR_SLOTS; ++s) {
    switch (kStarRules[s].cost) {
      case CostGroup::kLinear:
        // Dividing before multiplying keeps prices in steps of 100: level 100 at star 0 gives
        // 1000000 / 2500 = 400, so 40000 + 1000 = 41000.
        tables.price[s] = static_cast<double>(cube * (s + 1) / 2500 * 100 + 1000);
        break;
      case CostGroup::kPowerOver400:
      case CostGroup::kPowerOver200:
        tables.price[s] = power_price(s, cube, power_divisor(kStarRules[s].cost));
        break;
    }
  }
}

void apply_event(RunTables& tables, int event, int mvp, int pcbang) {
  if (event < 0 || event > kMaxEvent) return;
  const EventRule& rule = event_rule(event);
  int s = 0;
  // band_factor asserts that the discounts leave its band >= 0.
  for (const PriceBand& band : rule.bands) {
    const double factor = band_factor(band, mvp, pcbang);
    // s carries over between bands, so each band covers the stars after the previous band's
    // last_star up to its own.
    for (; s <= band.last_star; ++s) tables.price[s] *= factor;
  }
  for (s = 0; s < STAR_SLOTS; ++s) {
    if (rule.certain_stars & star_bit(s)) tables.psuc[s] = 100;
  }
}

RunTables make_tables(const RunSettings& settings) {
  RunTables tables;
  init_tables(tables);
  build_price(tables, settings.level);
  apply_event(tables, settings.event, settings.mvp, settings.pcbang);
  return tables;
}
