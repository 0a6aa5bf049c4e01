/*
 * Tests the event comparison. cheapest_rows marks the rows whose exact mean is the lowest, and
 * format_compare lays every row out as one aligned table. Each row starts from unavailable_row and
 * is then given fixed figures, so the table's texts can be known in advance.
 */
#include "figures/compare.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model/settings.h"
#include "output/text_output.h"
#include "text/text_format.h"

namespace {

// A row whose simulated mean is mean_eok and whose exact mean is exact_eok.
CompareRow row_with_mean(int event, double mean_eok, double exact_eok) {
  CompareRow row = unavailable_row(event);
  row.available = true;
  row.figures.mean = mean_eok * kEok;
  row.exact_mean = exact_eok * kEok;
  // With seven positions, index 3 is the median and index 5 the 90% position. The table is
  // expected to show the totals' 4.50억 and 6.50억, not the attempt cost's 4.00억.
  row.figures.positions = {1e8, 2e8, 3e8, 4e8, 5e8, 6e8, 7e8};
  row.total_positions = {1.5e8, 2.5e8, 3.5e8, 4.5e8, 5.5e8, 6.5e8, 7.5e8};
  row.no_destruction = 0.5;
  return row;
}
CompareRow row_with_mean(int event, double mean_eok) {
  return row_with_mean(event, mean_eok, mean_eok);
}

TEST(Compare, MarksTheEventsOfTheLowestExactMean) {
  struct Case {
    const char* name;
    std::vector<CompareRow> rows;
    std::vector<bool> marked;
  };
  const double near = 7.0 * (1 + 5e-13);  // within 1e-12 relative of 7
  // apart is ten times as far from 7 as near, past the tolerance, so that case leaves its third
  // row unmarked.
  const double apart = 7.0 * (1 + 5e-12);
  // A zero mean alone neither wins nor is excluded: all zeros mark none, yet one free event among
  // dear ones is marked.
  const Case cases[] = {
      {"lowest mean",
       {row_with_mean(0, 10), row_with_mean(1, 7), row_with_mean(2, 8)},
       {false, true, false}},
      {"the exact mean decides, not the simulated one",
       {row_with_mean(0, 6.9, 7.1), row_with_mean(1, 7.0, 7.0)},
       {false, true}},
      {"an exact tie marks both",
       {row_with_mean(0, 7.01, 7), row_with_mean(1, 6.99, 7)},
       {true, true}},
      {"a tie to 1e-12 relative marks both",
       {row_with_mean(0, 7, 7), row_with_mean(1, 7, near), row_with_mean(2, 7, apart)},
       {true, true, false}},
      {"every mean 0 marks none", {row_with_mean(0, 0), row_with_mean(1, 0)}, {false, false}},
      {"a free event among dear ones", {row_with_mean(0, 3), row_with_mean(1, 0)}, {false, true}},
      {"unavailable rows never win", {unavailable_row(0), row_with_mean(1, 9)}, {false, true}},
      {"none available", {unavailable_row(0), unavailable_row(1)}, {false, false}},
  };
  // One flag per row, in the rows' order, compared as a whole vector.
  for (const auto& c : cases) EXPECT_EQ(cheapest_rows(c.rows), c.marked) << c.name;
}

TEST(Compare, TableShowsEveryEventAlignedWithTheCheapestMarked) {
  const std::vector<CompareRow> rows = {row_with_mean(0, 10.65), unavailable_row(1),
                                        row_with_mean(2, 6.89), row_with_mean(3, 1234567.891)};
  // Seed 7 and the trial count reach the heading, the count grouped as 100,000.
  std::istringstream lines(format_compare(rows, 7, 100000));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, "이벤트별 비교(시드 7, 이벤트마다 100,000회):");
  std::vector<std::string> table;
  // The table ends at the note starting "  중앙값, 하위 10%: ". A header and four rows make five lines.
  while (std::getline(lines, line) && line.rfind("  중앙값, 하위 10%: ", 0) != 0)
    table.push_back(line);
  ASSERT_EQ(table.size(), 5u);
  for (const std::string& row : table) {
    EXPECT_EQ(display_width(row), display_width(table[0])) << row;
  }
  EXPECT_EQ(table[1].rfind("  0: 없음 ", 0), 0u) << table[1];
  EXPECT_NE(table[1].find("10.65억"), std::string::npos) << table[1];
  EXPECT_NE(table[1].find("4.50억"), std::string::npos) << "total median: " << table[1];
  EXPECT_NE(table[1].find("6.50억"), std::string::npos) << "total 90% position: " << table[1];
  EXPECT_EQ(table[1].find("4.00억"), std::string::npos) << "not the attempt cost's: " << table[1];
  EXPECT_NE(table[2].find(" - "), std::string::npos) << table[2];
  EXPECT_NE(table[3].find("5,10,15 100% *"), std::string::npos) << table[3];
  // 1234567.891억 is shown as 123조 4,568억, rounded to whole 억 and grouped.
  EXPECT_NE(table[4].find("123조 4,568억"), std::string::npos) << table[4];
  // One line after the note is passed over before the footnote that explains the asterisk.
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, "  * 마르코프 연쇄로 계산한 정확한 평균값이 가장 낮은 이벤트");
}

}  // namespace
