// The event modes as data: how each one prices attempts by star range and
// what it changes in the rules. The price adjustment, the check of the
// discounts, the attempt rule and every text that names or counts the events
// read these definitions, so a new event is one entry here (with its bands).
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string>

#include "model/star_rules.h"

// The price factor of one range of stars, in percent of the price:
// 100 - percent_off, less the mvp and pcbang discounts where base_discount.
struct PriceBand {
  int last_star;       // the band runs from the end of the one before it up to this star
  bool base_discount;  // takes the mvp and pcbang discounts
  int percent_off;     // a discount of the event's own, in percent
};

struct EventRule {
  const char* label;                 // as the dialogue's question names it
  std::span<const PriceBand> bands;  // in star order; the last ends at STAR_SLOTS - 1
  std::uint32_t certain_stars;       // bit s set: psuc at star s becomes 100
  int double_step_through;           // a success at a star up to this one climbs two; -1: never
};

// The last star whose price takes the base discount.
inline constexpr int kLastDiscountedStar = 16;

constexpr std::uint32_t star_bit(int star) { return std::uint32_t{1} << star; }

// The price bands the events point at, as many as each one needs. An event
// that leaves prices alone takes the base discount up to kLastDiscountedStar
// and the full price above it.
inline constexpr PriceBand kBasePrices[] = {{kLastDiscountedStar, true, 0},
                                            {STAR_SLOTS - 1, false, 0}};
inline constexpr PriceBand kThirtyOffPrices[] = {{kLastDiscountedStar, true, 30},
                                                 {STAR_SLOTS - 1, false, 30}};

// Indexed by the event number the user types.
inline constexpr EventRule kEvents[] = {
    // 0: none.
    {"없음", kBasePrices, 0, -1},
    // 1: 30% off every attempt, on top of the base discount where that applies.
    {"30%할인", kThirtyOffPrices, 0, -1},
    // 2: stars 5, 10 and 15 succeed for certain.
    {"5,10,15 100%", kBasePrices, star_bit(5) | star_bit(10) | star_bit(15), -1},
    // 3: "1+1", a success up to star 10 climbs two stars.
    {"1+1", kBasePrices, 0, 10},
};

inline constexpr int kEventCount = static_cast<int>(std::size(kEvents));
inline constexpr int kMaxEvent = kEventCount - 1;

static_assert(STAR_SLOTS <= 32, "EventRule::certain_stars holds one bit per star, 32 at most");

constexpr bool events_are_consistent() {
  for (const EventRule& event : kEvents) {
    int first = 0;
    if (event.label == nullptr) return false;
    for (const PriceBand& band : event.bands) {
      if (band.last_star < first || band.percent_off < 0 || band.percent_off > 100) return false;
      // No band straddles the end of the base discount, which every text
      // about the discounts names as one star.
      if (band.base_discount != (band.last_star <= kLastDiscountedStar)) return false;
      first = band.last_star + 1;
    }
    if (first != STAR_SLOTS) return false;
    if (event.certain_stars >> (STAR_SLOTS - 1) >> 1 != 0) return false;
    if (event.double_step_through >= STAR_SLOTS) return false;
  }
  return true;
}
static_assert(events_are_consistent(), "an event of kEvents does not fit the stars of kStarRules");

// Requires 0 <= event <= kMaxEvent.
const EventRule& event_rule(int event);

// The base discount factor F = (1 - mvp/100) - pcbang/20.
double base_factor(int mvp, int pcbang);

// The band's factor in whole percent of the price, computed exactly; negative
// when the discounts add up to more than the whole price.
int band_percent(const PriceBand& band, int mvp, int pcbang);

// The band's factor as applied to prices. Requires band_percent >= 0.
double band_factor(const PriceBand& band, int mvp, int pcbang);

// Whether the event can take the discounts: no price band of it may get a
// negative factor. Returns a Korean message when one does, empty otherwise.
// Requires 0 <= event <= kMaxEvent.
std::string check_discounts(int event, int mvp, int pcbang);
