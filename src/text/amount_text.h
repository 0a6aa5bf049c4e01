// Amounts in 억 as Korean readers say them, the one home of that rule for
// every text after the report, the chart and the page: below 1조 grouped with
// two decimals ("7,279.12억"); from 1조 the two largest of 조, 경 and 해 the
// amount reaches, the lower one a whole number ("3조 4,512억", "1경 8,914조"),
// left out when it rounds to zero ("5조"); rounding carries into the unit above.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The units amounts are read and written in, largest first, each 10^4 of the
// next: one is 10^zeros 억.
struct AmountUnit {
  std::string_view name;
  int zeros;
  double eok;
};
inline constexpr AmountUnit kAmountUnits[] = {
    {"해", 12, 1e12}, {"경", 8, 1e8}, {"조", 4, 1e4}, {"억", 0, 1.0}};
inline constexpr std::size_t kAmountUnitCount = std::size(kAmountUnits);
inline constexpr double kJoEok = kAmountUnits[kAmountUnitCount - 2].eok;

constexpr bool amount_units_step_by_ten_thousand() {
  for (std::size_t k = 0; k + 1 < kAmountUnitCount; ++k) {
    if (kAmountUnits[k].zeros != kAmountUnits[k + 1].zeros + 4 ||
        kAmountUnits[k].eok != kAmountUnits[k + 1].eok * 1e4) {
      return false;
    }
  }
  return kAmountUnits[kAmountUnitCount - 1].zeros == 0 &&
         kAmountUnits[kAmountUnitCount - 1].eok == 1.0;
}
static_assert(amount_units_step_by_ten_thousand());

// eok as the rule writes it; below 1조 with `decimals` decimals in place of
// two (the chart's axis ticks need as many as their step does). Requires a
// finite eok >= 0 and 0 <= decimals <= 6.
std::string amount_text(double eok, int decimals = 2);

// An amount the user typed: as the rule writes it where that keeps every
// digit given, otherwise the typed digits grouped ("0.004억", "12,345.5억").
// Requires a finite eok >= 0 below 2^53.
std::string typed_amount_text(double eok);
