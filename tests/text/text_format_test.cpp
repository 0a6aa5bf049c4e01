#include "text/text_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

namespace {

TEST(Grouped, PutsACommaBetweenGroupsOfThreeDigits) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 2, "0.00"},         {999.994, 2, "999.99"},
      {999.995, 2, "1,000.00"},  // rounding carries into a new group (999.995 is above it)
      {1000.0, 0, "1,000"},     {13012345.678, 2, "13,012,345.68"},
      {-1234.5, 1, "-1,234.5"}, {-12.0, 0, "-12"},
      {123456.0, 0, "123,456"}, {1e15, 0, "1,000,000,000,000,000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grouped(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
  }
}

TEST(Percent, ShowsASharePerHundredWithTwoDecimals) {
  EXPECT_EQ(percent(0.0), "0.00%");
  EXPECT_EQ(percent(0.62414), "62.41%");
  EXPECT_EQ(percent(1.0), "100.00%");
}

TEST(DisplayWidth, CountsHangulAsTwoColumns) {
  EXPECT_EQ(display_width(""), 0);
  EXPECT_EQ(display_width("12.5%"), 5);
  EXPECT_EQ(display_width("억"), 2);
  EXPECT_EQ(display_width("파괴 없이 도달"), 14);
  EXPECT_EQ(display_width("시도·파괴"), 9);  // the middle dot is narrow
  EXPECT_EQ(align_right("억", 4), "  억");
  EXPECT_EQ(align_left("별", 3), "별 ");
  EXPECT_EQ(align_right("wider", 2), "wider");
}

TEST(Formatted, HoldsTextOfAnyLength) {
  EXPECT_EQ(formatted("%.2f억", 1.005e120).size(), 124u + 3);  // no fixed buffer cuts it
  EXPECT_EQ(formatted("%d%%", 5), "5%");
}

TEST(EscapedControls, WritesTerminalControlsAsEscapesAndKeepsTheRest) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"chart.svg", "chart.svg"},
      {"차트 1.svg", "차트 1.svg"},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},
      {"line\nbreak\ttab\rcr\x7f", "line\\x0Abreak\\x09tab\\x0Dcr\\x7F"},
      {"c1 \xc2\x9b"
       "31m",
       "c1 \\u009B31m"},                 // the 8-bit CSI, as UTF-8
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0 is printable
  };
  for (const auto& c : cases) EXPECT_EQ(escaped_controls(c.text), c.shown) << c.shown;
}

// The same text as the standard library's shortest fixed form, which the
// page's library lacks; over amounts a user types and fixed-seed random ones
// (up to 1e11, inside the 2^53 the function is for).
TEST(ShortestFixed, MatchesTheStandardFixedForm) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.004,
                                300.0,
                                2.5,
                                1e12,
                                1e-7,
                                1.5e-300,
                                5e-324,
                                123456.789,
                                0.1,
                                1e15,
                                9007199254740991.0,
                                -42.125};
  std::mt19937_64 random(2026);
  for (int k = 0; k < 20000; ++k) {
    const double magnitude = std::pow(10.0, static_cast<double>(random() % 33) - 25.0);
    values.push_back(magnitude * static_cast<double>(random() % 100000000) / 1e4);
  }
  for (double value : values) {
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    ASSERT_EQ(ec, std::errc{});
    EXPECT_EQ(shortest_fixed(value), std::string(buffer, end)) << value;
  }
}

// By the sound the number ends in as read: 이, 사, 오, 구 end in a vowel; 영,
// 일, 삼, 육, 칠, 팔 and 십, 백, 천 in a consonant.
TEST(ParticleAfter, FollowsTheLastSoundOfTheNumber) {
  struct Case {
    int number;
    const char* particle;
  };
  const Case cases[] = {{0, "을"},  {1, "을"},  {2, "를"},  {3, "을"},   {4, "를"},
                        {5, "를"},  {6, "을"},  {7, "을"},  {8, "을"},   {9, "를"},
                        {10, "을"}, {12, "를"}, {20, "을"}, {100, "을"}, {1000, "을"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(particle_after(c.number, "을", "를"), c.particle) << c.number;
  }
  EXPECT_STREQ(particle_after(3, "은", "는"), "은");
  EXPECT_STREQ(particle_after(4, "은", "는"), "는");
}

}  // namespace
