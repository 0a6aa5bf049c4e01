/*
 * Checks check_discounts, whose empty result means a combination is accepted, against the event
 * definitions. A table of settings pins single answers. An exhaustive sweep over every event, mvp
 * and pcbang up to their maxima requires acceptance exactly when neither the base factor nor any
 * of the event's band percentages is negative. Each accepted combination, once applied, must leave
 * every price non-negative and not negative zero.
 */
#include "model/events.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/run_tables.h"
#include "model/settings.h"

namespace {

TEST(CheckDiscounts, RejectsNegativeFactorsOfTheChosenEvent) {
  // ok holds whether check_discounts should return an empty result for this event, mvp and pcbang.
  struct Case {
    int event, mvp, pcbang;
    bool ok;
  };
  const Case cases[] = {
      {0, 3, 0, true},    {0, 100, 0, true},  {0, 0, 20, true},   {0, 50, 10, true},
      {0, 51, 10, false}, {0, 100, 1, false}, {2, 100, 1, false}, {3, 90, 3, false},
      {1, 70, 0, true},   {1, 50, 4, true},   {1, 71, 0, false},  {1, 3, 14, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_discounts(c.event, c.mvp, c.pcbang).empty(), c.ok)
        << "event " << c.event << " mvp " << c.mvp << " pcbang " << c.pcbang;
  }
}

// The check and the price adjustment read the same event definitions: every
// accepted combination leaves every price factor >= 0 and every refused one
// would make one negative.
TEST(CheckDiscounts, AcceptsExactlyTheCombinationsWithNoNegativeFactor) {
  RunTables base;
  build_price(base, 150);
  for (int event = 0; event <= kMaxEvent; ++event) {
    for (int mvp = 0; mvp <= kMaxMvp; ++mvp) {
      for (int pcbang = 0; pcbang <= kMaxPcbang; ++pcbang) {
        const bool accepted = check_discounts(event, mvp, pcbang).empty();
        // The base factor is a double, so rounding noise just below zero must not count as
        // negative.
        bool negative = base_factor(mvp, pcbang) < -1e-12;
        for (const PriceBand& band : event_rule(event).bands) {
          negative |= band_percent(band, mvp, pcbang) < 0;
        }
        ASSERT_EQ(accepted, !negative)
            << "event " << event << " mvp " << mvp << " pcbang " << pcbang;
        // Refused combinations are never applied, so only accepted ones get price checks.
        if (!accepted) continue;
        // Each combination starts from a copy of the undiscounted prices so that discounts never
        // stack across iterations.
        RunTables tables = base;
        apply_event(tables, event, mvp, pcbang);
        for (int s = 0; s < STAR_SLOTS; ++s) {
          ASSERT_GE(tables.price[s], 0.0)
              << "event " << event << " mvp " << mvp << " pcbang " << pcbang << " star " << s;
          // signbit catches -0.0, which a factor of exactly zero can produce and which passes the
          // >= 0 check above.
          ASSERT_FALSE(std::signbit(tables.price[s])) << "event " << event << " star " << s;
        }
      }
    }
  }
}

}  // namespace
