#include "input/amount.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/settings.h"
#include "text/amount_text.h"
#include "text/number_conversion.h"

static_assert(kMaxAmountEok == 1e12, "the messages name the maximum as 1해");

namespace {

// Above every unit: the first part may take any of them.
constexpr int kAboveUnits = kAmountUnits[0].zeros + 4;

// A part's count in 억 below the next larger unit.
constexpr std::size_t kUnitDigits = 4;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of one part's number, its grouping commas left out.
struct Count {
  std::string whole;
  std::string fraction;
};

// Takes a number with optional grouping commas and an optional fraction off
// the front of text. A comma stands after the first one to three digits and
// after every three digits that follow, as grouping writes them, so that
// "1,00" or "1,0000" are refused rather than read as some other amount.
std::optional<Count> take_count(std::string_view& text) {
  Count count;
  std::size_t k = 0;
  std::size_t group = 0;  // digits since the start or the last comma
  bool grouped = false;
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (is_digit(c)) {
      count.whole += c;
      ++group;
      continue;
    }
    if (c != ',') break;
    if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
    grouped = true;
    group = 0;
  }
  if (count.whole.empty() || (grouped && group != 3)) return std::nullopt;
  if (k < text.size() && text[k] == '.') {
    for (++k; k < text.size() && is_digit(text[k]); ++k) count.fraction += text[k];
    if (count.fraction.empty()) return std::nullopt;
  }
  text.remove_prefix(k);
  return count;
}

std::size_t take_spaces(std::string_view& text) {
  const std::size_t spaces = std::min(text.find_first_not_of(' '), text.size());
  text.remove_prefix(spaces);
  return spaces;
}

// The unit at the front of text, taken off it; kAboveUnits where there is none.
int take_unit(std::string_view& text) {
  for (const AmountUnit& unit : kAmountUnits) {
    if (text.substr(0, unit.name.size()) == unit.name) {
      text.remove_prefix(unit.name.size());
      return unit.zeros;
    }
  }
  return kAboveUnits;
}

// a + b, both whole decimal numbers.
std::string decimal_sum(const std::string& a, const std::string& b) {
  std::string sum;
  int carry = 0;
  for (std::size_t k = 0; k < std::max(a.size(), b.size()) || carry != 0; ++k) {
    const int digit = carry + (k < a.size() ? a[a.size() - 1 - k] - '0' : 0) +
                      (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
    sum += static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  return {sum.rbegin(), sum.rend()};
}

// A written amount ("1조 2000억", "12,345.6") as one plain decimal in 억. The
// parts are added as decimal digits, so that the one rounding to a double
// is parse_double's, of exactly the amount typed.
std::optional<std::string> written_decimal(std::string_view text) {
  std::string whole = "0";
  std::string fraction;
  int previous = kAboveUnits;
  for (bool first = true;; first = false) {
    const std::optional<Count> count = take_count(text);
    if (!count) return std::nullopt;
    const std::size_t spaces = take_spaces(text);
    int zeros = take_unit(text);
    const bool bare = zeros == kAboveUnits;
    // A number without a unit ends the amount, with nothing after it.
    if (bare && (spaces > 0 || !text.empty())) return std::nullopt;
    if (bare) zeros = 0;
    if (zeros >= previous) return std::nullopt;
    if (!first) {
      const std::size_t lead = std::min(count->whole.find_first_not_of('0'), count->whole.size());
      if (count->whole.size() - lead > kUnitDigits) return std::nullopt;
    }
    const std::size_t after_unit = bare ? 0 : take_spaces(text);
    const bool last = text.empty();
    if (last && after_unit > 0) return std::nullopt;
    // "1.5조 2000억" is no way to write an amount; "1조 2000.5억" is.
    if (!last && !count->fraction.empty()) return std::nullopt;
    // The count times 10^zeros: fraction digits move into the whole part.
    const auto moved = std::min(count->fraction.size(), static_cast<std::size_t>(zeros));
    std::string shifted = count->whole + count->fraction.substr(0, moved);
    shifted.append(static_cast<std::size_t>(zeros) - moved, '0');
    whole = decimal_sum(whole, shifted);
    fraction = count->fraction.substr(moved);
    previous = zeros;
    if (last) break;
  }
  return fraction.empty() ? whole : whole + "." + fraction;
}

// Any comma, space or byte outside ASCII (the units) makes a written amount.
bool is_written(std::string_view token) {
  return std::any_of(token.begin(), token.end(), [](char c) {
    return c == ',' || c == ' ' || (static_cast<unsigned char>(c) & 0x80) != 0;
  });
}

}  // namespace

std::optional<double> parse_amount_eok(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  // A plain number keeps parse_double's whole format, exponents included:
  // a number too small for a double reads as 0, one too large as infinity.
  std::optional<double> parsed;
  if (!is_written(token)) {
    parsed = parse_double(token);
  } else if (const std::optional<std::string> decimal = written_decimal(token)) {
    parsed = parse_double(*decimal);
  }
  if (!parsed) return std::nullopt;
  const double value = *parsed;
  if (!(value >= 0.0 && value <= kMaxAmountEok)) return std::nullopt;  // also NaN
  return value + 0.0;                                                  // turns -0 into 0
}

std::string amount_range_text() {
  return "0부터 1해(1000000000000억)까지의 숫자(단위가 없으면 억)";
}

std::string amount_forms_text() {
  return "예: 2.5, 2.5억, 1.5조, 1조2000억, 1,000 (단위: 억, 조, 경, 해)";
}

std::string amount_rejection(std::string_view subject) {
  return std::string(subject) + " 0부터 1해까지 억 단위로 입력하세요(예: 2.5, 1조2000억, 1,000).";
}

bool ends_with_amount_unit(std::string_view text) {
  for (const AmountUnit& unit : kAmountUnits) {
    if (text.size() >= unit.name.size() &&
        text.substr(text.size() - unit.name.size()) == unit.name) {
      return true;
    }
  }
  return false;
}
