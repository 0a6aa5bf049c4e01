/*
 * Tests the answer parsers and the question-and-answer loop. parse_star, parse_level, parse_event
 * and parse_nojak each turn one text token into an optional value, empty when the token is
 * refused. run_dialogue reads answers from a stream, writes each question to out and each refusal
 * to err, and fills RunSettings. A re-asked question therefore shows up as a repeated prompt in
 * out. Values already given skip their questions, and input that ends before every question is
 * answered makes run_dialogue return false.
 */
#include "input/dialogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/events.h"
#include "model/run_tables.h"
#include "model/star_rules.h"

namespace {

// One token with its expected result, where an empty optional means the token must be refused.
struct IntCase {
  const char* token;
  std::optional<int> value;
};

// Both ends of the range are covered: STAR_SLOTS is accepted and one past it is refused. A leading
// '+' is allowed but '-' is not, and "99999999999" is past the int range, so it must be refused
// rather than wrapped.
TEST(ParseStar, AcceptsWholeNumbersFromZeroToTheTopStar) {
  // The cases below keep c_str pointers into top and past, so both strings must outlive the array
  // and stay unmodified.
  const std::string top = std::to_string(STAR_SLOTS);
  const std::string past = std::to_string(STAR_SLOTS + 1);
  const IntCase cases[] = {{"0", 0},    {top.c_str(), STAR_SLOTS},
                           {"+12", 12}, {past.c_str(), {}},
                           {"-1", {}},  {"12.5", {}},
                           {"abc", {}}, {"12abc", {}},
                           {"", {}},    {"+", {}},
                           {"1e1", {}}, {"99999999999", {}}};
  // Streaming the token names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(parse_star(c.token), c.value) << "'" << c.token << "'";
}

// Every event from 0 to kMaxEvent must parse to itself, so the loop walks the whole range instead
// of sampling it.
TEST(ParseLevelAndEvent, KeepTheirDomains) {
  EXPECT_EQ(parse_level("0"), 0);
  EXPECT_EQ(parse_level(std::to_string(kMaxLevel)), kMaxLevel);
  EXPECT_EQ(parse_level(std::to_string(kMaxLevel + 1)), std::nullopt);
  EXPECT_EQ(parse_level("-5"), std::nullopt);
  for (int event = 0; event <= kMaxEvent; ++event) {
    EXPECT_EQ(parse_event(std::to_string(event)), event);
  }
  EXPECT_EQ(parse_event(std::to_string(kMaxEvent + 1)), std::nullopt);
  EXPECT_EQ(parse_event("-1"), std::nullopt);
}

// An amount must be finite, at least 0 and at most 1e12. An exponent that overflows is refused,
// while one that underflows reads as 0 and is accepted.
TEST(ParseNojak, AcceptsFiniteNonNegativeAmounts) {
  struct Case {
    const char* token;
    std::optional<double> value;
  };
  const Case cases[] = {{"2.5", 2.5},
                        {"3", 3.0},
                        {"0", 0.0},
                        {"1e3", 1000.0},
                        {"-0", 0.0},
                        {"-0.1", {}},
                        {"nan", {}},
                        {"inf", {}},
                        {"abc", {}},
                        {"2.5x", {}},
                        {"1e400", {}},
                        // The bound: 1해 (10^12 억) is the largest amount.
                        {"1000000000000", 1e12},
                        {"1e12", 1e12},
                        {"1000000000000.01", {}},
                        {"1e109", {}},
                        {"1e305", {}},
                        // Too small for a double is still a number >= 0.
                        {"1e-400", 0.0},
                        {"-1e-400", 0.0},
                        {"+1e-400", 0.0},
                        {"1e-300", 1e-300}};
  for (const auto& c : cases) EXPECT_EQ(parse_nojak(c.token), c.value) << "'" << c.token << "'";
  // EXPECT_EQ counts -0.0 equal to 0.0, so only signbit shows that "-0" comes back as positive
  // zero.
  EXPECT_FALSE(std::signbit(*parse_nojak("-0")));
}

// The event's question and its rejection as the program has always put
// them for its first four events; an event after those is named the same way.
TEST(EventQuestion, NamesEveryEventInTheWordsItAlwaysHad) {
  // The first four events are spelled out literally. The loop adds ", e: label" for each later
  // event from kEvents, so the expected text follows the event table.
  std::string question = "이벤트(0: 없음, 1: 30%할인, 2: 5,10,15 100%, 3: 1+1";
  std::string numbers = "0, 1, 2, 3";
  for (int e = 4; e < kEventCount; ++e) {
    question += ", " + std::to_string(e) + ": " + kEvents[e].label;
    numbers += ", " + std::to_string(e);
  }
  // The question closes with ") : " after the last event.
  EXPECT_EQ(event_prompt(), question + ") : ");
  EXPECT_EQ(event_rejection(), "이벤트는 " + numbers + " 중 하나로 입력하세요.");
}

// An answer to the event's question that names no event.
const std::string kNoSuchEvent = std::to_string(kEventCount);

// The questions in the order they are asked: level, start star, target star, amount, event.
const std::string kPrompts[] = {
    "렙제 : ", "시작 별 : ", "목표 별 : ", "노작값(억)  : ", event_prompt()};

// Answers may share a line or be split by blank lines, and a blank line asks nothing. stc, mvp and
// pcbang are never asked, so they keep the values RunSettings starts with.
TEST(Dialogue, ReadsValuesSeparatedBySpacesOrNewlines) {
  std::istringstream in("150 12\n17\n\n2.5   0\n");
  std::ostringstream out, err;
  RunSettings settings;
  ASSERT_TRUE(run_dialogue(in, out, err, {}, settings));
  EXPECT_EQ(out.str(),
            std::string(kPrompts[0]) + kPrompts[1] + kPrompts[2] + kPrompts[3] + kPrompts[4]);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(settings.level, 150);
  EXPECT_EQ(settings.stari, 12);
  EXPECT_EQ(settings.starf, 17);
  EXPECT_EQ(settings.nojak, 2.5);
  EXPECT_EQ(settings.event, 0);
  EXPECT_EQ(settings.stc, 1);
  EXPECT_EQ(settings.mvp, 3);
  EXPECT_EQ(settings.pcbang, 0);
}

TEST(Dialogue, RejectedValueIsAskedAgainAndDropsTheRestOfItsLine) {
  // "12.5" is refused as the start star and its leftover "99 99" is dropped, so "12" answers next.
  // Without the drop, 99 would be refused again. In "17 abc", 17 is the target and "abc" is
  // refused as the amount. The event kNoSuchEvent is refused before "2" is accepted.
  std::istringstream in("150\n12.5 99 99\n12\n17 abc\n3\n" + kNoSuchEvent + "\n2\n");
  std::ostringstream out, err;
  RunSettings settings;
  ASSERT_TRUE(run_dialogue(in, out, err, {}, settings));
  EXPECT_EQ(out.str(), std::string(kPrompts[0]) + kPrompts[1] + kPrompts[1] + kPrompts[2] +
                           kPrompts[3] + kPrompts[3] + kPrompts[4] + kPrompts[4]);
  EXPECT_EQ(err.str(),
            "enhsim: 시작 별은 0부터 25까지의 정수로 입력하세요.\n"
            "enhsim: 노작값은 0부터 1해까지 억 단위로 입력하세요(예: 2.5, 1조2000억, 1,000).\n"
            "enhsim: " +
                event_rejection() + "\n");
  EXPECT_EQ(settings.stari, 12);
  EXPECT_EQ(settings.starf, 17);
  EXPECT_EQ(settings.nojak, 3.0);
  EXPECT_EQ(settings.event, 2);
}

// An amount is one answer: written with units or grouping it is taken whole,
// and a refused one is asked for again.
TEST(Dialogue, AmountsAsPeopleWriteThemAndARefusedOneIsAskedAgain) {
  // "1,00" is refused and the "5" after it is dropped. "1조2000억" then reads as 12000 (10000 +
  // 2000), and "0" is the event.
  std::istringstream in("150 12 17\n1,00 5\n1조2000억 0\n");
  std::ostringstream out, err;
  RunSettings settings;
  ASSERT_TRUE(run_dialogue(in, out, err, {}, settings));
  EXPECT_EQ(out.str(), std::string(kPrompts[0]) + kPrompts[1] + kPrompts[2] + kPrompts[3] +
                           kPrompts[3] + kPrompts[4]);
  EXPECT_EQ(err.str(),
            "enhsim: 노작값은 0부터 1해까지 억 단위로 입력하세요(예: 2.5, 1조2000억, 1,000).\n");
  EXPECT_EQ(settings.nojak, 12000.0);
  EXPECT_EQ(settings.event, 0);
}

// An amount typed with spaces between its parts is one answer when its parts
// stand on one line; what follows it on the line answers the next question.
TEST(Dialogue, AnAmountWithSpacesOnOneLineIsOneAnswer) {
  // event_prompts counts how often the event question appears: 2 means one event answer was
  // refused.
  const struct {
    const char* input;
    double nojak;
    int event;
    int event_prompts;
  } cases[] = {
      {"150 12 17 1조 2000억 0\n", 12000.0, 0, 1},
      {"150 12 17 1조 2000억\n1\n", 12000.0, 1, 1},
      {"150 12 17 1경 5조 20억 3\n", 100050020.0, 3, 1},
      {"150 12 17 1조 2\n", 10000.0, 2, 1},           // a number without a unit is the event
      {"150 12 17 2억 3억 0\n1\n", 2.0, 1, 2},        // no amount of both: 3억 answers the event
      {"150 12 17 1조\n2000억\n0\n", 10000.0, 0, 2},  // a line is never joined to the next
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out, err;
    RunSettings settings;
    ASSERT_TRUE(run_dialogue(in, out, err, {}, settings)) << c.input;
    std::string prompts = std::string(kPrompts[0]) + kPrompts[1] + kPrompts[2] + kPrompts[3];
    // Adds one event prompt for each time the event was asked.
    for (int k = 0; k < c.event_prompts; ++k) prompts += kPrompts[4];
    EXPECT_EQ(out.str(), prompts) << c.input;
    EXPECT_EQ(settings.nojak, c.nojak) << c.input;
    EXPECT_EQ(settings.event, c.event) << c.input;
  }
}

// The same answers with each kind of line end: a rejected answer drops only
// the rest of its own line, also where lines end in a lone CR.
TEST(Dialogue, EveryKindOfLineEndEndsARejectedLine) {
  // A lone CR must end a line too. Otherwise the input would be one line, and dropping the rest of
  // a refused line would swallow every later answer.
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const std::string e = end;
    std::istringstream in("150" + e + "12.5 99 99" + e + "12" + e + "17 abc" + e + "3" + e +
                          kNoSuchEvent + e + "2" + e);
    std::ostringstream out, err;
    RunSettings settings;
    // Shows the line end's length, since a raw CR or LF would be unreadable in the message.
    ASSERT_TRUE(run_dialogue(in, out, err, {}, settings)) << "line end " << e.size();
    EXPECT_EQ(settings.stari, 12);
    EXPECT_EQ(settings.starf, 17);
    EXPECT_EQ(settings.nojak, 3.0);
    EXPECT_EQ(settings.event, 2);
  }
}

// Level, start star and event are given, so only the target and the amount are asked. "13" and
// "1.5" answer those two.
TEST(Dialogue, GivenValuesSkipTheirQuestions) {
  std::istringstream in("13\n1.5\n");
  std::ostringstream out, err;
  GivenValues given;
  given.level = 200;
  given.stari = 10;
  given.event = 1;
  RunSettings settings;
  ASSERT_TRUE(run_dialogue(in, out, err, given, settings));
  EXPECT_EQ(out.str(), std::string(kPrompts[2]) + kPrompts[3]);
  EXPECT_EQ(settings.level, 200);
  EXPECT_EQ(settings.stari, 10);
  EXPECT_EQ(settings.starf, 13);
  EXPECT_EQ(settings.nojak, 1.5);
  EXPECT_EQ(settings.event, 1);
}

// In the third case the mark sits inside the start-star token, which is then refused. Nothing
// follows it on that line, so "13" from the next line becomes the start star.
TEST(Dialogue, AByteOrderMarkIsSkippedBeforeTheFirstAnswerOnly) {
  struct Case {
    const char* name;
    std::string input;
    int stari;
    const char* err;
  };
  const Case cases[] = {
      {"glued to the first answer",
       "\xEF\xBB\xBF"
       "150 12 17 2.5 0\n",
       12, ""},
      {"on a line of its own", "\xEF\xBB\xBF\n150\n12\n17\n2.5\n0\n", 12, ""},
      {"before a later answer it is part of that answer",
       "150 \xEF\xBB\xBF"
       "12\n13 17 2.5 0\n",
       13, "enhsim: 시작 별은 0부터 25까지의 정수로 입력하세요.\n"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out, err;
    RunSettings settings;
    ASSERT_TRUE(run_dialogue(in, out, err, {}, settings)) << c.name;
    EXPECT_EQ(err.str(), c.err) << c.name;
    EXPECT_EQ(settings.level, 150) << c.name;
    EXPECT_EQ(settings.stari, c.stari) << c.name;
    EXPECT_EQ(settings.event, 0) << c.name;
  }
}

// longest is exactly kMaxAnswerBytes bytes and still reads as 150, while too_long is one byte
// over.
TEST(Dialogue, AnswersLongerThanTheBoundAreRejected) {
  // At the bound an answer is still read: leading zeros make it long.
  const std::string longest = std::string(kMaxAnswerBytes - 3, '0') + "150";
  const std::string too_long = std::string(kMaxAnswerBytes - 2, '0') + "150";
  // huge is 1024 times the bound, yet it must give one refusal, not one per chunk read.
  const std::string huge(16 * kMaxAnswerBytes * 64, '7');
  struct Case {
    const char* name;
    std::string first_line;
    int rejections;
  };
  const Case cases[] = {
      {"as long as allowed", longest + "\n", 0},
      {"one byte longer", too_long + " 12\n", 1},
      {"far longer, with more on its line", huge + " 150 12\n", 1},
  };
  for (const auto& c : cases) {
    // After a rejection the level is asked again.
    std::istringstream in(c.first_line + (c.rejections > 0 ? "150 " : "") + "12 17 2.5 0\n");
    std::ostringstream out, err;
    RunSettings settings;
    ASSERT_TRUE(run_dialogue(in, out, err, {}, settings)) << c.name;
    std::string expected_err;
    for (int k = 0; k < c.rejections; ++k) {
      expected_err += "enhsim: 렙제는 0부터 416까지의 정수로 입력하세요.\n";
    }
    EXPECT_EQ(err.str(), expected_err) << c.name;
    EXPECT_EQ(settings.level, 150) << c.name;
    EXPECT_EQ(settings.stari, 12) << c.name;
  }
}

// Each input stops before the fifth answer. This includes a lone byte order mark, whitespace only,
// and a refusal followed by end of input, as with "150 abc".
TEST(Dialogue, InputEndingEarlyFailsAtEveryQuestion) {
  const char* inputs[] = {"",        "150",          "150 12",    "150 12 17", "150 12 17 2.5",
                          "150 abc", "\xEF\xBB\xBF", "150 \n\n  "};
  for (const char* text : inputs) {
    std::istringstream in(text);
    std::ostringstream out, err;
    RunSettings settings;
    EXPECT_FALSE(run_dialogue(in, out, err, {}, settings)) << "'" << text << "'";
  }
}

}  // namespace
