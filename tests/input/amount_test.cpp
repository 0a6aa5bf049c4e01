#include "input/amount.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/text_format.h"

namespace {

// Amounts as people write them, each the double nearest to what was typed,
// also where a count times its unit in doubles would round otherwise
// (0.57 * 10000 is 5699.999999999999).
TEST(ParseAmount, AcceptsUnitsGroupingAndSpaces) {
  const struct {
    const char* token;
    double value;
  } cases[] = {
      {"2.5억", 2.5},
      {"2.5 억", 2.5},
      {"+2.5억", 2.5},
      {"0.004억", 0.004},
      {"0억", 0.0},
      {"1조", 10000.0},
      {"1.5조", 15000.0},
      {"0.57조", 5700.0},
      {"1.15경", 115000000.0},
      {"0.00001조", 0.1},
      {"3경", 3e8},
      {"1해", 1e12},
      {"10000경", 1e12},
      {"1조2000억", 12000.0},
      {"1조 2000억", 12000.0},
      {"1조  2000 억", 12000.0},
      {"1조2000", 12000.0},  // the last number without a unit counts in 억
      {"1조 2000", 12000.0},
      {"1조 0.3억", 10000.3},
      {"1조 2000.3억", 12000.3},
      {"1경 5억", 100000005.0},
      {"1경 0조 1억", 100000001.0},
      {"1,000", 1000.0},
      {"12,345.6", 12345.6},
      {"1,234,567", 1234567.0},
      {"1,000억", 1000.0},
      {"1,000조", 1e7},
      {"1조 2,000억", 12000.0},
      {"0.1234567890123456789억", 0.1234567890123456789},
      {"0000001조", 10000.0},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = parse_amount_eok(c.token);
    ASSERT_TRUE(value) << "'" << c.token << "'";
    EXPECT_EQ(*value, c.value) << "'" << c.token << "'";
  }
}

TEST(ParseAmount, WrittenAndPlainFormsGiveTheSameBits) {
  for (const char* plain : {"2.5", "0.004", "12345.6", "0.1", "999999999999.9999", "3"}) {
    const std::optional<double> value = parse_amount_eok(plain);
    ASSERT_TRUE(value) << plain;
    EXPECT_EQ(parse_amount_eok(std::string(plain) + "억"), value) << plain;
    EXPECT_EQ(parse_amount_eok(std::string(plain) + " 억"), value) << plain;
  }
}

TEST(ParseAmount, RefusesWhatIsNotAnAmount) {
  const char* const refused[] = {
      // Commas only as groups of three digits.
      "1,00",
      "1,0000",
      ",100",
      "1,,000",
      "1,",
      "1234,567",
      "1,000.",
      "1.000,5",
      "12,34.5",
      // Units strictly decreasing, each after a number, a bare number only at the end.
      "억",
      "조",
      "1억억",
      "1억 2조",
      "1조 1조",
      "2000억 1조",
      "1억 5",
      "1억5",
      "1조억",
      "1 000",
      "1조 2000 3",
      // Parts after the first below the next unit up; a fraction only at the end.
      "1조 10000억",
      "1경 10000조",
      "1.5조 2000억",
      // No space before, after or other than the ASCII space.
      " 2.5억",
      "2.5억 ",
      "1조 2000 ",
      "1,000 ",
      "1조\t2000억",
      "1조\xC2\xA0"
      "2000억",
      // The written forms are plain decimals.
      "-1억",
      "-0억",
      "1e3억",
      "2.억",
      ".5억",
      "1조-2000억",
      "+-1억",
      "++1억",
      // Other units and words.
      "1만",
      "1억원",
      "2.5원",
      "일억",
      "억1",
      // The bound.
      "1해 1억",
      "1.5해",
      "10001경",
      "1,000,000,000,001",
  };
  for (const char* token : refused) {
    EXPECT_EQ(parse_amount_eok(token), std::nullopt) << "'" << token << "'";
  }
}

// The messages fit a terminal after the program's name and say what to type.
TEST(ParseAmount, TextsFitAndNameTheForms) {
  const std::string rejection = amount_rejection("노작값은");
  EXPECT_LT(display_width("enhsim: " + rejection), 80) << rejection;
  for (const char* form : {"1해", "억 단위", "2.5", "1조2000억", "1,000"}) {
    EXPECT_NE(rejection.find(form), std::string::npos) << form;
  }
  // Every example the texts give is accepted.
  for (const char* example : {"2.5", "2.5억", "1.5조", "1조2000억", "1,000"}) {
    EXPECT_TRUE(parse_amount_eok(example)) << example;
    EXPECT_NE(amount_forms_text().find(example), std::string::npos) << example;
  }
}

}  // namespace
