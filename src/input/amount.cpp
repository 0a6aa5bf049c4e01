#include "input/amount.h"

#include <cmath>
#include <string>

#include "model/settings.h"
#include "text/number_conversion.h"

static_assert(kMaxAmountEok == 1e12, "amount_range_text names the maximum as 1조");

std::optional<double> parse_amount_eok(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  // A number too small for a double reads as 0, one too large as infinity.
  const std::optional<double> parsed = parse_double(token);
  if (!parsed) return std::nullopt;
  const double value = *parsed;
  if (!(value >= 0.0 && value <= kMaxAmountEok)) return std::nullopt;  // also NaN
  return value + 0.0;                                                  // turns -0 into 0
}

std::string amount_range_text() { return "0부터 1000000000000(1조)까지의 숫자(억 단위)"; }
