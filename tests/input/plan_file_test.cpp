/*
 * Tests reading a set file. read_plan_stream copies a stream of bounded size into text.
 * parse_plan_text turns that text into PlanItems, each holding settings, its 1-based source line
 * and an optional name. Each line starts from run defaults for stc, mvp and pcbang and may
 * override them. A failure gives false and one error naming the line and field, reusing the
 * dialogue's refusal texts where a value is out of range.
 */
#include "input/plan_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/dialogue.h"

namespace {

// Values unlike a fresh RunSettings, so a test can tell which options a line inherited from the
// run.
RunSettings run_defaults() {
  RunSettings defaults;
  defaults.stc = 2;
  defaults.mvp = 10;
  defaults.pcbang = 1;
  return defaults;
}

// Expects the text to parse, showing the error if not, and returns whatever items were filled.
std::vector<PlanItem> parsed(const std::string& text) {
  std::vector<PlanItem> items;
  std::string error;
  EXPECT_TRUE(parse_plan_text(text, run_defaults(), items, error)) << error;
  return items;
}

TEST(PlanFile, ReadsEveryFormOfALine) {
  const std::vector<PlanItem> items = parsed(
      "\xEF\xBB\xBF# a set\n"
      "150 17 22 2.5\r\n"
      "\n"
      "   # only a comment\n"
      "200,12,21,10,3 stc=0 mvp=0 \"무기 #1\"  # its name holds a hash\r"
      "160 , 0 , 17 , 1조2000억 , 1 pcbang=4\n"
      "100\t10\t12\t0\t2\t\"장갑\"");
  ASSERT_EQ(items.size(), 4u);
  const RunSettings& a = items[0].settings;
  EXPECT_EQ(a.level, 150);
  EXPECT_EQ(a.stari, 17);
  EXPECT_EQ(a.starf, 22);
  EXPECT_EQ(a.nojak, 2.5);
  EXPECT_EQ(a.event, 0);  // the event may be left out
  EXPECT_EQ(a.stc, 2);    // the run's options where the line gives none
  EXPECT_EQ(a.mvp, 10);
  EXPECT_EQ(a.pcbang, 1);
  EXPECT_EQ(items[0].line, 2);
  EXPECT_EQ(items[0].name, "");

  const RunSettings& b = items[1].settings;
  EXPECT_EQ(b.event, 3);
  EXPECT_EQ(b.stc, 0);
  EXPECT_EQ(b.mvp, 0);
  EXPECT_EQ(b.pcbang, 1);
  EXPECT_EQ(items[1].name, "무기 #1");
  EXPECT_EQ(items[1].line, 5);

  EXPECT_EQ(items[2].settings.nojak, 12000.0);
  EXPECT_EQ(items[2].settings.pcbang, 4);
  EXPECT_EQ(items[2].line, 6);
  EXPECT_EQ(items[3].name, "장갑");
  EXPECT_EQ(items[3].settings.event, 2);
  // An unnamed item is labelled by its index plus one: index 0 gives "1번". A named item is
  // labelled by its name.
  EXPECT_EQ(plan_item_label(items[0], 0), "1번");
  EXPECT_EQ(plan_item_label(items[3], 3), "장갑");
}

// Each bad line comes second, after a good one, so every error must begin "2번째 줄". A name does not
// count as a value when fields are missing. The eleven-syllable name is 22 columns wide, over the
// 20 allowed.
TEST(PlanFile, RefusesEveryBadLineWithItsNumberAndField) {
  struct Case {
    std::string line;
    std::string error;  // after "2번째 줄"
  };
  const std::vector<Case> cases = {
      {"417 12 17 1", ", 렙제: '417'. " + level_rejection()},
      {"-1 12 17 1", ", 렙제: '-1'. " + level_rejection()},
      {"150 x 17 1", ", 시작 별: 'x'. " + start_rejection()},
      {"150 12 26 1", ", 목표 별: '26'. " + target_rejection()},
      {"150 12 17 -2", ", 노작값: '-2'. " + nojak_rejection()},
      {"150 12 17 1 4", ", 이벤트: '4'. " + event_rejection()},
      {"150 12 17",
       ": 값이 모자랍니다. 렙제, 시작 별, 목표 별, 노작값과 (없으면 0인) 이벤트를 차례로 "
       "씁니다."},
      {"150 12 17 \"투구\"",
       ": 값이 모자랍니다. 렙제, 시작 별, 목표 별, 노작값과 (없으면 0인) "
       "이벤트를 차례로 씁니다."},
      {"150 12 17 1 0 9",
       ": 알 수 없는 칸입니다: '9'. 값 다섯 개 뒤에는 stc=, mvp=, pcbang=과 "
       "따옴표로 묶은 이름만 올 수 있습니다."},
      {"150 12 17 1 luck=3",
       ": 알 수 없는 칸입니다: 'luck=3'. 값 다섯 개 뒤에는 stc=, mvp=, "
       "pcbang=과 따옴표로 묶은 이름만 올 수 있습니다."},
      {"150 12 17 1 stc=100", ", stc: '100'. stc는 0부터 99까지의 정수로 입력하세요."},
      {"150 12 17 1 mvp=", ", mvp: ''. mvp는 0부터 100까지의 정수로 입력하세요."},
      {"150 12 17 1 pcbang=21", ", pcbang: '21'. pcbang은 0부터 20까지의 정수로 입력하세요."},
      {"150 12 17 1 stc=1 stc=2", ", stc: 한 줄에 두 번 주어졌습니다."},
      {"150 12 17 1 mvp=100 pcbang=1",
       ", 할인: --mvp와 --pcbang의 할인을 합하면 100%를 넘습니다: 비용 배율이 음수가 됩니다."},
      {"150 12 17 1 1 mvp=80",
       ", 할인: 이벤트 1의 30% 할인까지 합하면 할인이 100%를 넘습니다: --mvp나 --pcbang을 "
       "줄이세요."},
      {"150,,17,1", ": 쉼표 사이에 빈 칸이 있습니다."},
      {",150 12 17 1", ": 쉼표 사이에 빈 칸이 있습니다."},
      {"150 12 17 1,", ": 쉼표 사이에 빈 칸이 있습니다."},
      {"150 12 17 1,000", ": 값을 모두 쉼표로 나누거나 모두 공백으로 나누세요. 금액에는 천 단위 "
                          "쉼표를 쓰지 않습니다(1,000억이 아니라 1000억)."},
      {"150, 12, 17 1 0", ": 값을 모두 쉼표로 나누거나 모두 공백으로 나누세요. 금액에는 천 단위 "
                          "쉼표를 쓰지 않습니다(1,000억이 아니라 1000억)."},
      {"150 12 17 1 \"투구", ", 이름: 따옴표가 닫히지 않았습니다."},
      {"150 12 17 1 \"투구\"x",
       ", 이름: 닫는 따옴표 뒤에 칸을 나누는 공백이나 쉼표가 와야 합니다."},
      {"150 12 17 1 a\"b\"", ", 이름: 따옴표는 칸의 처음에만 올 수 있습니다."},
      {"150 12 17 1 \"투구\" stc=1", ", 이름: 이름은 줄의 마지막 칸이어야 합니다."},
      {"150 12 17 1 \"\"", ", 이름: 따옴표 안이 비어 있습니다."},
      {"150 12 17 1 \"a\tb\"", ", 이름: 이름에 제어 문자가 있습니다."},
      {"150 12 17 1 \"가나다라마바사아자차카\"",
       ", 이름: 이름은 20칸까지입니다(한글은 한 글자에 두 칸)."},
  };
  for (const Case& c : cases) {
    std::vector<PlanItem> items;
    std::string error;
    // A good line before it, so the number counts lines, not items.
    EXPECT_FALSE(
        parse_plan_text("150 12 17 1\n" + c.line + "\n150 12 17 1\n", run_defaults(), items, error))
        << c.line;
    EXPECT_EQ(error, "2번째 줄" + c.error) << c.line;
  }
}

TEST(PlanFile, HoldsAtMostTheLargestSetAndAtLeastOneItem) {
  std::string text;
  for (std::size_t k = 0; k < kMaxPlanItems; ++k) text += "150 12 13 0\n";
  EXPECT_EQ(parsed(text).size(), kMaxPlanItems);

  std::vector<PlanItem> items;
  std::string error;
  EXPECT_FALSE(parse_plan_text("# many\n" + text + "150 12 13 0\n", run_defaults(), items, error));
  EXPECT_EQ(error, "66번째 줄: 세트에는 항목을 64개까지 넣을 수 있습니다.");

  // Empty text, blank and comment lines only, and a lone byte order mark each leave no items.
  for (const std::string empty : {"", "\n\n# nothing\n", "\xEF\xBB\xBF"}) {
    EXPECT_FALSE(parse_plan_text(empty, run_defaults(), items, error));
    EXPECT_EQ(error,
              "세트 파일에 항목이 없습니다: 한 줄에 항목 하나씩, 렙제 시작 별 목표 별 노작값 "
              "[이벤트]를 씁니다.");
  }
}

// A small stream is copied as is. One byte over kMaxPlanFileBytes is refused, and the ESC byte in
// the name is shown as \x1B in the message.
TEST(PlanFile, ReadsAStreamUpToItsBound) {
  std::string text;
  std::string error;
  std::istringstream small("150 12 17 1\n");
  EXPECT_TRUE(read_plan_stream(small, "set.txt", text, error));
  EXPECT_EQ(text, "150 12 17 1\n");

  std::istringstream large(std::string(kMaxPlanFileBytes + 1, '#'));
  EXPECT_FALSE(read_plan_stream(large, "big\x1b.txt", text, error));
  EXPECT_EQ(error, "세트 파일이 너무 깁니다: big\\x1B.txt (1024KB까지)");
}

}  // namespace
