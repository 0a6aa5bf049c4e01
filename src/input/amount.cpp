#include "input/amount.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/settings.h"

static_assert(kMaxAmountEok == 1e12, "amount_range_text names the maximum as 1조");

std::optional<double> parse_amount_eok(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // from_chars does not tell a number too small for a double from one too
    // large; strtod does: the first rounds to 0 (or a subnormal), the second
    // to infinity.
    value = std::strtod(std::string(token).c_str(), nullptr);
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  if (!(value >= 0.0 && value <= kMaxAmountEok)) return std::nullopt;  // also NaN
  return value + 0.0;                                                  // turns -0 into 0
}

std::string amount_range_text() { return "0부터 1000000000000(1조)까지의 숫자(억 단위)"; }
