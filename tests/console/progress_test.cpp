#include "console/progress.h"

#include <gtest/gtest.h>

#include <atomic>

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

// A run of three batches expected to take 1, 3 and 6 seconds: a batch that
// has ended counts whole, the running one by its trials done, so the share
// only grows and ends at 1.
TEST(RunShare, CountsEveryEndedBatchAndTheRunningOnesTrials) {
  RunShare share;
  EXPECT_EQ(share.share_done(), 0.0);
  share.run_started(10.0);
  const struct {
    double seconds;
    std::size_t trials;
    double at_half;  // half the batch's trials done
    double at_end;   // after batch_ended
  } batches[] = {{1.0, 1000, 0.05, 0.1}, {3.0, 200, 0.25, 0.4}, {6.0, 4000, 0.7, 1.0}};
  for (const auto& batch : batches) {
    std::atomic<std::size_t> done{0};
    const double before = share.share_done();
    share.batch_started(done, batch.trials, batch.seconds);
    EXPECT_DOUBLE_EQ(share.share_done(), before);
    done = batch.trials / 2;
    EXPECT_DOUBLE_EQ(share.share_done(), batch.at_half);
    done = batch.trials;
    share.batch_ended();
    EXPECT_DOUBLE_EQ(share.share_done(), batch.at_end);
  }
}

}  // namespace
