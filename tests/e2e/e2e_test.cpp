// Runs the built programs as a user would: the native one and, under Wine, the
// Windows one with piped input; the native one at a terminal too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "input/dialogue.h"
#include "model/events.h"
#include "process_runner.h"
#include "support/default_signals.h"
#include "support/json_reader.h"
#include "support/temp_folder.h"

namespace {

// The event's question as the dialogue words it (its bytes are pinned there).
const std::string kPrompts = "렙제 : 시작 별 : 목표 별 : 노작값(억)  : " + event_prompt();

std::string report_with(const char* mean, const char* destructions, const char* position) {
  std::string p = position;
  return std::string("\n평균값: ") + mean + "억\n평균 파괴횟수: " + destructions +
         "\n\n상위 1%:  " + p + "억\n상위 10%: " + p + "억\n상위 25%: " + p + "억\n중앙값:   " + p +
         "억\n하위 25%: " + p + "억\n하위 10%: " + p + "억\n하위 1%:  " + p +
         "억\n\n12->13 시도횟수:0.00\n13->14 시도횟수:0.00\n14->15 시도횟수:0.00\n";
}

// One build of the program and how to start it.
struct Program {
  std::string name;
  std::vector<std::string> command;  // the words before any arguments
  std::vector<std::string> env;      // added to the child's environment
  bool text_mode_output = false;     // writes "\r\n" for each line end
  std::string unavailable;           // why it cannot run here; empty when it can
  bool under_wine = false;
};

// Names the program in test output, in place of its bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

Program native_program() { return {"native", {ENHSIM_BINARY}, {}, false, ""}; }

// The Windows build runs under Wine in a prefix of its own, which the
// wine_prefix test creates before these run.
Program windows_program() {
  Program p{"windows",
            {ENHSIM_WINE, ENHSIM_WINDOWS_EXE},
            {"WINEPREFIX=" ENHSIM_WINE_PREFIX, "WINEDEBUG=-all"},
            true,
            "",
            true};
  if (std::string(ENHSIM_WINE).empty()) {
    p.unavailable = "Wine is not installed";
  } else if (!std::filesystem::exists(ENHSIM_WINDOWS_EXE)) {
    p.unavailable = "no " ENHSIM_WINDOWS_EXE "; `make windows` builds it";
  }
  return p;
}

// Runs the program with args after its command. Now and then Wine fails to
// start a process at all on a loaded machine ("failed to map the shared user
// data", exit 1, and with WINEDEBUG=-all not a word); the program itself ends
// with status 1 only after writing its own error, so a status 1 without one
// is Wine's, and that start is tried again.
ProcessResult run_program(const Program& p, const std::vector<std::string>& args,
                          const std::string& input, int timeout_ms = 20000,
                          StdoutTo stdout_to = StdoutTo::kPipe) {
  std::vector<std::string> command = p.command;
  command.insert(command.end(), args.begin(), args.end());
  ProcessResult r = run_process(command, input, p.env, timeout_ms, stdout_to);
  for (int retry = 0; retry < 3 && p.under_wine && r.exit_status == 1 &&
                      r.err.find("enhsim: ") == std::string::npos;
       ++retry) {
    r = run_process(command, input, p.env, timeout_ms, stdout_to);
  }
  return r;
}

std::string without_carriage_returns(std::string text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) out += text[k];
  }
  return out;
}

class EndToEnd : public testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    // CI sets ENHSIM_REQUIRE_WINDOWS_TESTS, so that a missing Wine or .exe
    // fails there instead of passing unnoticed as a skip.
    if (!GetParam().unavailable.empty()) {
      if (std::getenv("ENHSIM_REQUIRE_WINDOWS_TESTS") != nullptr) FAIL() << GetParam().unavailable;
      GTEST_SKIP() << GetParam().unavailable;
    }
  }

  // Runs the program with piped input; line ends come back as "\n".
  ProcessResult run_enhsim(const std::string& input, const std::vector<std::string>& args = {},
                           StdoutTo stdout_to = StdoutTo::kPipe) const {
    const Program& p = GetParam();
    ProcessResult r = run_program(p, args, input, 20000, stdout_to);
    if (p.text_mode_output) {
      r.out = without_carriage_returns(r.out);
      r.err = without_carriage_returns(r.err);
    }
    return r;
  }
};

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, testing::Values(native_program(), windows_program()),
                         [](const testing::TestParamInfo<Program>& param) {
                           return param.param.name;
                         });

TEST_P(EndToEnd, DeterministicRunsPrintExactBytes) {
  struct Case {
    const char* name;
    const char* input;
    std::string out;
  };
  const Case cases[] = {
      {"start above target costs nothing", "150 17 12 2.5 0\n",
       kPrompts + report_with("0.00", "0.00", "0.00")},
      {"start equal to target, answers on lines", "150\n12\n12\n3\n1\n",
       kPrompts + report_with("0.00", "0.00", "0.00")},
      {"event 2 makes star 5 one certain attempt", "150 5 6 2.5 2\n",
       kPrompts + report_with("0.01", "0.00", "0.01")},
  };
  for (const auto& c : cases) {
    const ProcessResult r = run_enhsim(c.input);
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.exit_status, 0) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

// Pulls the figure out of each report line, in order.
std::vector<double> figures_of(const std::string& report) {
  std::vector<double> figures;
  static const std::regex number(R"(([0-9]+\.[0-9]{2})(억)?\n)");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), number);
       it != std::sregex_iterator(); ++it) {
    figures.push_back(std::stod((*it)[1]));
  }
  return figures;
}

TEST_P(EndToEnd, TwelveToSeventeenLandsNearTheExactFigures) {
  const ProcessResult r = run_enhsim("150 12 17 2.5 0\n");
  ASSERT_EQ(r.exit_status, 0);
  ASSERT_EQ(r.out.rfind(kPrompts, 0), 0u);
  const std::string report = r.out.substr(kPrompts.size());
  const std::regex shape(
      "\n평균값: [0-9.]+억\n평균 파괴횟수: [0-9.]+\n\n상위 1%:  [0-9.]+억\n상위 10%: [0-9.]+억\n"
      "상위 25%: [0-9.]+억\n중앙값:   [0-9.]+억\n하위 25%: [0-9.]+억\n하위 10%: [0-9.]+억\n"
      "하위 1%:  [0-9.]+억\n\n12->13 시도횟수:[0-9.]+\n13->14 시도횟수:[0-9.]+\n"
      "14->15 시도횟수:[0-9.]+\n");
  EXPECT_TRUE(std::regex_match(report, shape)) << report;
  const std::vector<double> f = figures_of(report);
  ASSERT_EQ(f.size(), 12u) << report;
  // The run is seeded from the clock; these bounds are about ten standard
  // errors of each figure over 100,000 trials.
  EXPECT_NEAR(f[0], 10.67, 0.25);
  EXPECT_NEAR(f[1], 0.59, 0.03);
  for (int k = 3; k < 9; ++k) EXPECT_LE(f[k - 1], f[k]) << "line " << k + 1;
  EXPECT_NEAR(f[9], 18.68, 0.6);
  EXPECT_NEAR(f[10], 11.49, 0.4);
  EXPECT_NEAR(f[11], 4.14, 0.15);
}

TEST_P(EndToEnd, BadAnswersAreAskedAgain) {
  const ProcessResult r = run_enhsim("abc\n417\n150\n-1\n17\n12.5\n12\nnan\n2.5\n9\n0\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out,
            "렙제 : 렙제 : 렙제 : 시작 별 : 시작 별 : 목표 별 : 목표 별 : 노작값(억)  : "
            "노작값(억)  : " +
                event_prompt() + event_prompt() + report_with("0.00", "0.00", "0.00"));
  EXPECT_EQ(r.err,
            "enhsim: 렙제는 0부터 416까지의 정수로 입력하세요.\n"
            "enhsim: 렙제는 0부터 416까지의 정수로 입력하세요.\n"
            "enhsim: 시작 별은 0부터 25까지의 정수로 입력하세요.\n"
            "enhsim: 목표 별은 0부터 25까지의 정수로 입력하세요.\n"
            "enhsim: 노작값은 0부터 1해까지 억 단위로 입력하세요(예: 2.5, 1조2000억, 1,000).\n"
            "enhsim: " +
                event_rejection() + "\n");
}

TEST_P(EndToEnd, AByteOrderMarkBeforeTheFirstAnswerIsSkipped) {
  const ProcessResult r = run_enhsim(
      "\xEF\xBB\xBF"
      "150\r\n17\r\n12\r\n2.5\r\n0\r\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kPrompts + report_with("0.00", "0.00", "0.00"));
}

TEST_P(EndToEnd, InputEndingEarlyRunsNoBatchAndExitsOne) {
  const struct {
    const char* input;
    std::string prompts_shown;
  } cases[] = {
      {"", "렙제 : "},
      {"150 12\n", "렙제 : 시작 별 : 목표 별 : "},
      {"150 12 17 2.5", kPrompts},
  };
  for (const auto& c : cases) {
    const ProcessResult r = run_enhsim(c.input);
    EXPECT_EQ(r.exit_status, 1) << "'" << c.input << "'";
    EXPECT_EQ(r.out, c.prompts_shown) << "'" << c.input << "'";
    EXPECT_EQ(r.err, "enhsim: 입력이 끝나 다섯 값을 모두 읽지 못했습니다.\n")
        << "'" << c.input << "'";
  }
}

// Input that cannot be read is not taken for input that ended.
TEST(EndToEndNative, AnInputThatCannotBeReadIsReportedAsSuch) {
  const struct {
    const char* script;
    const char* reason;
  } cases[] = {
      {"exec \"$0\" < /", "입력이 폴더입니다"},
      {"exec \"$0\" <&-", "입력이 닫혀 있습니다"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = run_process({"/bin/sh", "-c", c.script, ENHSIM_BINARY}, "");
    EXPECT_EQ(r.exit_status, 1) << c.script;
    EXPECT_EQ(r.out, "렙제 : ") << c.script;
    EXPECT_EQ(r.err, std::string("enhsim: 입력을 읽지 못해 다섯 값을 모두 읽지 못했습니다: ") +
                         c.reason + ".\n")
        << c.script;
  }
}

TEST_P(EndToEnd, ASeedFixesTheReportForAnyThreadCount) {
  const ProcessResult one = run_enhsim("150 12 20 2.5 0\n", {"--seed", "77", "--threads=1"});
  const ProcessResult two = run_enhsim("150 12 20 2.5 0\n", {"--threads", "2", "--seed=77"});
  const ProcessResult other = run_enhsim("150 12 20 2.5 0\n", {"--seed=78"});
  EXPECT_EQ(one.exit_status, 0);
  EXPECT_EQ(one.out, two.out);
  EXPECT_NE(one.out, other.out);
}

TEST_P(EndToEnd, ASeedGivesTheSameReportAsOnTheNativeProgram) {
  const std::vector<std::string> args = {"--seed=123", "--exact", "--histogram"};
  const ProcessResult here = run_enhsim("150 0 21 2.5 3\n", args);
  std::vector<std::string> native = {ENHSIM_BINARY};
  native.insert(native.end(), args.begin(), args.end());
  const ProcessResult reference = run_process(native, "150 0 21 2.5 3\n");
  EXPECT_EQ(here.exit_status, 0);
  EXPECT_EQ(here.out, reference.out);
}

TEST_P(EndToEnd, TrialsSetTheBatchSize) {
  // One trial of one certain attempt: every position is that trial.
  const ProcessResult r = run_enhsim("150 5 6 0 2\n", {"--trials", "1"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, kPrompts + report_with("0.01", "0.00", "0.01"));
}

TEST_P(EndToEnd, BadOptionsExitTwoWithAUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--seed"}, {"--trials=0"}, {"--threads", "x"}, {"stray"}};
  for (const auto& args : cases) {
    const ProcessResult r = run_enhsim("150 12 17 2.5 0\n", args);
    EXPECT_EQ(r.exit_status, 2) << args.front();
    EXPECT_EQ(r.out, "") << args.front();
    EXPECT_EQ(r.err.rfind("enhsim: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\n사용법: enhsim ["), std::string::npos) << r.err;
  }
}

// The first line of the error names the argument and the fault; no question
// is asked, and this holds for both C libraries' option scanners.
TEST_P(EndToEnd, ArgumentsAtFaultAreNamedBeforeAnyQuestion) {
  const struct {
    std::vector<std::string> args;
    const char* first_line;
  } cases[] = {
      {{"--level", "150", "foo", "--seed"},
       "enhsim: 알 수 없는 인자입니다: foo (옵션이 아닌 낱말입니다. 값은 --level 150처럼 옵션 "
       "뒤에 씁니다)"},
      {{"foo", "--bogus"},
       "enhsim: 알 수 없는 인자입니다: foo (옵션이 아닌 낱말입니다. 값은 --level 150처럼 옵션 "
       "뒤에 씁니다)"},
      {{"--exact=1"}, "enhsim: --exact 옵션은 값을 받지 않습니다: '--exact=1'"},
      {{"--t", "5"},
       "enhsim: 옵션 이름이 모호합니다: --t (--trials, --threads, --target 가운데 어느 것인지 "
       "이름을 더 쓰세요)"},
      {{"--seed"}, "enhsim: 옵션에 값이 필요합니다: --seed"},
      {{"-hx"}, "enhsim: 알 수 없는 옵션입니다: '-x'"},
      {{"--lvl=150"}, "enhsim: 알 수 없는 옵션입니다: '--lvl'. 혹시 '--level'?"},
      {{"--level", "\x1b]0;X\a"},
       "enhsim: --level 값이 올바르지 않습니다: '\\x1B]0;X\\x07'. 렙제는 0부터 416까지의 정수로 "
       "입력하세요."},
      {{"--mvp=100", "--pcbang=1"},
       "enhsim: --mvp와 --pcbang의 할인을 합하면 100%를 넘습니다: 비용 배율이 음수가 됩니다."},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += (name.empty() ? "" : " ") + a;
    const ProcessResult r = run_enhsim("150 12 17 2.5 0\n", c.args);
    EXPECT_EQ(r.exit_status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line) << name;
    EXPECT_NE(r.err.find("\n사용법: enhsim ["), std::string::npos) << name << ": " << r.err;
  }
}

const std::vector<std::string> kOneLine = {"--level=150", "--start=12", "--target=17",
                                           "--nojak=2.5", "--event=0"};

std::vector<std::string> one_line_with(std::vector<std::string> extra) {
  std::vector<std::string> args = kOneLine;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST_P(EndToEnd, OneLineRunsAskNothing) {
  const ProcessResult r = run_enhsim("", one_line_with({"--seed=4"}));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.rfind("\n평균값: ", 0), 0u) << r.out;
  EXPECT_EQ(figures_of(r.out).size(), 12u);
  // Part of the values on the command line: only the others are asked.
  const ProcessResult part = run_enhsim("17 2.5\n", {"--level=150", "--start=17", "--event=0"});
  EXPECT_EQ(part.exit_status, 0);
  EXPECT_EQ(part.out, "목표 별 : 노작값(억)  : " + report_with("0.00", "0.00", "0.00"));
}

// An amount written with units, grouping and a space in its argument runs
// as the plain number it stands for.
TEST_P(EndToEnd, WrittenAmountsRunAsThePlainNumbers) {
  const std::vector<std::string> common = {"--level=150", "--start=12", "--target=17",
                                           "--event=0",   "--seed=3",   "--trials=2000"};
  auto run_with = [&](std::vector<std::string> amounts) {
    std::vector<std::string> args = common;
    args.insert(args.end(), amounts.begin(), amounts.end());
    return run_enhsim("", args);
  };
  const ProcessResult written = run_with({"--nojak", "1조 2000억", "--budget", "1,500.5억"});
  const ProcessResult plain = run_with({"--nojak=12000", "--budget=1500.5"});
  ASSERT_EQ(written.exit_status, 0) << written.err;
  EXPECT_EQ(written.out, plain.out);
  EXPECT_NE(written.out.find("예산 1,500.50억 이내로"), std::string::npos) << written.out;
}

TEST_P(EndToEnd, JsonAgreesWithTheTextReportForOneSeed) {
  const ProcessResult text = run_enhsim("", one_line_with({"--seed=11", "--exact"}));
  const ProcessResult json = run_enhsim("", one_line_with({"--seed=11", "--exact", "--json"}));
  ASSERT_EQ(json.exit_status, 0) << json.err;
  const auto parsed = JsonReader::parse(json.out);
  ASSERT_TRUE(parsed) << json.out;
  const std::vector<double> f = figures_of(text.out);
  ASSERT_EQ(f.size(), 12u + 6u) << text.out;  // the report, then the exact block
  const JsonValue& j = *parsed;
  const double from_json[] = {
      j.find("mean")->number,
      j.find("destructions")->number,
      j.find("percentiles")->find("1")->number,
      j.find("percentiles")->find("10")->number,
      j.find("percentiles")->find("25")->number,
      j.find("percentiles")->find("50")->number,
      j.find("percentiles")->find("75")->number,
      j.find("percentiles")->find("90")->number,
      j.find("percentiles")->find("99")->number,
      j.find("attempts")->find("12")->number,
      j.find("attempts")->find("13")->number,
      j.find("attempts")->find("14")->number,
      j.find("exact")->find("mean")->number,
      j.find("exact")->find("destructions")->number,
      j.find("exact")->find("attempts")->find("12")->number,
      j.find("exact")->find("attempts")->find("13")->number,
      j.find("exact")->find("attempts")->find("14")->number,
      j.find("exact")->find("standard_error")->number,
  };
  for (std::size_t k = 0; k < f.size(); ++k) {
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.2f", from_json[k]);
    EXPECT_EQ(std::stod(rounded), f[k]) << "figure " << k;
  }
  EXPECT_EQ(j.find("seed")->number, 11);
  EXPECT_EQ(j.find("trials")->number, 100000);
  // The exact mean lies within a few standard errors of the simulated one.
  EXPECT_NEAR(j.find("mean")->number, j.find("exact")->find("mean")->number,
              5 * j.find("exact")->find("standard_error")->number);
}

TEST_P(EndToEnd, HelpAndVersionExitZero) {
  const ProcessResult help = run_enhsim("", {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* option :
       {"--level",   "--start",  "--target", "--nojak",   "--event",     "--stc",    "--mvp",
        "--pcbang",  "--seed",   "--trials", "--threads", "--budget",    "--spares", "--breakdown",
        "--compare", "--ladder", "--exact",  "--json",    "--histogram", "--version"}) {
    EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  EXPECT_EQ(run_enhsim("", {"-h"}).out, help.out);
  const ProcessResult version = run_enhsim("", {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out.rfind("enhsim ", 0), 0u);
}

TEST_P(EndToEnd, BadValuesOnTheCommandLineExitTwo) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* message;
  } cases[] = {
      {{"--level=999"}, "", "enhsim: --level 값이 올바르지 않습니다: '999'. 렙제는"},
      {{"--json"}, "", "enhsim: --json에는 다섯 값이 모두 옵션으로 필요합니다"},
      // Above the largest amount, the figures would no longer print whole.
      {{"--nojak=1e109"},
       "",
       "enhsim: --nojak 값이 올바르지 않습니다: '1e109'. 노작값은 0부터 1해까지 억 단위로 "
       "입력하세요(예: 2.5, 1조2000억, 1,000)."},
      // The event comes from the dialogue; only then is the discount known to be too large.
      {{"--mvp=80"}, "150 12 17 2.5 1\n", "enhsim: 이벤트 1의 30% 할인까지"},
      {{"--budget=-5"}, "", "enhsim: --budget 값이 올바르지 않습니다: '-5'. 예산은"},
      {{"--budget", "1e999"}, "", "enhsim: --budget 값이 올바르지 않습니다: '1e999'"},
      {{"--spares=1000001"}, "", "enhsim: --spares 값이 올바르지 않습니다: '1000001'"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = run_enhsim(c.input, c.args);
    EXPECT_EQ(r.exit_status, 2) << c.args.front();
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
}

// Each row of the comparison is what a run of that event alone prints for the
// same seed; the asked event's row is the main report's.
TEST_P(EndToEnd, ACompareRowIsASingleRunOfThatEvent) {
  const std::vector<std::string> common = {"--level=150", "--start=12", "--target=18",
                                           "--nojak=2.5", "--seed=5",   "--trials=20000",
                                           "--json",      "--mvp=80"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = common;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const ProcessResult compared = run_enhsim("", with({"--event=3", "--compare"}));
  ASSERT_EQ(compared.exit_status, 0) << compared.err;
  const auto all = JsonReader::parse(compared.out);
  ASSERT_TRUE(all) << compared.out;
  const JsonValue* rows = all->find("compare");
  ASSERT_TRUE(rows && rows->items.size() == static_cast<std::size_t>(kEventCount)) << compared.out;
  for (int event : {0, 2, 3}) {
    const ProcessResult single = run_enhsim("", with({"--event=" + std::to_string(event)}));
    const auto one = JsonReader::parse(single.out);
    ASSERT_TRUE(one) << single.out;
    const JsonValue& row = rows->items[event];
    EXPECT_EQ(row.find("event")->number, event);
    EXPECT_EQ(row.find("mean")->number, one->find("mean")->number) << "event " << event;
    EXPECT_EQ(row.find("destructions")->number, one->find("destructions")->number)
        << "event " << event;
    for (const char* pct : {"1", "50", "90", "99"}) {
      EXPECT_EQ(row.find("percentiles")->find(pct)->number,
                one->find("percentiles")->find(pct)->number)
          << "event " << event << ", " << pct << "%";
    }
  }
  // 80% off plus the event's 30% is more than the whole price.
  EXPECT_EQ(rows->items[1].find("mean")->kind, JsonValue::Kind::kNull);
  EXPECT_EQ(all->find("mean")->number, rows->items[3].find("mean")->number);
}

TEST_P(EndToEnd, DecisionFiguresFollowTheReportAndTheDialogue) {
  const ProcessResult r = run_enhsim(
      "150 12 17 2.5 0\n",
      {"--seed=9", "--trials=5000", "--budget=10", "--breakdown", "--compare", "--exact"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  ASSERT_EQ(r.out.rfind(kPrompts + "\n평균값: ", 0), 0u) << r.out;
  const std::size_t report_end = r.out.find("14->15 시도횟수:");
  const std::size_t exact = r.out.find("\n[정확한 기댓값");
  const std::size_t budget = r.out.find("\n예산 10.00억 이내로 목표에 도달할 확률: ");
  const std::size_t breakdown = r.out.find("\n별마다 ");
  const std::size_t compare = r.out.find("\n이벤트별 비교(시드 9, 이벤트마다 5,000회):");
  ASSERT_NE(report_end, std::string::npos);
  EXPECT_LT(report_end, exact);
  EXPECT_LT(exact, budget);
  EXPECT_LT(budget, breakdown);
  EXPECT_LT(breakdown, compare);
  EXPECT_NE(compare, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("파괴 없이 목표에 도달할 확률: 정확 63.05%"), std::string::npos) << r.out;
}

TEST_P(EndToEnd, APlotThatCannotBeWrittenFailsAfterTheReport) {
  const std::string missing = "/nonexistent-enhsim-folder/chart.svg";
  const ProcessResult r = run_enhsim("", one_line_with({"--seed=2", "--plot", missing}));
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.out.rfind("\n평균값: ", 0), 0u) << r.out;
  EXPECT_EQ(r.err.rfind("enhsim: 파일 '" + missing + "'을(를) 쓸 수 없습니다: ", 0), 0u) << r.err;
}

TEST_P(EndToEnd, APlotIsWrittenBesideTheReport) {
  const std::filesystem::path folder = new_temp_folder("plot-" + GetParam().name);
  const std::filesystem::path path = folder / "chart.svg";
  const ProcessResult plain = run_enhsim("", one_line_with({"--seed=2"}));
  const ProcessResult r = run_enhsim("", one_line_with({"--seed=2", "--plot", path.string()}));
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, plain.out) << "the report is unchanged";
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  std::filesystem::remove_all(folder);
}

// Names outside any one code page, in a folder of such a name, as under a
// Korean user's folder on Windows; a folder given as the file is named as one.
TEST_P(EndToEnd, AKoreanNameInAKoreanFolderIsWritten) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() /
                          ("enhsim-한글-" + GetParam().name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "그림 폴더");
  const fs::path chart = folder / "그림 폴더" / "차트.svg";
  ProcessResult r =
      run_enhsim("", one_line_with({"--seed=2", "--trials=2000", "--plot", chart.string()}));
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::ifstream in(chart);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "그림 폴더"), {}), 1)
      << "no temporary file is left beside it";

  r = run_enhsim("", one_line_with({"--seed=2", "--trials=2000", "--plot", folder.string()}));
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.err, "enhsim: 파일 '" + folder.string() +
                       "'을(를) 쓸 수 없습니다: 같은 이름의 폴더가 있습니다\n");
  fs::remove_all(folder);
}

// Runs writing one file at the same time: on Windows the rename meets
// another run's for a moment, and is tried again.
TEST_P(EndToEnd, ConcurrentRunsToOneFileAllWriteIt) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() /
                          ("enhsim-concurrent-" + GetParam().name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string chart = (folder / "chart.svg").string();
  std::vector<ProcessResult> results(6);
  std::vector<std::thread> runs;
  for (std::size_t k = 0; k < results.size(); ++k) {
    runs.emplace_back([&, k] {
      results[k] = run_enhsim("", one_line_with({"--seed=2", "--trials=2000", "--plot", chart}));
    });
  }
  for (std::thread& run : runs) run.join();
  for (const ProcessResult& r : results) EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "only the chart is left";
  fs::remove_all(folder);
}

// A name Windows keeps for a device, in any folder and with any extension,
// opens the device and leaves no file: refused before the run.
TEST(EndToEndWindows, AReservedDeviceNameIsRefusedBeforeTheRun) {
  const Program windows = windows_program();
  if (!windows.unavailable.empty()) {
    if (std::getenv("ENHSIM_REQUIRE_WINDOWS_TESTS") != nullptr) FAIL() << windows.unavailable;
    GTEST_SKIP() << windows.unavailable;
  }
  const auto folder =
      std::filesystem::temp_directory_path() / ("enhsim-reserved-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const std::string name : {"NUL", "aux.svg", "com1.svg", "nul.svg", "Lpt9.chart.svg. "}) {
    SCOPED_TRACE(name);
    const std::string plot = "Z:" + folder.string() + "/" + name;
    const ProcessResult r =
        run_program(windows, one_line_with({"--seed=2", "--trials=2000", "--plot", plot}), "");
    EXPECT_EQ(r.exit_status, 2) << r.err;
    EXPECT_EQ(r.out, "") << "no run";
    EXPECT_NE(without_carriage_returns(r.err).find(
                  "enhsim: --plot 값이 올바르지 않습니다: '" + plot +
                  "'은(는) Windows가 장치에 쓰는 이름이라 파일로 쓸 수 없습니다. 다른 "
                  "이름을 쓰세요\n"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0) << "no file made";
  std::filesystem::remove_all(folder);
}

// A symbolic link keeps standing: the file it leads to takes the chart.
TEST(EndToEndWindows, ASymbolicLinkIsWrittenThroughToItsTarget) {
  const Program windows = windows_program();
  if (!windows.unavailable.empty()) {
    if (std::getenv("ENHSIM_REQUIRE_WINDOWS_TESTS") != nullptr) FAIL() << windows.unavailable;
    GTEST_SKIP() << windows.unavailable;
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("enhsim-link-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "real");
  std::ofstream(folder / "real" / "chart.svg") << "old";
  fs::create_symlink("real/chart.svg", folder / "link.svg");
  const ProcessResult r = run_program(
      windows,
      one_line_with({"--seed=2", "--trials=2000", "--plot", "Z:" + (folder / "link.svg").string()}),
      "");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(folder / "link.svg"));
  std::ifstream in(folder / "real" / "chart.svg");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("<?xml", 0), 0u) << first;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 1) << "no temporary left";
  fs::remove_all(folder);
}

TEST_P(EndToEnd, OutputThatCannotBeWrittenExitsThree) {
  const struct {
    const char* name;
    StdoutTo stdout_to;
    std::vector<std::string> args;
  } cases[] = {
      {"--json to a full disk", StdoutTo::kFullDisk, one_line_with({"--seed=1", "--json"})},
      {"the report to a closed stdout", StdoutTo::kClosed, one_line_with({"--seed=1"})},
      {"--help to a full disk", StdoutTo::kFullDisk, {"--help"}},
      {"--version to a full disk", StdoutTo::kFullDisk, {"--version"}},
      {"a reader that went away, SIGPIPE ignored", StdoutTo::kReaderGone,
       one_line_with({"--seed=1", "--histogram"})},
  };
  for (const auto& c : cases) {
    const ProcessResult r = run_enhsim("", c.args, c.stdout_to);
    EXPECT_EQ(r.exit_status, 3) << c.name;
    EXPECT_EQ(r.err,
              "enhsim: 결과를 출력하지 못했습니다: 출력이 닫혔거나, 디스크가 가득 찼거나, "
              "출력을 받던 프로그램이 끝났습니다.\n")
        << c.name;
  }
}

// As most tools do, a run whose reader went away ends by SIGPIPE, quietly:
// a pipeline such as `enhsim ... | head` reports nothing of its own.
TEST(EndToEndNative, AReaderThatWentAwayEndsTheProgramBySigpipe) {
  for (const std::vector<std::string>& args :
       {one_line_with({"--seed=1", "--histogram"}), std::vector<std::string>{"--help"}}) {
    std::vector<std::string> command = {ENHSIM_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    const ProcessResult r = run_process(command, "", {}, 20000, StdoutTo::kReaderGoneSignalled);
    EXPECT_EQ(r.signal, SIGPIPE) << args.front() << ": " << r.exit_status;
    EXPECT_EQ(r.err, "") << args.front();
  }
}

TEST_P(EndToEnd, HistogramFollowsTheReport) {
  const ProcessResult r = run_enhsim("", one_line_with({"--seed=2", "--histogram"}));
  EXPECT_EQ(r.exit_status, 0);
  const auto at = r.out.find("\n비용 분포(");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_GT(at, r.out.find("14->15 시도횟수:"));
}

// Under a cap on address space the batch's records or its threads do not fit;
// the program says which and exits 4. Native only: Wine itself cannot start
// under such a cap, and the sanitizers reserve terabytes of address space.
TEST(EndToEndNative, MemoryAndThreadLimitsExitFour) {
#ifdef ENHSIM_SANITIZED
  GTEST_SKIP() << "the sanitizers do not run under ulimit -v";
#endif
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {"1.6 GB of records",
       {"--trials=100000000"},
       "enhsim: 메모리가 부족해 시뮬레이션을 시작하지 못했습니다: 시행 100000000회의 기록에 약 "
       "1600MB가 필요합니다(시행 하나에 16바이트). --trials를 줄이세요.\n"},
      {"a thread stack each for 1024 blocks",
       {"--trials=1048576", "--threads=1024"},
       "enhsim: 스레드를 1024개 만들지 못해 시뮬레이션을 시작하지 못했습니다: --threads를 "
       "줄이세요.\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {"/bin/sh", "-c", "ulimit -v 400000 && exec \"$0\" \"$@\"",
                                        ENHSIM_BINARY};
    for (const char* a : {"--level=150", "--start=0", "--target=1", "--nojak=1", "--event=0"}) {
      command.push_back(a);
    }
    command.insert(command.end(), c.args.begin(), c.args.end());
    const ProcessResult r = run_process(command, "");
    EXPECT_EQ(r.exit_status, 4) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// A 48 MB answer under a 40 MB cap on address space: it is rejected as it
// is read, never held, and the dialogue goes on.
TEST(EndToEndNative, AHugeAnswerIsRejectedInBoundedMemory) {
#ifdef ENHSIM_SANITIZED
  GTEST_SKIP() << "the sanitizers do not run under ulimit -v";
#endif
  const std::string input = std::string(48 << 20, '7') + "\n150 17 12 2.5 0\n";
  // One thread: under this limit the stacks of a thread per core would not
  // fit on a machine with many cores, and the reading is what is measured.
  const ProcessResult r = run_process(
      {"/bin/sh", "-c", "ulimit -v 40000 && exec \"$0\" --threads 1", ENHSIM_BINARY}, input, {},
      60000);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "enhsim: 렙제는 0부터 416까지의 정수로 입력하세요.\n");
  EXPECT_EQ(r.out, "렙제 : " + kPrompts + report_with("0.00", "0.00", "0.00"));
}

TEST_P(EndToEnd, JsonCarriesTheHistogramWhenAsked) {
  const ProcessResult r = run_enhsim("", one_line_with({"--seed=2", "--histogram", "--json"}));
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const auto parsed = JsonReader::parse(r.out);
  ASSERT_TRUE(parsed) << r.out;
  const JsonValue* bins = parsed->find("histogram");
  ASSERT_TRUE(bins) << r.out;
  ASSERT_EQ(bins->items.size(), 21u);
  double shares = 0.0;
  for (std::size_t k = 0; k < bins->items.size(); ++k) {
    const JsonValue& bin = bins->items[k];
    shares += bin.find("share")->number;
    if (k > 0) {
      EXPECT_EQ(bin.find("from")->number, bins->items[k - 1].find("to")->number) << k;
    }
  }
  EXPECT_NEAR(shares, 1.0, 1e-9);
  EXPECT_EQ(bins->items[19].find("to")->number, parsed->find("percentiles")->find("99")->number);

  // Where every trial costs the same, the text histogram is one line.
  const ProcessResult same = run_enhsim("150 17 12 2.5 0\n", {"--histogram"});
  EXPECT_EQ(same.out, kPrompts + report_with("0.00", "0.00", "0.00") +
                          "\n비용 분포: 모든 시행의 비용이 같습니다: 0.00억\n");
}

// Reads from the pseudo-terminal until `needle` has appeared or time runs out.
bool read_until(int fd, std::string& seen, const std::string& needle, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (seen.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// What the job's shell does besides starting it.
struct JobShell {
  // On the job's first stop, give it the background and continue it
  // there, as `bg` does. A job that stops again, or never stopped, is
  // a failure: the shell kills it and exits with 100 + the stopping
  // signal, or 99.
  bool bg_on_stop = false;
  bool tostop = false;        // stty tostop: output from the background stops the job
  bool report_stops = false;  // a job that stops at all fails as above
  int output = -1;            // the job's standard output, unless -1
};
// The native program on a pseudo-terminal of its own, as at a console.
class EndToEndAtATerminal : public testing::Test {
 protected:
  // A terminal that takes escape sequences unless `term` says otherwise,
  // whatever the tests' own environment has.
  void start(std::vector<std::string> args = {}, unsigned short columns = 0,
             const char* term = "TERM=xterm") {
    args.insert(args.begin(), ENHSIM_BINARY);
    start_command(args, {term}, columns);
  }

  // Runs `command` as the session leader of a new pseudo-terminal, `columns`
  // wide (0: size left unset), with `env` added to its environment.
  void start_command(std::vector<std::string> command, const std::vector<std::string>& env,
                     unsigned short columns = 0) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    pid_ = forkpty(&master_, nullptr, nullptr, columns > 0 ? &size : nullptr);
    ASSERT_GE(pid_, 0) << "no pseudo-terminal";
    if (pid_ == 0) {
      use_default_signals();
      const rlimit no_core{0, 0};  // the signals that would dump one
      setrlimit(RLIMIT_CORE, &no_core);
      for (const auto& entry : env) putenv(const_cast<char*>(entry.c_str()));
      std::vector<char*> argv;
      for (auto& a : command) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // Runs the program as a job under a job-control shell: the session leader
  // (our child, the "shell") starts it in a process group of its own, which
  // becomes the terminal's foreground group. The group is then not
  // orphaned, so a stop from the terminal stops it instead of being
  // discarded. The shell exits with the job's status.
  void start_as_job(std::vector<std::string> args = {}) { start_job(std::move(args), true, -1); }

  // Runs the program in a background process group of the terminal's
  // session, as `enhsim &` under a job-control shell: the session leader (the
  // "shell") keeps the foreground. Its standard input is a second
  // pseudo-terminal, which `answers_` writes to, so that reading its answers
  // does not stop it; its output goes to the session's terminal.
  void start_in_background(std::vector<std::string> args = {}) {
    int input_slave = -1;
    ASSERT_EQ(openpty(&answers_, &input_slave, nullptr, nullptr, nullptr), 0);
    start_job(std::move(args), false, input_slave);
    close(input_slave);
  }

  // The shell of both: on a new pseudo-terminal, it starts the program in a
  // process group of its own (the terminal's foreground group when
  // in_foreground; with input >= 0 reading from that descriptor), tells us
  // the job's pid and exits with its status.
  void start_job(std::vector<std::string> args, bool in_foreground, int input,
                 JobShell shell = {}) {
    args.insert(args.begin(), ENHSIM_BINARY);
    int job_pipe[2];
    ASSERT_EQ(pipe(job_pipe), 0);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0) << "no pseudo-terminal";
    if (pid_ == 0) {
      use_default_signals();
      close(job_pipe[0]);
      if (shell.tostop) {
        termios modes{};
        tcgetattr(STDIN_FILENO, &modes);
        modes.c_lflag |= TOSTOP;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      }
      const pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        if (in_foreground) {
          signal(SIGTTOU, SIG_IGN);  // taking the terminal from the background
          tcsetpgrp(STDIN_FILENO, getpgrp());
          signal(SIGTTOU, SIG_DFL);
        }
        if (input >= 0) {
          dup2(input, STDIN_FILENO);
          close(input);
        }
        if (shell.output >= 0) {
          dup2(shell.output, STDOUT_FILENO);
          close(shell.output);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
      }
      setpgid(job, job);
      if (write(job_pipe[1], &job, sizeof job) != sizeof job) _exit(126);
      const bool watch = shell.bg_on_stop || shell.report_stops;
      bool continued = false;
      int status = 0;
      for (;;) {
        if (waitpid(job, &status, watch ? WUNTRACED : 0) != job) continue;
        if (!WIFSTOPPED(status)) break;
        if (shell.bg_on_stop && !continued) {
          signal(SIGTTOU, SIG_IGN);  // taking the terminal back, as a shell does
          tcsetpgrp(STDIN_FILENO, getpgrp());
          continued = true;
          kill(-job, SIGCONT);
          continue;
        }
        kill(-job, SIGKILL);
        _exit(100 + WSTOPSIG(status));
      }
      if (shell.bg_on_stop && !continued) _exit(99);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(job_pipe[1]);
    ASSERT_EQ(read(job_pipe[0], &job_, sizeof job_), static_cast<ssize_t>(sizeof job_));
    close(job_pipe[0]);
  }

  // The terminal's modes as the program left or set them.
  termios terminal_modes() {
    if (slave_ < 0) slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios modes{};
    EXPECT_EQ(tcgetattr(slave_, &modes), 0);
    return modes;
  }

  // Polls the terminal's modes until ICANON is on or off as asked.
  bool canonical_becomes(bool canonical, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
      if (((terminal_modes().c_lflag & ICANON) != 0) == canonical) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Types the five answers once the first prompt shows, then waits for the report.
  void answer_until_report(const std::string& answers) {
    ASSERT_TRUE(read_until(master_, seen_, "렙제 : ", 5000)) << seen_;
    ASSERT_EQ(write(master_, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    ASSERT_TRUE(read_until(master_, seen_, "14->15 시도횟수:0.00", 10000)) << seen_;
  }

  // Polls for the exit for up to timeout_ms; true when the program has ended.
  bool exited_within(int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 25) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  void TearDown() override {
    if (job_ > 0) kill(job_, SIGKILL);
    if (slave_ >= 0) close(slave_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    if (master_ >= 0) close(master_);
    if (answers_ >= 0) close(answers_);
  }

  pid_t pid_ = -1;
  pid_t job_ = -1;  // the program, when it runs as a job under pid_
  int master_ = -1;
  int slave_ = -1;
  int answers_ = -1;  // the standard input of a background run
  int status_ = 0;
  std::string seen_;
};

TEST_F(EndToEndAtATerminal, TheReportStaysUntilANewKey) {
  start();
  answer_until_report("150 17 12 2.5 0\n");
  // The line end after the last answer must not end the wait.
  EXPECT_FALSE(exited_within(500)) << "exited without a key";

  // A key pressed before the wait began is dropped; press again until it ends.
  bool done = false;
  for (int tries = 0; tries < 20 && !done; ++tries) {
    ASSERT_EQ(write(master_, "x", 1), 1);
    done = exited_within(500);
  }
  ASSERT_TRUE(done) << "still waiting after key presses";
  EXPECT_TRUE(WIFEXITED(status_));
  EXPECT_EQ(WEXITSTATUS(status_), 0);
  // The key is read without echo.
  std::string rest;
  read_until(master_, rest, "\x01", 200);
  EXPECT_EQ(rest.find('x'), std::string::npos) << rest;
}

// Every signal that ends the program by default and can be caught puts the
// terminal back first, and the program still ends by that signal.
TEST_F(EndToEndAtATerminal, ASignalDuringTheWaitRestoresTheTerminal) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                        SIGPROF, SIGPIPE, SIGXCPU, SIGSYS, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(sig));
    seen_.clear();
    start();
    const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    answer_until_report("150 17 12 2.5 0\n");

    // Wait until the key wait has switched the terminal to single keys.
    termios modes{};
    for (int k = 0; k < 200; ++k) {
      ASSERT_EQ(tcgetattr(terminal, &modes), 0);
      if (!(modes.c_lflag & ICANON)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(modes.c_lflag & ICANON) << "the wait never began";
    kill(pid_, sig);
    ASSERT_TRUE(exited_within(5000));
    EXPECT_TRUE(WIFSIGNALED(status_) && WTERMSIG(status_) == sig) << status_;
    ASSERT_EQ(tcgetattr(terminal, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    close(terminal);
    close(master_);
    master_ = -1;
  }
}

TEST_F(EndToEndAtATerminal, AOneLineRunEndsWithoutAKey) {
  start({"--level=150", "--start=17", "--target=12", "--nojak=1", "--event=0"});
  EXPECT_TRUE(read_until(master_, seen_, "14->15 시도횟수:0.00", 10000)) << seen_;
  ASSERT_TRUE(exited_within(5000)) << "waited for a key";
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0);
  EXPECT_EQ(seen_.find("렙제"), std::string::npos);
}

// Columns the text takes: two for each Korean syllable (three bytes), one
// for everything else but the erase sequence after it.
std::size_t columns_of(std::string text) {
  const auto escape = text.find('\x1b');
  if (escape != std::string::npos) text.erase(escape);
  std::size_t columns = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) columns += (c & 0xF0) == 0xE0 ? 2 : 1;
  }
  return columns;
}

TEST_F(EndToEndAtATerminal, HelpWrapsItsUsageToTheTerminal) {
  start({"--help"}, 50);
  ASSERT_TRUE(read_until(master_, seen_, "--version      ", 5000)) << seen_;
  ASSERT_TRUE(exited_within(5000));
  const std::string usage = seen_.substr(0, seen_.find("\r\n\r\n"));
  std::size_t lines = 0;
  for (std::size_t begin = 0; begin <= usage.size(); ++lines) {
    const std::size_t end = std::min(usage.find("\r\n", begin), usage.size());
    EXPECT_LT(columns_of(usage.substr(begin, end - begin)), 50u) << usage;
    begin = end + 2;
  }
  EXPECT_GE(lines, 4u) << usage;
}

// The state letter of a process in /proc: 'T' while it is stopped.
char process_state(pid_t pid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (file == nullptr) return '?';
  char text[512] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  const std::string stat(text, n);
  const auto paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

TEST_F(EndToEndAtATerminal, CtrlZAtTheKeyWaitGivesTheTerminalBackUntilContinued) {
  start_as_job();
  answer_until_report("150 17 12 2.5 0\n");
  ASSERT_TRUE(canonical_becomes(false, 2000)) << "the wait never began";

  ASSERT_EQ(write(master_, "\x1a", 1), 1);  // Ctrl-Z
  bool stopped = false;
  for (int k = 0; k < 200 && !stopped; ++k) {
    stopped = process_state(job_) == 'T';
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(stopped) << "Ctrl-Z did not stop the program";
  termios modes = terminal_modes();
  EXPECT_TRUE(modes.c_lflag & ICANON) << "stopped with the terminal in single-key mode";
  EXPECT_TRUE(modes.c_lflag & ECHO) << "stopped with the terminal not echoing";

  ASSERT_EQ(kill(job_, SIGCONT), 0);
  ASSERT_TRUE(canonical_becomes(false, 2000)) << "the terminal was not taken again";
  EXPECT_FALSE(terminal_modes().c_lflag & ECHO);

  bool done = false;
  for (int tries = 0; tries < 20 && !done; ++tries) {
    ASSERT_EQ(write(master_, "x", 1), 1);
    done = exited_within(500);
  }
  ASSERT_TRUE(done) << "still waiting after key presses";
  job_ = -1;
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << status_;
  modes = terminal_modes();
  EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO));
}

// Only a run whose input and report are both at the terminal waits: with
// either redirected, nobody sits at the terminal to read the report.
TEST_F(EndToEndAtATerminal, ARedirectedRunEndsWithoutAKey) {
  const std::filesystem::path report =
      std::filesystem::temp_directory_path() / ("enhsim-redirected-" + std::to_string(getpid()));
  const struct {
    const char* name;
    const char* script;  // $0 is the program, $1 the report file
    bool typed;          // the answers are typed at the terminal
  } cases[] = {
      {"piped input, report to a file", "printf '150 17 12 2.5 0\\n' | \"$0\" --seed 1 > \"$1\"",
       false},
      {"typed input, report to a file", "\"$0\" --seed 1 > \"$1\"", true},
      {"piped input, report at the terminal", "printf '150 17 12 2.5 0\\n' | \"$0\" --seed 1",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(report);
    seen_.clear();
    start_command({"/bin/sh", "-c", c.script, ENHSIM_BINARY, report.string()}, {}, 80);
    if (c.typed) {
      ASSERT_EQ(write(master_, "150 17 12 2.5 0\n", 16), 16);
    }
    ASSERT_TRUE(exited_within(10000)) << "waited for a key";
    EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << status_;
    read_until(master_, seen_, "\x01", 300);  // what reached the terminal
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE((text + seen_).find("14->15 시도횟수:0.00"), std::string::npos) << text << seen_;
    close(master_);
    master_ = -1;
  }
  std::filesystem::remove(report);
}

// Changing the terminal's modes from the background would stop the program
// (SIGTTOU) until brought to the foreground; the key wait is skipped there.
TEST_F(EndToEndAtATerminal, ABackgroundRunEndsWithoutStopping) {
  start_in_background();
  ASSERT_TRUE(read_until(master_, seen_, "렙제 : ", 5000)) << seen_;
  ASSERT_EQ(write(answers_, "150 17 12 2.5 0\n", 16), 16);
  ASSERT_TRUE(read_until(master_, seen_, "14->15 시도횟수:0.00", 10000)) << seen_;
  bool done = false;
  for (int k = 0; k < 100 && !done; ++k) {
    ASSERT_NE(process_state(job_), 'T') << "stopped in the background";
    done = exited_within(50);
  }
  ASSERT_TRUE(done) << "still running";
  job_ = -1;
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << status_;
}

TEST_F(EndToEndAtATerminal, InputEndedAtAPromptIsReportedOnANewLine) {
  start();
  ASSERT_TRUE(read_until(master_, seen_, "렙제 : ", 5000)) << seen_;
  ASSERT_EQ(write(master_, "\x04", 1), 1);  // Ctrl-D
  ASSERT_TRUE(exited_within(5000));
  read_until(master_, seen_, "읽지 못했습니다.\r\n", 2000);
  EXPECT_NE(seen_.find("렙제 : \r\nenhsim: 입력이 끝나 다섯 값을 모두 읽지 못했습니다.\r\n"),
            std::string::npos)
      << seen_;
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 1);
}

// A batch long enough for the progress line: its estimate is above a second
// on one thread.
const std::vector<std::string> kLongBatch = {"--level=150", "--start=12",      "--target=22",
                                             "--nojak=1",   "--event=0",       "--seed=1",
                                             "--threads=1", "--trials=2000000"};
// How long that batch may take to the end. It runs for a few seconds in a
// release build, but many times longer under the sanitizers, and longer
// again on a machine that other builds share.
#ifdef ENHSIM_SANITIZED
constexpr int kLongBatchMilliseconds = 900000;
#else
constexpr int kLongBatchMilliseconds = 120000;
#endif

TEST_F(EndToEndAtATerminal, TheProgressLineFitsANarrowTerminalAndAnInterruptErasesIt) {
  const struct {
    const char* name;
    bool typed;  // Ctrl-C at the terminal, else the signal sent
    int signal;
  } cases[] = {{"Ctrl-C", true, SIGINT}, {"SIGTERM", false, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    start(kLongBatch, 30);
    // Two draws of the line, so that one at least is whole.
    ASSERT_TRUE(read_until(master_, seen_, "%", 30000)) << seen_;
    std::string more;
    ASSERT_TRUE(read_until(master_, more, "%", 5000)) << seen_;
    seen_ += more;
    EXPECT_FALSE(terminal_modes().c_lflag & ECHO) << "the terminal echoes during the batch";

    if (c.typed) {
      ASSERT_EQ(write(master_, "\x03", 1), 1);
    } else {
      ASSERT_EQ(kill(pid_, c.signal), 0);
    }
    ASSERT_TRUE(exited_within(10000));
    EXPECT_TRUE(WIFSIGNALED(status_) && WTERMSIG(status_) == c.signal) << status_;
    read_until(master_, seen_, "\x01", 300);  // whatever is left

    // Every draw starts at the line's start and fits in 29 columns, so the
    // terminal never wraps it; the last thing written erases it, and the
    // terminal echoes again.
    std::size_t draws = 0;
    for (std::size_t at = seen_.find('\r'); at != std::string::npos;
         at = seen_.find('\r', at + 1)) {
      const std::string draw = seen_.substr(at + 1, seen_.find('\r', at + 1) - at - 1);
      if (draw.find('%') == std::string::npos) continue;
      ++draws;
      EXPECT_LT(columns_of(draw), 30u) << draw;
    }
    EXPECT_GE(draws, 2u) << seen_;
    // The only sequences clear the line and below it or step right; none
    // moves the cursor up: in a terminal that cut the line short on a
    // resize, the rows above hold the user's own text.
    const std::regex escape("\x1b(\\[[0-9;?]*)?(.)");
    for (std::sregex_iterator it(seen_.begin(), seen_.end(), escape), end; it != end; ++it) {
      const std::string sequence = (*it)[0];
      EXPECT_TRUE(sequence == "\x1b[J" || sequence == "\x1b[K" || sequence == "\x1b[C")
          << sequence.substr(1);
    }
    const std::string erase = "\r\x1b[K";
    ASSERT_GE(seen_.size(), erase.size());
    EXPECT_EQ(seen_.substr(seen_.size() - erase.size()), erase) << seen_;
    EXPECT_TRUE(terminal_modes().c_lflag & ECHO) << "echo not put back";
    close(slave_);
    slave_ = -1;
    close(master_);
    master_ = -1;
  }
}

// Ctrl-Z during the progress line, then `bg`: the run goes on in the
// background without drawing, gives nothing back to the terminal that would
// stop it (SIGTTOU), and writes its report. The shell exits 100 + the signal
// when the job stops a second time.
TEST_F(EndToEndAtATerminal, CtrlZAndBgDuringTheProgressLineStillEndWithTheReport) {
  start_job(kLongBatch, true, -1, {.bg_on_stop = true});
  ASSERT_TRUE(read_until(master_, seen_, "%", 30000)) << seen_;
  ASSERT_EQ(write(master_, "\x1a", 1), 1);  // Ctrl-Z
  ASSERT_TRUE(read_until(master_, seen_, "14->15 시도횟수:", kLongBatchMilliseconds)) << seen_;
  ASSERT_TRUE(exited_within(10000)) << seen_;
  job_ = -1;
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << WEXITSTATUS(status_);
  const termios modes = terminal_modes();
  EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO)) << "left as the program set it";
}

// With `stty tostop`, a background run whose report goes to a file writes
// nothing to the terminal, so nothing stops it: no progress line is drawn.
TEST_F(EndToEndAtATerminal, ABackgroundRunUnderTostopDrawsNoProgressLine) {
  const std::filesystem::path report =
      std::filesystem::temp_directory_path() / ("enhsim-tostop-" + std::to_string(getpid()));
  const int output = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(output, 0);
  start_job(kLongBatch, false, -1, {.tostop = true, .report_stops = true, .output = output});
  close(output);
  ASSERT_TRUE(exited_within(kLongBatchMilliseconds));
  job_ = -1;
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)
      << "status " << WEXITSTATUS(status_) << " (100 + the signal that stopped it)";
  read_until(master_, seen_, "\x01", 300);
  EXPECT_EQ(seen_, "") << "drawn from the background";
  std::ifstream in(report);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("14->15 시도횟수:"), std::string::npos) << text;
  std::filesystem::remove(report);
}

TEST_F(EndToEndAtATerminal, KeysTypedDuringTheBatchAreNotEchoed) {
  start(kLongBatch, 80);
  ASSERT_TRUE(read_until(master_, seen_, "진행:", 30000)) << seen_;
  EXPECT_FALSE(terminal_modes().c_lflag & ECHO) << "the terminal echoes during the batch";
  ASSERT_EQ(write(master_, "abc\rdef\r", 8), 8);
  ASSERT_TRUE(read_until(master_, seen_, "14->15 시도횟수:", kLongBatchMilliseconds)) << seen_;
  ASSERT_TRUE(exited_within(5000));
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0);
  read_until(master_, seen_, "\x01", 300);
  EXPECT_EQ(seen_.find("abc"), std::string::npos) << seen_;
  EXPECT_EQ(seen_.find("def"), std::string::npos) << seen_;
  // The report starts on the line the progress line was erased from.
  EXPECT_NE(seen_.find("\r\x1b[K\r\n평균값: "), std::string::npos) << seen_;
  EXPECT_TRUE(terminal_modes().c_lflag & ECHO) << "echo not put back";
}

// A terminal that cannot take escape sequences gets none: the line is drawn
// over with carriage returns and spaces.
TEST_F(EndToEndAtATerminal, ADumbTerminalGetsNoEscapeSequences) {
  start(kLongBatch, 60, "TERM=dumb");
  ASSERT_TRUE(read_until(master_, seen_, "진행:", 30000)) << seen_;
  ASSERT_TRUE(read_until(master_, seen_, "14->15 시도횟수:", kLongBatchMilliseconds)) << seen_;
  ASSERT_TRUE(exited_within(5000));
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0);
  read_until(master_, seen_, "\x01", 300);
  EXPECT_EQ(seen_.find('\x1b'), std::string::npos) << seen_;
  // The erase before the report: spaces over the line, short of the last column.
  EXPECT_NE(seen_.find("\r" + std::string(20, ' ')), std::string::npos) << seen_;
  EXPECT_NE(seen_.find(" \r\r\n평균값: "), std::string::npos) << seen_;
}

// Ctrl-C at a prompt and at the key wait ends the Windows program under Wine
// with a failing status, as it ends the native one by SIGINT.
TEST_F(EndToEndAtATerminal, CtrlCEndsTheWindowsProgramWithAFailingStatus) {
  const Program windows = windows_program();
  if (!windows.unavailable.empty()) {
    if (std::getenv("ENHSIM_REQUIRE_WINDOWS_TESTS") != nullptr) FAIL() << windows.unavailable;
    GTEST_SKIP() << windows.unavailable;
  }
  for (const bool at_key_wait : {false, true}) {
    SCOPED_TRACE(at_key_wait ? "at the key wait" : "at the first prompt");
    // Wine draws the console with escape sequences, a space often as a
    // cursor move: only texts without spaces are looked for. A start that
    // Wine fails (status 1 before a word of the program's, as run_program
    // knows it) is made again.
    for (int starts = 1;; ++starts) {
      seen_.clear();
      start_command(windows.command, windows.env, 80);
      if (read_until(master_, seen_, "렙제", 60000)) break;
      const bool wine_failed = exited_within(5000) && WIFEXITED(status_) &&
                               WEXITSTATUS(status_) == 1 &&
                               seen_.find("enhsim") == std::string::npos;
      ASSERT_TRUE(wine_failed && starts < 4) << seen_;
      close(master_);
      master_ = -1;
    }
    if (at_key_wait) {
      // Typed before Wine's console has set the terminal to raw input, the
      // Enter would arrive as a line feed, which the console does not take
      // for Enter.
      ASSERT_TRUE(canonical_becomes(false, 20000)) << seen_;
      ASSERT_EQ(write(master_, "150 17 12 2.5 0\r", 16), 16);
      ASSERT_TRUE(read_until(master_, seen_, "14->15", 20000)) << seen_;
    }
    // Keys pressed before the wait began are drained: press until it ends.
    bool done = false;
    for (int tries = 0; tries < 20 && !done; ++tries) {
      ASSERT_EQ(write(master_, "\x03", 1), 1);
      done = exited_within(1000);
    }
    ASSERT_TRUE(done) << seen_;
    EXPECT_TRUE(WIFEXITED(status_)) << status_;
    EXPECT_NE(WEXITSTATUS(status_), 0);
    close(master_);
    master_ = -1;
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }
}

}  // namespace

TEST_P(EndToEnd, APlanFromStandardInputRunsWithoutAQuestionOrAKey) {
  const std::string set = "# two pieces\n150 12 17 2.5\n200,12,15,10,1 \"무기\"\n";
  const ProcessResult text = run_enhsim(set, {"--plan", "-", "--seed", "4", "--trials", "3000"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out.find("렙제 : "), std::string::npos);
  EXPECT_NE(text.out.find("[세트: 항목 2개, 항목마다 3,000회, 시드 4]"), std::string::npos);
  EXPECT_NE(text.out.find("  무기 "), std::string::npos);
  const ProcessResult json =
      run_enhsim(set, {"--plan=-", "--json", "--seed=4", "--trials=3000", "--threads=3"});
  EXPECT_EQ(json.exit_status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"plan\":{\"trials\":3000,\"seed\":4,", 0), 0u) << json.out;
}

TEST_P(EndToEnd, APlansBadLineIsRefusedBeforeAnythingRuns) {
  const ProcessResult r =
      run_enhsim("150 12 17 2.5\n\n150 12 26 2.5\n", {"--plan", "-", "--seed", "1"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("3번째 줄, 목표 별: '26'. 목표 별은 0부터 25까지의 정수로 입력하세요."),
            std::string::npos)
      << r.err;
}
