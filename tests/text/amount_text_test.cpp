#include "text/amount_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AmountText, WritesEokBelowOneJoAndTheTwoLargestUnitsFromThere) {
  const struct {
    double eok;
    const char* text;
  } cases[] = {
      {0.0, "0.00억"},
      {0.004, "0.00억"},
      {0.58, "0.58억"},
      {7279.123, "7,279.12억"},
      {9999.994, "9,999.99억"},
      {9999.995, "1조"},  // the double is a little above 9,999.995: it rounds up, and carries
      {9999.996, "1조"},
      {10000.0, "1조"},
      {34512.4, "3조 4,512억"},
      {50000.2, "5조"},  // a lower unit that rounds to zero is left out
      {19999.6, "2조"},  // 1조 9,999.6억: the 억 carry into 조
      {99999999.4, "9,999조 9,999억"},
      {99999999.5, "1경"},  // 1경 − 0.5억 carries twice
      {1e8, "1경"},
      {189135779.17, "1경 8,914조"},
      {2e8, "2경"},
      {1e12, "1해"},
      {2.0310e12, "2해 310경"},
      {1.2345e16, "12,345해"},
  };
  for (const auto& c : cases) EXPECT_EQ(amount_text(c.eok), c.text) << c.eok;
}

TEST(AmountText, TakesTheDecimalsAnAxisStepNeedsBelowOneJo) {
  EXPECT_EQ(amount_text(2500.0, 0), "2,500억");
  EXPECT_EQ(amount_text(0.25, 2), "0.25억");
  EXPECT_EQ(amount_text(0.125, 3), "0.125억");
  EXPECT_EQ(amount_text(9999.6, 0), "1조");
  EXPECT_EQ(amount_text(5e7, 0), "5,000조");
  EXPECT_EQ(amount_text(1.2e9, 0), "12경");
}

TEST(TypedAmountText, KeepsTheDigitsTheRuleWouldRoundAway) {
  const struct {
    double eok;
    const char* text;
  } cases[] = {
      {300.0, "300.00억"}, {0.004, "0.004억"},
      {2.5, "2.50억"},     {12345.5, "12,345.5억"},
      {20000.0, "2조"},    {12000.0, "1조 2,000억"},
      {1e12, "1해"},       {123456789.0, "123,456,789억"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_amount_text(c.eok), c.text) << c.eok;
}

}  // namespace
