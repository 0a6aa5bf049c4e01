#include "console/progress.h"

#include <gtest/gtest.h>

#include "text/text_format.h"

namespace {

TEST(FormatProgress, GivesAsMuchAsFitsShortOfTheLastColumn) {
  struct Case {
    int columns;
    const char* text;
  };
  // 42.5% done after 10 s: 13.5 s left.
  const Case cases[] = {
      {0, "진행:  42.5%  경과 0:10  남은 시간 0:14"},  // width unknown
      {80, "진행:  42.5%  경과 0:10  남은 시간 0:14"},
      {40, "진행:  42.5%  경과 0:10  남은 시간 0:14"},  // 39 columns
      {39, "진행:  42.5%  남은 시간 0:14"},
      {30, "진행:  42.5%  남은 시간 0:14"},
      {29, "진행:  42.5%  남은 시간 0:14"},  // 28 columns
      {28, " 42.5% 남은 0:14"},
      {17, " 42.5% 남은 0:14"},  // 16 columns
      {16, " 42.5%"},
      {7, " 42.5%"},
      {6, ""},
      {1, ""},
  };
  for (const auto& c : cases) {
    const std::string text = format_progress(0.425, 10.0, c.columns);
    EXPECT_EQ(text, c.text) << c.columns << " columns";
    if (c.columns > 0) {
      EXPECT_LT(display_width(text), c.columns) << c.columns << " columns";
    }
  }
}

TEST(FormatProgress, NothingDoneYetLeavesTheTimeLeftOpen) {
  EXPECT_EQ(format_progress(0.0, 0.2, 0), "진행:   0.0%  경과 0:00  남은 시간 ?");
  EXPECT_EQ(format_progress(1.0, 75.0, 0), "진행: 100.0%  경과 1:15  남은 시간 0:00");
}

// The sort after a large batch is a step of its own, named in place of the
// time left, down to the narrowest line that still has room for it.
TEST(FormatProgress, NamesTheStepTheRunIsIn) {
  EXPECT_EQ(format_progress(1.0, 75.0, 0, "기록 정렬 중"), "진행: 100.0%  경과 1:15  기록 정렬 중");
  EXPECT_EQ(format_progress(1.0, 75.0, 34, "기록 정렬 중"), "진행: 100.0%  기록 정렬 중");
  EXPECT_EQ(format_progress(1.0, 75.0, 8, "기록 정렬 중"), "100.0%");
}

}  // namespace
