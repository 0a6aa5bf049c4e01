// Amounts the user types in 억: the replacement value, and any other amount
// an option takes. One bound, kMaxAmountEok, for all of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A whole token as an amount in [0, kMaxAmountEok]; a leading '+' is allowed.
// A number too small for a double is 0; NaN, infinities and anything
// else are refused.
std::optional<double> parse_amount_eok(std::string_view token);

// What an amount may be, for messages: "0부터 1000000000000(1조)까지의
// 숫자(억 단위)".
std::string amount_range_text();
