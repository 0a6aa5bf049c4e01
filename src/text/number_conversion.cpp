#include "text/number_conversion.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A non-negative integer of any size, 32 bits a limb, least significant
// first, with no zero limb at the top. Only what the two conversions need.
class Big {
 public:
  Big() = default;
  explicit Big(std::uint64_t value) {
    while (value != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value));
      value >>= 32;
    }
  }

  bool is_zero() const { return limbs_.empty(); }

  int bit_length() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(32 * (limbs_.size() - 1)) + std::bit_width(limbs_.back());
  }

  bool bit(int index) const {
    const auto limb = static_cast<std::size_t>(index / 32);
    return index >= 0 && limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1u) != 0;
  }

  // Whether any bit below index is set.
  bool any_below(int index) const {
    for (int k = 0; k < index && k < bit_length(); ++k) {
      if (bit(k)) return true;
    }
    return false;
  }

  // The bits from index up, which must fit in 64.
  std::uint64_t bits_from(int index) const {
    assert(bit_length() - index <= 64);
    std::uint64_t out = 0;
    for (int k = bit_length() - 1; k >= index; --k) out = out << 1 | (bit(k) ? 1u : 0u);
    return out;
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
  }

  void add(std::uint32_t term) {
    std::uint64_t carry = term;
    for (std::size_t k = 0; carry != 0; ++k) {
      if (k == limbs_.size()) limbs_.push_back(0);
      const std::uint64_t sum = std::uint64_t{limbs_[k]} + carry;
      limbs_[k] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
  }

  // *this /= divisor; returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t k = limbs_.size(); k-- > 0;) {
      const std::uint64_t current = remainder << 32 | limbs_[k];
      limbs_[k] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }

  std::string decimal() const {
    if (is_zero()) return "0";
    Big rest = *this;
    std::string out;
    while (!rest.is_zero()) {
      std::uint32_t group = rest.divide(1000000000u);
      for (int k = 0; k < 9 && (group != 0 || !rest.is_zero()); ++k) {
        out += static_cast<char>('0' + group % 10);
        group /= 10;
      }
    }
    return {out.rbegin(), out.rend()};
  }

  void multiply_pow10(int exponent) {
    for (; exponent >= 9; exponent -= 9) multiply(1000000000u);
    static constexpr std::uint32_t kSmall[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    multiply(kSmall[exponent]);
  }

  void shift_left(int bits) {
    if (is_zero() || bits == 0) return;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = limb << part | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0u);
  }

  friend int compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t k = a.limbs_.size(); k-- > 0;) {
      if (a.limbs_[k] != b.limbs_[k]) return a.limbs_[k] < b.limbs_[k] ? -1 : 1;
    }
    return 0;
  }

  friend Big operator+(const Big& a, const Big& b) {
    Big sum;
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < std::max(a.limbs_.size(), b.limbs_.size()); ++k) {
      carry += std::uint64_t{k < a.limbs_.size() ? a.limbs_[k] : 0u} +
               (k < b.limbs_.size() ? b.limbs_[k] : 0u);
      sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    if (carry != 0) sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
    return sum;
  }

  // *this -= other; requires *this >= other.
  void subtract(const Big& other) {
    assert(compare(*this, other) >= 0);
    std::int64_t borrow = 0;
    for (std::size_t k = 0; k < limbs_.size(); ++k) {
      std::int64_t difference = std::int64_t{limbs_[k]} - borrow -
                                (k < other.limbs_.size() ? std::int64_t{other.limbs_[k]} : 0);
      borrow = difference < 0 ? 1 : 0;
      limbs_[k] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    trim();
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

constexpr int kMantissaBits = 53;
constexpr int kLeastExponent = -1074;  // of the last bit of the smallest subnormal

// The double nearest to (n + a fraction) * 2^exponent, ties to even, where the
// fraction is in (0, 1) when inexact is set and 0 otherwise. An inexact n
// needs more bits than the result keeps, so that the fraction is below its
// rounding bit.
double round_to_double(const Big& n, int exponent, bool inexact) {
  const int shift = std::max(n.bit_length() - kMantissaBits, kLeastExponent - exponent);
  if (shift <= 0) {
    assert(!inexact);
    return std::ldexp(static_cast<double>(n.bits_from(0)), exponent);
  }
  std::uint64_t kept = n.bits_from(shift);
  const bool half = n.bit(shift - 1);
  const bool above_half = inexact || n.any_below(shift - 1);
  if (half && (above_half || (kept & 1u) != 0)) ++kept;  // 2^53 at most: still exact
  return std::ldexp(static_cast<double>(kept), exponent + shift);
}

// Enough digits to tell any decimal from every halfway point between two
// doubles (those have at most 767 significant digits); digits past them only
// matter by being zero or not.
constexpr std::size_t kKeptDigits = 800;
// Past these a decimal exponent rounds to an infinity or to zero whatever the digits.
constexpr int kAboveLargest = 310;
constexpr int kBelowSmallest = -325;

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c =
        text[k] >= 'A' && text[k] <= 'Z' ? static_cast<char>(text[k] - 'A' + 'a') : text[k];
    if (c != lower[k]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<double> parse_special(std::string_view text) {
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    return std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(text.substr(0, 3), "nan")) {
    const std::string_view rest = text.substr(3);
    bool sequence = rest.size() >= 2 && rest.front() == '(' && rest.back() == ')';
    for (std::size_t k = 1; sequence && k + 1 < rest.size(); ++k) {
      const char c = rest[k];
      sequence = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    if (rest.empty() || sequence) return std::numeric_limits<double>::quiet_NaN();
  }
  return std::nullopt;
}

// The decimal digits of the shortest text and the power of ten after them:
// value = 0.d1d2... * 10^point.
struct ShortestDigits {
  std::string digits;
  int point = 0;
};

// Steele and White's free-format digits with Burger and Dybvig's scaling: the
// digits stop as soon as the text falls within the interval of numbers that
// round to value; the last digit is the nearer one, ties to even.
ShortestDigits shortest_digits(double value) {
  assert(std::isfinite(value) && value > 0.0);
  int binary_exponent = 0;
  const double fraction = std::frexp(value, &binary_exponent);  // value = fraction * 2^e
  int exponent = std::max(binary_exponent - kMantissaBits, kLeastExponent);
  const auto mantissa =
      static_cast<std::uint64_t>(std::ldexp(fraction, binary_exponent - exponent));
  // Numbers that round to value lie within [value - low, value + high]; the
  // bounds themselves round to it when the mantissa is even.
  const bool bounds_in = mantissa % 2 == 0;
  // At a power of two the double below is nearer than the one above.
  const bool narrower_below =
      mantissa == std::uint64_t{1} << (kMantissaBits - 1) && exponent > kLeastExponent;
  // value = r / s, high = m_high / s, low = m_low / s.
  Big r(mantissa), s(1), m_high(1), m_low(1);
  r.shift_left(narrower_below ? 2 : 1);
  s.shift_left(narrower_below ? 2 : 1);
  if (narrower_below) m_high.shift_left(1);
  if (exponent >= 0) {
    r.shift_left(exponent);
    m_high.shift_left(exponent);
    m_low.shift_left(exponent);
  } else {
    s.shift_left(-exponent);
  }
  // The first digit's power of ten, estimated from log10(2) and then corrected.
  int point = static_cast<int>(std::ceil((binary_exponent - 1) * 0.30102999566398120));
  if (point >= 0) {
    s.multiply_pow10(point);
  } else {
    r.multiply_pow10(-point);
    m_high.multiply_pow10(-point);
    m_low.multiply_pow10(-point);
  }
  const auto reaches = [&](const Big& top, const Big& bound) {
    const int c = compare(top, bound);
    return bounds_in ? c >= 0 : c > 0;
  };
  while (reaches(r + m_high, s)) {
    s.multiply(10);
    ++point;
  }
  for (;;) {
    Big next = r + m_high;
    next.multiply(10);
    if (reaches(next, s)) break;
    r.multiply(10);
    m_high.multiply(10);
    m_low.multiply(10);
    --point;
  }

  ShortestDigits out;
  out.point = point;
  for (;;) {
    r.multiply(10);
    m_high.multiply(10);
    m_low.multiply(10);
    int digit = 0;
    while (compare(r, s) >= 0) {
      r.subtract(s);
      ++digit;
    }
    const bool low_enough = bounds_in ? compare(r, m_low) <= 0 : compare(r, m_low) < 0;
    const bool high_enough = reaches(r + m_high, s);
    if (!low_enough && !high_enough) {
      out.digits += static_cast<char>('0' + digit);
      continue;
    }
    if (low_enough && high_enough) {
      Big twice = r;
      twice.multiply(2);
      const int c = compare(twice, s);
      if (c > 0 || (c == 0 && digit % 2 != 0)) ++digit;
    } else if (high_enough) {
      ++digit;
    }
    out.digits += static_cast<char>('0' + digit);
    return out;
  }
}

}  // namespace

std::string shortest_text(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  std::string out = std::signbit(value) ? "-" : "";
  value = std::fabs(value);
  if (std::isinf(value)) return out + "inf";
  if (value == 0.0) return out + "0";
  const ShortestDigits d = shortest_digits(value);
  const int count = static_cast<int>(d.digits.size());
  const int exponent = d.point - 1;  // of the first digit
  const std::string exponent_digits = std::to_string(std::abs(exponent));
  const int scientific_length =
      count + (count > 1 ? 1 : 0) + 2 + std::max(2, static_cast<int>(exponent_digits.size()));
  const int fixed_length = exponent < 0            ? count + 1 - exponent
                           : count <= exponent + 1 ? exponent + 1
                                                   : count + 1;
  if (fixed_length <= scientific_length) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += d.digits;
    } else if (count <= exponent + 1) {
      // A whole number, written like printf's %.0f with every digit exact
      // rather than the shortest digits padded with zeros; just as long.
      int binary_exponent = 0;
      const double fraction = std::frexp(value, &binary_exponent);
      const int shift = std::max(binary_exponent - kMantissaBits, 0);
      Big whole(static_cast<std::uint64_t>(std::ldexp(fraction, binary_exponent - shift)));
      whole.shift_left(shift);
      out += whole.decimal();
    } else {
      out.append(d.digits, 0, static_cast<std::size_t>(d.point));
      out += '.';
      out.append(d.digits, static_cast<std::size_t>(d.point));
    }
  } else {
    out += d.digits.substr(0, 1);
    if (count > 1) {
      out += '.';
      out.append(d.digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    if (exponent_digits.size() < 2) out += '0';
    out += exponent_digits;
  }
  assert(parse_double(out) == (out[0] == '-' ? -value : value));
  return out;
}

std::optional<double> parse_double(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto sign = [negative](double magnitude) { return negative ? -magnitude : magnitude; };
  if (text.empty()) return std::nullopt;
  if (!is_digit(text.front()) && text.front() != '.') {
    const auto special = parse_special(text);
    if (!special) return std::nullopt;
    return sign(*special);
  }

  // value = digits * 10^(exponent + decimal_exponent), leading zeros left out.
  std::string digits;
  long long decimal_exponent = 0;
  bool dropped_nonzero = false;
  bool any_digit = false;
  bool seen_point = false;
  std::size_t k = 0;
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (!is_digit(c)) break;
    any_digit = true;
    if (digits.empty() && c == '0') {
      if (seen_point) --decimal_exponent;
      continue;
    }
    if (digits.size() < kKeptDigits) {
      digits += c;
      if (seen_point) --decimal_exponent;
    } else {
      dropped_nonzero |= c != '0';
      if (!seen_point) ++decimal_exponent;
    }
  }
  if (!any_digit) return std::nullopt;
  if (k < text.size()) {
    if (text[k] != 'e' && text[k] != 'E') return std::nullopt;
    ++k;
    const bool negative_exponent = k < text.size() && text[k] == '-';
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) ++k;
    if (k == text.size()) return std::nullopt;
    long long exponent = 0;
    for (; k < text.size(); ++k) {
      if (!is_digit(text[k])) return std::nullopt;
      exponent = std::min(exponent * 10 + (text[k] - '0'), 1000000000LL);  // far past any double
    }
    decimal_exponent += negative_exponent ? -exponent : exponent;
  }
  if (digits.empty()) return sign(0.0);
  if (dropped_nonzero) {  // stands for the digits dropped, none of which matters but for being
                          // there
    digits += '1';
    --decimal_exponent;
  }
  while (digits.back() == '0') {
    digits.pop_back();
    ++decimal_exponent;
  }

  const long long magnitude = decimal_exponent + static_cast<long long>(digits.size());
  if (magnitude > kAboveLargest) return sign(std::numeric_limits<double>::infinity());
  if (magnitude < kBelowSmallest + 1) return sign(0.0);
  Big n;
  for (const char c : digits) {
    n.multiply(10);
    n.add(static_cast<std::uint32_t>(c - '0'));
  }
  const int power = static_cast<int>(decimal_exponent);
  if (power >= 0) {
    n.multiply_pow10(power);
    return sign(round_to_double(n, 0, false));
  }
  // n / 10^-power with enough quotient bits for round_to_double, by long division.
  Big divisor(1);
  divisor.multiply_pow10(-power);
  const int scale = std::max(0, kMantissaBits + 3 + divisor.bit_length() - n.bit_length());
  n.shift_left(scale);
  Big quotient;
  for (int bit = n.bit_length() - divisor.bit_length(); bit >= 0; --bit) {
    Big shifted = divisor;
    shifted.shift_left(bit);
    quotient.shift_left(1);
    if (compare(n, shifted) >= 0) {
      n.subtract(shifted);
      quotient.add(1);
    }
  }
  return sign(round_to_double(quotient, -scale, !n.is_zero()));
}
