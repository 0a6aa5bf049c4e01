// The per-star rules of enhancement as one table of data. The attempt rule,
// the run's tables, the chain, the engines and the texts all take their star
// range and their per-star behaviour from here: a star is added by adding a
// row, and the table's consistency is checked when it compiles.
#pragma once

#include <cstdint>
#include <iterator>

// What a failure that does not destroy the item does to the star.
// Neither enum has a zero value, so a row that leaves a field out does not
// build (see star_rules_are_consistent).
enum class Failure : std::uint8_t {
  kKeep = 1,  // star and chance stay
  kDrop,      // star down by one, chance up by one
};

// Which cost formula prices an attempt at the star (see run_tables.cpp).
enum class CostGroup : std::uint8_t { kLinear = 1, kPowerOver400, kPowerOver200 };

struct StarRule {
  int psuc;                // success chance in percent, before the stc bonus
  int pbrk;                // destruction chance in percent, rolled only after a failure
  bool rolls_destruction;  // a failure draws the destruction test (also where pbrk is 0)
  Failure failure;
  CostGroup cost;
};

// One row per star, from star 0.
inline constexpr StarRule kStarRules[] = {
    // psuc, pbrk, rolls_destruction, failure, cost              star
    {95, 0, false, Failure::kKeep, CostGroup::kLinear},        // 0
    {90, 0, false, Failure::kKeep, CostGroup::kLinear},        // 1
    {85, 0, false, Failure::kKeep, CostGroup::kLinear},        // 2
    {85, 0, false, Failure::kKeep, CostGroup::kLinear},        // 3
    {80, 0, false, Failure::kKeep, CostGroup::kLinear},        // 4
    {75, 0, false, Failure::kKeep, CostGroup::kLinear},        // 5
    {70, 0, false, Failure::kDrop, CostGroup::kLinear},        // 6
    {65, 0, false, Failure::kDrop, CostGroup::kLinear},        // 7
    {60, 0, false, Failure::kDrop, CostGroup::kLinear},        // 8
    {55, 0, false, Failure::kDrop, CostGroup::kLinear},        // 9
    {50, 0, false, Failure::kKeep, CostGroup::kPowerOver400},  // 10
    {45, 0, true, Failure::kDrop, CostGroup::kPowerOver400},   // 11
    {40, 1, true, Failure::kDrop, CostGroup::kPowerOver400},   // 12
    {35, 2, true, Failure::kDrop, CostGroup::kPowerOver400},   // 13
    {30, 2, true, Failure::kDrop, CostGroup::kPowerOver400},   // 14
    {30, 3, true, Failure::kKeep, CostGroup::kPowerOver200},   // 15
    {30, 3, true, Failure::kDrop, CostGroup::kPowerOver200},   // 16
    {30, 3, true, Failure::kDrop, CostGroup::kPowerOver200},   // 17
    {30, 4, true, Failure::kDrop, CostGroup::kPowerOver200},   // 18
    {30, 4, true, Failure::kDrop, CostGroup::kPowerOver200},   // 19
    {30, 10, true, Failure::kKeep, CostGroup::kPowerOver200},  // 20
    {30, 10, true, Failure::kDrop, CostGroup::kPowerOver200},  // 21
    {3, 20, true, Failure::kDrop, CostGroup::kPowerOver200},   // 22
    {2, 30, true, Failure::kDrop, CostGroup::kPowerOver200},   // 23
    {1, 40, true, Failure::kDrop, CostGroup::kPowerOver200},   // 24
};

// The number of stars with rules: the length of psuc, pbrk and price. It is
// also the highest start or target star, one above the last star with rules.
inline constexpr int STAR_SLOTS = static_cast<int>(std::size(kStarRules));
// Where a destroyed item's replacement starts.
inline constexpr int kRestartStar = 12;
// After this many drops in a row the next attempt succeeds without a draw.
inline constexpr int kCertainAfterDrops = 2;
// chance takes the values 0 .. kCertainAfterDrops.
inline constexpr int kChanceLevels = kCertainAfterDrops + 1;

// The table describes a chain the engines can run: chances are percentages,
// only stars that roll for destruction can destroy, star 0 cannot drop, and a
// replacement never starts above a star that destroyed its predecessor (so a
// destruction always leaves the trial short of its target).
constexpr bool star_rules_are_consistent() {
  if (STAR_SLOTS < 1 || kRestartStar < 0 || kRestartStar >= STAR_SLOTS) return false;
  for (int s = 0; s < STAR_SLOTS; ++s) {
    const StarRule& rule = kStarRules[s];
    if (rule.psuc < 1 || rule.psuc > 100 || rule.pbrk < 0 || rule.pbrk > 100) return false;
    if (rule.pbrk > 0 && !rule.rolls_destruction) return false;
    if (rule.pbrk > 0 && s < kRestartStar) return false;
    if (s == 0 && rule.failure == Failure::kDrop) return false;
    if (rule.failure != Failure::kKeep && rule.failure != Failure::kDrop) return false;
    if (rule.cost != CostGroup::kLinear && rule.cost != CostGroup::kPowerOver400 &&
        rule.cost != CostGroup::kPowerOver200) {
      return false;
    }
  }
  return true;
}
static_assert(star_rules_are_consistent(), "kStarRules does not describe a runnable chain");
