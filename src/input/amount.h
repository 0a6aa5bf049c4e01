// Amounts the user types in 억: the replacement value, and any other amount
// an option takes. One bound, kMaxAmountEok, for all of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A whole token as an amount in [0, kMaxAmountEok]; a leading '+' is allowed.
// Either a plain number ("2.5", "1e3"; one too small for a double is 0; NaN
// and infinities are refused), or the way people write amounts: parts of a
// number and a unit 억, 조 (10^4 억), 경 (10^8 억) or 해 (10^12 억), units
// strictly decreasing ("2.5억", "1.5조", "1조2000억"), the last number
// without a unit counting as 억 ("1조2000"); grouping commas of three digits
// ("12,345.6"); spaces between a number and its unit or between the parts
// ("1조 2000억"). A fraction only in the last part, and every part after the
// first below 10000. The result is the double nearest to the typed value.
std::optional<double> parse_amount_eok(std::string_view token);

// Whether text ends with one of the units an amount is written in.
bool ends_with_amount_unit(std::string_view text);

// What an amount may be, for the help: "0부터 1해(1000000000000억)까지의
// 숫자(단위가 없으면 억)".
std::string amount_range_text();

// The forms an amount may take, for the help: "예: 2.5, 2.5억, …".
std::string amount_forms_text();

// The message for a refused amount, one line short of 80 columns after the
// program's name: "<subject> 0부터 1해까지 억 단위로 입력하세요(예: …).".
std::string amount_rejection(std::string_view subject);
