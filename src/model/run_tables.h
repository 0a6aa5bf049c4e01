// The tables of one run: per-star chances from the rules, the cost of one
// attempt from the level requirement, and the event's changes to both.
#pragma once

#include <array>

#include "model/settings.h"
#include "model/star_rules.h"

// The power formula's divisor for a cost group (0 for the linear group).
constexpr double power_divisor(CostGroup group) {
  return group == CostGroup::kPowerOver400   ? 400.0
         : group == CostGroup::kPowerOver200 ? 200.0
                                             : 0.0;
}

namespace cost_range_detail {

// ln and exp by series, good to about 1e-15 here: std::pow is not usable in
// a constant expression, and the check below keeps a wide margin anyway.
constexpr double ln(double x) {
  int halvings = 0;
  while (x >= 2.0) {
    x /= 2.0;
    ++halvings;
  }
  const double y = (x - 1.0) / (x + 1.0);
  double term = y, sum = 0.0;
  for (int n = 1; n < 80; n += 2) {
    sum += term / n;
    term *= y * y;
  }
  return 2.0 * sum + halvings * 0.69314718055994530942;
}

constexpr double exp(double x) {
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 60; ++n) {
    term *= x / n;
    sum += term;
  }
  return sum;
}

// What the cube of the level is multiplied by at each star before the
// cost formula truncates: (s + 1) for the linear group, (s + 1)^2.7 over the
// divisor for the power groups. Computed once, so that searching the levels
// stays cheap for the compiler.
constexpr std::array<double, STAR_SLOTS> cube_factors() {
  std::array<double, STAR_SLOTS> factors{};
  for (int s = 0; s < STAR_SLOTS; ++s) {
    const CostGroup group = kStarRules[s].cost;
    factors[s] = group == CostGroup::kLinear ? s + 1.0
                                             : exp(2.7 * ln(s + 1.0)) / power_divisor(group);
  }
  return factors;
}

// Whether every intermediate value of the cost formula fits a 32-bit int at
// this level, with a margin of one in a million.
constexpr bool prices_fit(int level, const std::array<double, STAR_SLOTS>& factors) {
  const double cube = static_cast<double>(level) * level * level;
  if (cube >= 2147483648.0) return false;
  for (double factor : factors) {
    if (cube * factor >= 2147483648.0 * (1.0 - 1e-6)) return false;
  }
  return true;
}

// The highest level at which prices_fit holds; the cost formula grows with
// the level, so it is the first level that does not fit, less one.
constexpr int highest_fitting_level() {
  const std::array<double, STAR_SLOTS> factors = cube_factors();
  int level = 0;
  while (prices_fit(level + 1, factors)) ++level;
  return level;
}

}  // namespace cost_range_detail

// The highest level requirement whose cost arithmetic stays inside 32 bits
// at every star, computed from the star rules when the program compiles; the
// tests pin it exactly against the cost formula itself.
inline constexpr int kMaxLevel = cost_range_detail::highest_fitting_level();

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
