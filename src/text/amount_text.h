// Amounts in 억 as Korean readers say them, the one home of that rule for
// every text after the report, the chart and the page: below 1조 grouped with
// two decimals ("7,279.12억"); from 1조 the two largest of 조, 경 and 해 the
// amount reaches, the lower one a whole number ("3조 4,512억", "1경 8,914조"),
// left out when it rounds to zero ("5조"); rounding carries into the unit above.
#pragma once

#include <string>

// The units above 억, in 억.
inline constexpr double kJoEok = 1e4;
inline constexpr double kGyeongEok = 1e8;
inline constexpr double kHaeEok = 1e12;

// eok as the rule writes it; below 1조 with `decimals` decimals in place of
// two (the chart's axis ticks need as many as their step does). Requires a
// finite eok >= 0 and 0 <= decimals <= 6.
std::string amount_text(double eok, int decimals = 2);

// An amount the user typed: as the rule writes it where that keeps every
// digit given, otherwise the typed digits grouped ("0.004억", "12,345.5억").
// Requires a finite eok >= 0 below 2^53.
std::string typed_amount_text(double eok);
