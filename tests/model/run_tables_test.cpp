/*
 * Tests how the run tables are built. Prices come from the level and star by the cost formula.
 * apply_event then lays discounts and certain successes over them. init_tables sets the base
 * success and destruction chances. Most cases compare single entries at level 150 with literal
 * figures. One test requires kMaxLevel to be the highest level whose prices still fit in 32 bits,
 * and another requires an event number outside the range to leave the tables unchanged.
 */
#include "model/run_tables.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/events.h"

namespace {

struct PriceCase {
  int level;
  int star;
  double price;
};

TEST(BuildPrice, MatchesTheCostFormula) {
  const PriceCase cases[] = {
      {0, 0, 1000},        {0, 24, 1000},       {1, 0, 1000},        {1, 14, 1000},
      {1, 24, 1000},       {150, 0, 136000},    {150, 9, 1351000},   {150, 10, 5470800},
      {150, 14, 12638400}, {150, 15, 30087200}, {150, 16, 35437900}, {150, 24, 100389000},
      {200, 0, 321000},    {200, 10, 12966500}, {200, 15, 71316500}, {200, 24, 237957700},
      {100, 0, 41000},     {100, 10, 1621600},  {100, 15, 8915400},  {100, 24, 29745500},
  };
  // A fresh table per case keeps one level from leaking into another; prices are compared exactly,
  // so at levels 0 and 1 every star must come out as 1000.
  for (const auto& c : cases) {
    RunTables tables;
    build_price(tables, c.level);
    EXPECT_EQ(tables.price[c.star], c.price) << "level " << c.level << " star " << c.star;
  }
}

// The power formula's intermediate value, before its cast to 32 bits.
double unrounded_power_price(int level, int star) {
  // Stars of the kPowerOver400 group divide by 400, every other star that reaches this helper by
  // 200.
  const double divisor = kStarRules[star].cost == CostGroup::kPowerOver400 ? 400.0 : 200.0;
  // Kept in double so that a value past the 32-bit range shows as such instead of wrapping.
  return std::pow(star + 1.0, 2.7) * (static_cast<double>(level) * level * level) / divisor;
}

// kMaxLevel is the bound of the cost formula over the stars of the rules: a
// star added to the rules whose price no longer fits at kMaxLevel fails here.
TEST(BuildPrice, TheHighestLevelIsTheLastWhosePricesFitIn32Bits) {
  // 2^31, the smallest value a signed 32-bit integer cannot hold.
  const double kInt32Limit = 2147483648.0;
  double highest_next = 0.0;
  for (int s = 0; s < STAR_SLOTS; ++s) {
    if (kStarRules[s].cost == CostGroup::kLinear) {
      // For linear stars the bound is taken on level cubed times (star + 1), the product before
      // any division, which is at least the final price.
      EXPECT_LT(static_cast<double>(kMaxLevel) * kMaxLevel * kMaxLevel * (s + 1), kInt32Limit)
          << "star " << s;
      continue;
    }
    EXPECT_LT(unrounded_power_price(kMaxLevel, s), kInt32Limit) << "star " << s;
    // Tracks the largest power-star value one level higher; if even that fits, the check below
    // fails because kMaxLevel could be raised.
    highest_next = std::max(highest_next, unrounded_power_price(kMaxLevel + 1, s));
  }
  EXPECT_GE(highest_next, kInt32Limit) << "kMaxLevel could be higher";
  RunTables tables;
  build_price(tables, kMaxLevel);
  // Prices at kMaxLevel must rise strictly star by star, which a wrapped value would break.
  for (int s = 1; s < STAR_SLOTS; ++s) {
    EXPECT_GT(tables.price[s], tables.price[s - 1]) << "star " << s;
  }
}

struct EventCase {
  int event;
  int star;
  double price;  // at level 150
};

TEST(ApplyEvent, DiscountsStarsUpToSixteen) {
  const EventCase cases[] = {
      {0, 0, 131920.0},
      {0, 16, 34374763.0},
      {0, 17, 41351300.0},
      {1, 0, 91120.0},
      {1, 16, 23743393.0},
      {1, 17, 28945910.0},
      {2, 0, 131920.0},
      {2, 17, 41351300.0},
      // The 1+1 event keeps the base discount.
      {3, 0, 131920.0},
      {3, 16, 34374763.0},
      {3, 17, 41351300.0},
  };
  for (const auto& c : cases) {
    RunTables tables;
    init_tables(tables);
    build_price(tables, 150);
    // Every case uses mvp 3 and pcbang 0, so event 0 leaves 0.97 of the price: 136000 x 0.97 =
    // 131920 at star 0, while star 17 keeps its full 41351300.
    apply_event(tables, c.event, 3, 0);
    // A tolerance of 1 absorbs rounding of the discounted price.
    EXPECT_NEAR(tables.price[c.star], c.price, 1.0) << "event " << c.event << " star " << c.star;
  }
}

TEST(ApplyEvent, EventOneDiscountsSixteenBy33AndSeventeenBy30Percent) {
  RunTables before, after;
  build_price(before, 150);
  build_price(after, 150);
  apply_event(after, 1, 3, 0);
  // Event 1 subtracts its 0.3 from the 0.97 factor rather than multiplying, giving 0.67 at star
  // 16, while star 17, outside the mvp discount, takes 0.7 alone.
  EXPECT_DOUBLE_EQ(after.price[16], before.price[16] * ((1.0 - 0.03) - 0.3));
  EXPECT_DOUBLE_EQ(after.price[17], before.price[17] * 0.7);
}

TEST(ApplyEvent, EventTwoMakesFiveTenAndFifteenCertain) {
  for (int event = 0; event <= kMaxEvent; ++event) {
    RunTables tables;
    init_tables(tables);
    apply_event(tables, event, 3, 0);
    for (int s = 0; s < STAR_SLOTS; ++s) {
      RunTables fresh;
      init_tables(fresh);
      // Only event 2 changes success chances, and only at stars 5, 10 and 15, to 100; every other
      // entry must equal a freshly initialised table.
      const bool certain = event == 2 && (s == 5 || s == 10 || s == 15);
      EXPECT_EQ(tables.psuc[s], certain ? 100 : fresh.psuc[s])
          << "event " << event << " star " << s;
    }
  }
}

TEST(ApplyEvent, TheDiscountSettingsSetTheBaseFactor) {
  struct Case {
    int event, mvp, pcbang;
    double low, high;  // factors for stars 0..16 and 17..24
  };
  // Factors can reach exactly 0.0, as with event 2 at mvp 100 or event 1 at mvp 50 and pcbang 4,
  // for stars up to 16.
  const Case cases[] = {
      {0, 0, 0, 1.0, 1.0},  {0, 10, 2, 0.8, 1.0},  {1, 0, 0, 0.7, 0.7},
      {1, 50, 4, 0.0, 0.7}, {2, 100, 0, 0.0, 1.0}, {3, 3, 1, 0.92, 1.0},
  };
  for (const auto& c : cases) {
    RunTables base, tables;
    build_price(base, 150);
    build_price(tables, 150);
    apply_event(tables, c.event, c.mvp, c.pcbang);
    EXPECT_NEAR(tables.price[16], base.price[16] * c.low, 1e-6) << "event " << c.event;
    EXPECT_NEAR(tables.price[17], base.price[17] * c.high, 1e-6) << "event " << c.event;
    // A factor of exactly zero must not leave a negative zero in the price, which the signbit
    // check below catches.
    EXPECT_GE(tables.price[0], 0.0) << "event " << c.event << " mvp " << c.mvp;
    EXPECT_FALSE(std::signbit(tables.price[0])) << "event " << c.event << " mvp " << c.mvp;
  }
}

TEST(ApplyEvent, UnknownEventChangesNothing) {
  RunTables tables;
  init_tables(tables);
  build_price(tables, 150);
  const RunTables before = tables;
  // kEventCount and -1 lie outside the events the other tests loop over; both calls together must
  // leave prices and chances exactly as they were.
  apply_event(tables, kEventCount, 3, 0);
  apply_event(tables, -1, 3, 0);
  for (int s = 0; s < STAR_SLOTS; ++s) {
    EXPECT_EQ(tables.price[s], before.price[s]);
    EXPECT_EQ(tables.psuc[s], before.psuc[s]);
  }
}

// Base chances before any event: success falls from 95 at star 0 to 1 at star 24, and destruction
// is 0 through star 11, then rises from 1 at 12 to 40 at 24.
TEST(InitTables, ChanceTablesHaveTheirShape) {
  RunTables tables;
  init_tables(tables);
  EXPECT_EQ(tables.psuc[0], 95);
  EXPECT_EQ(tables.psuc[2], 85);
  EXPECT_EQ(tables.psuc[3], 85);
  EXPECT_EQ(tables.psuc[14], 30);
  EXPECT_EQ(tables.psuc[21], 30);
  EXPECT_EQ(tables.psuc[24], 1);
  for (int s = 0; s <= 11; ++s) EXPECT_EQ(tables.pbrk[s], 0) << "star " << s;
  EXPECT_EQ(tables.pbrk[12], 1);
  EXPECT_EQ(tables.pbrk[20], 10);
  EXPECT_EQ(tables.pbrk[24], 40);
}

}  // namespace
