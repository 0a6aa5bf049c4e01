#include "figures/compare.h"

#include <gtest/gtest.h>

#include "output/text_output.h"

#include <sstream>
#include <vector>

#include "text/text_format.h"
#include "model/settings.h"

namespace {

CompareRow row_with_mean(int event, double mean_eok) {
  CompareRow row = unavailable_row(event);
  row.available = true;
  row.figures.mean = mean_eok * kEok;
  row.figures.positions = {1e8, 2e8, 3e8, 4e8, 5e8, 6e8, 7e8};
  row.no_destruction = 0.5;
  return row;
}

TEST(Compare, MarksTheCheapestAvailableEvent) {
  struct Case {
    const char* name;
    std::vector<CompareRow> rows;
    int cheapest;
  };
  const Case cases[] = {
      {"lowest mean", {row_with_mean(0, 10), row_with_mean(1, 7), row_with_mean(2, 8)}, 1},
      {"a tie keeps the first", {row_with_mean(0, 7), row_with_mean(1, 7)}, 0},
      {"unavailable rows never win", {unavailable_row(0), row_with_mean(1, 9)}, 1},
      {"none available", {unavailable_row(0), unavailable_row(1)}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(cheapest_row(c.rows), c.cheapest) << c.name;
}

TEST(Compare, TableShowsEveryEventAlignedWithTheCheapestMarked) {
  const std::vector<CompareRow> rows = {row_with_mean(0, 10.65), unavailable_row(1),
                                        row_with_mean(2, 6.89), row_with_mean(3, 1234567.891)};
  std::istringstream lines(format_compare(rows, 7, 100000));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, "이벤트별 비교(시드 7, 이벤트마다 100,000회):");
  std::vector<std::string> table;
  while (std::getline(lines, line) && line.rfind("  * ", 0) != 0) table.push_back(line);
  ASSERT_EQ(table.size(), 5u);
  for (const std::string& row : table) {
    EXPECT_EQ(display_width(row), display_width(table[0])) << row;
  }
  EXPECT_EQ(table[1].rfind("  0: 없음 ", 0), 0u) << table[1];
  EXPECT_NE(table[1].find("10.65억"), std::string::npos) << table[1];
  EXPECT_NE(table[1].find("4.00억"), std::string::npos) << "median: " << table[1];
  EXPECT_NE(table[1].find("6.00억"), std::string::npos) << "90% position: " << table[1];
  EXPECT_NE(table[2].find(" - "), std::string::npos) << table[2];
  EXPECT_NE(table[3].find("5,10,15 100% *"), std::string::npos) << table[3];
  EXPECT_NE(table[4].find("1,234,567.89억"), std::string::npos) << table[4];
  EXPECT_EQ(line, "  * 평균값이 가장 낮은 이벤트");
}

}  // namespace
