// The portable conversions against the standard library's own: the same text
// as std::to_chars and the same doubles as std::from_chars, bit for bit.
#include "text/number_conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string native_text(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(ec, std::errc{});
  return std::string(buffer, end);
}

// What a whole-token std::from_chars gives, with strtod's rounding for the
// numbers it reports out of range (an infinity or zero), nullopt when it
// does not take the whole token.
std::optional<double> native_parse(const std::string& text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::strtod(text.c_str(), nullptr);
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

void expect_same_parse(const std::string& text) {
  const std::optional<double> want = native_parse(text);
  const std::optional<double> got = parse_double(text);
  ASSERT_EQ(got.has_value(), want.has_value()) << "'" << text << "'";
  if (!want) return;
  if (std::isnan(*want)) {
    EXPECT_TRUE(std::isnan(*got)) << text;
  } else {
    EXPECT_EQ(bits(*got), bits(*want)) << text << ": " << *got << " instead of " << *want;
  }
}

void expect_same_text(double value) {
  const std::string want = native_text(value);
  EXPECT_EQ(shortest_text(value), want) << std::hexfloat << value;
  expect_same_parse(want);
}

// Doubles of every kind: any bit pattern, whole numbers past 2^53, small
// ratios like the report's figures.
std::vector<double> random_doubles(std::size_t count) {
  std::mt19937_64 gen(20260611);
  std::vector<double> out;
  while (out.size() < count) {
    double value = 0.0;
    switch (out.size() % 3) {
      case 0:
        value = std::bit_cast<double>(gen());
        break;
      case 1:
        value = std::ldexp(static_cast<double>(gen() >> 11), static_cast<int>(gen() % 200) - 100);
        break;
      default:
        value = static_cast<double>(gen() % 100000000) / static_cast<double>(1 + gen() % 100000);
    }
    if (std::isfinite(value)) out.push_back(value);
  }
  return out;
}

const double kEdges[] = {
    0.0,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    2 * std::numeric_limits<double>::denorm_min(),
    std::nextafter(DBL_MIN, 0.0),  // the largest subnormal
    DBL_MIN,
    std::nextafter(DBL_MIN, 1.0),
    DBL_MAX,
    std::nextafter(DBL_MAX, 0.0),
    1.0,
    std::nextafter(1.0, 0.0),
    std::nextafter(1.0, 2.0),
    0.1,
    0.3,
    1.0 / 3.0,
    2.5,
    1e15,
    1e16,  // the first power of ten written in scientific notation
    1e21,
    1e22,
    1e23,
    123456789012345680000.0,
    9007199254740992.0,  // 2^53
    9007199254740994.0,
    0.001,
    0.0001,  // scientific again: 1e-04 is shorter
    1e-7,
    5e-324,
    1.7976931348623157e308,
    4.35,
    -123.456,
    1e100,
    std::ldexp(1.0, 1000),
    std::ldexp(1.0, -1000),
    std::ldexp(1.0, -1060),  // a power of two among the subnormals
};

TEST(ShortestText, IsWhatToCharsWrites) {
  for (const double value : kEdges) expect_same_text(value);
  for (const double value : random_doubles(60000)) expect_same_text(value);
  // Every power of two, where the double below is nearer than the one above.
  for (int e = -1074; e <= 1023; ++e) expect_same_text(std::ldexp(1.0, e));
}

TEST(ShortestText, WritesInfinitiesAndNan) {
  EXPECT_EQ(shortest_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(shortest_text(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(shortest_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(ParseDouble, ReadsTokensAsFromCharsDoes) {
  const char* const tokens[] = {
      "0", "-0", "0.0", "00012", "12.", ".5", "-.5", "1e5", "1E+5", "1e-5", "1.5e0003",
      "2.4703282292062327e-324",  // just below half the smallest subnormal: 0
      "2.4703282292062328e-324",  // just above it: the smallest subnormal
      "1e-400", "-1e-400", "1e400", "-1e400", "1e99999999999999999999", "1e-99999999999999999999",
      "0e99999999999", "2.2250738585072011e-308", "2.2250738585072012e-308",
      "1.7976931348623158e308",
      "1.797693134862315807937289714053e308",  // just below halfway past the largest double
      "1.797693134862315807937289714054e308",  // just above: infinity
      "9007199254740993",                      // halfway between two doubles: to even
      "9007199254740995", "0.1000000000000000055511151231257827",
      "0.1000000000000000055511151231257828", "inf", "INF", "Infinity", "-infinity", "nan", "NaN",
      "-nan", "nan()", "nan(abc_123)",
      // Not whole numbers in that format:
      "", "-", "+1", " 1", "1 ", ".", "-.", "e5", "1e", "1e+", "1e-", "1.2.3", "1,5", "0x1p3",
      "1e5x", "infin", "infinityx", "nan(", "nan(a b)", "nanx", "--1", "1d"};
  for (const char* token : tokens) expect_same_parse(token);
}

// Halfway points between neighbouring doubles, and the nearest numbers on
// either side, need every digit: a long double holds them exactly and
// printf writes them in full.
TEST(ParseDouble, RoundsHalfwayPointsToEven) {
  if constexpr (LDBL_MANT_DIG < 64) GTEST_SKIP() << "long double cannot hold the halfway points";
  std::mt19937_64 gen(7);
  std::vector<double> values = {1.0, 0.1, 1e23, DBL_MIN, 1e-310, DBL_MAX / 2, 9007199254740992.0};
  for (int k = 0; k < 400; ++k)
    values.push_back(
        std::ldexp(1.0 + (gen() >> 12) * 0x1p-52, static_cast<int>(gen() % 2000) - 1000));
  const auto exact_text = [](long double x) {
    char text[1200];  // every digit of the halfway point: at most about 770
    std::snprintf(text, sizeof text, "%.1100Le", x);
    return std::string(text);
  };
  for (const double value : values) {
    const long double half =
        (static_cast<long double>(value) + std::nextafter(value, DBL_MAX)) / 2.0L;
    expect_same_parse(exact_text(half));
    expect_same_parse(exact_text(std::nextafter(half, 0.0L)));
    expect_same_parse(exact_text(std::nextafter(half, HUGE_VALL)));
  }
}

TEST(ParseDouble, ReadsLongDigitStrings) {
  std::mt19937_64 gen(11);
  for (int k = 0; k < 3000; ++k) {
    std::string text = k % 4 == 0 ? "0." : "";
    const std::size_t length = 20 + gen() % (k % 10 == 0 ? 1500 : 60);
    for (std::size_t d = 0; d < length; ++d) text += static_cast<char>('0' + gen() % 10);
    if (k % 4 != 0 && k % 3 == 0) {
      const auto point = static_cast<std::ptrdiff_t>(1 + gen() % (length - 1));
      text.insert(text.begin() + point, '.');
    }
    text += 'e';
    text += std::to_string(static_cast<int>(gen() % 700) - 350);
    expect_same_parse(text);
  }
}

}  // namespace
