/*
 * Checks parse_command_line through a helper that builds argv the way main receives it, and checks
 * the usage and help texts. Accepted command lines are checked for the values and defaults they
 * set. Refused ones must give an error that starts with a set prefix naming the argument at fault,
 * whether it is a bad value, an ambiguous prefix, a near miss of a name, an option that needs or
 * excludes others, or a control character that must come out escaped. The usage line must wrap to
 * any width without losing text, and the help must fit 80 columns, name every option of the table
 * and explain its values.
 */
#include "input/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/events.h"
#include "model/run_tables.h"
#include "text/text_format.h"

namespace {

struct Parsed {
  bool ok;
  CommandLine options;
  std::string error;
};

// args is taken by value and is not const, so data() gives the writable char pointers that argv
// needs; they stay valid until the function returns.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "enhsim");
  std::vector<char*> argv;
  // The program name goes first as argv[0], and a null pointer closes the array, as in a real
  // argv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  // The count passed includes the program name; on failure, error holds the message that the tests
  // read.
  p.ok = parse_command_line(static_cast<int>(args.size()), argv.data(), p.options, p.error);
  return p;
}

TEST(CommandLine, GoodCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint64_t> seed;
    std::size_t trials;
    unsigned threads;
  };
  // With no arguments the seed stays unset, trials is 100,000 and threads is 0; the largest 64-bit
  // seed and an unambiguous prefix such as --thr are also accepted.
  const Case cases[] = {
      {{}, std::nullopt, 100000, 0},
      {{"--seed", "7"}, 7, 100000, 0},
      {{"--seed=18446744073709551615"}, UINT64_MAX, 100000, 0},
      {{"--trials=1", "--threads", "3"}, std::nullopt, 1, 3},
      {{"--trials", "100000000", "--seed=0"}, 0, 100000000, 0},
      {{"--thr=2"}, std::nullopt, 100000, 2},  // unambiguous prefixes, as GNU tools take them
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args.front();
    ASSERT_TRUE(p.ok) << name << ": " << p.error;
    EXPECT_EQ(p.options.seed, c.seed) << name;
    EXPECT_EQ(p.options.trials, c.trials) << name;
    EXPECT_EQ(p.options.threads, c.threads) << name;
  }
}

TEST(CommandLine, ValuesAndSwitches) {
  // Values are given both as --name=value and as --name value.
  const Parsed p =
      parse({"--level=150", "--start", "12", "--target=17", "--nojak", "2.5", "--event=3",
             "--stc=0", "--mvp", "10", "--pcbang=2", "--exact", "--json", "--histogram"});
  ASSERT_TRUE(p.ok) << p.error;
  // complete() is true here, with all five run values given, and false with none of them.
  EXPECT_TRUE(p.options.given.complete());
  EXPECT_EQ(p.options.given.level, 150);
  EXPECT_EQ(p.options.given.stari, 12);
  EXPECT_EQ(p.options.given.starf, 17);
  EXPECT_EQ(p.options.given.nojak, 2.5);
  EXPECT_EQ(p.options.given.event, 3);
  EXPECT_EQ(p.options.stc, 0);
  EXPECT_EQ(p.options.mvp, 10);
  EXPECT_EQ(p.options.pcbang, 2);
  EXPECT_TRUE(p.options.figures.exact && p.options.figures.histogram);
  EXPECT_EQ(p.options.format, OutputFormat::kJson);
  EXPECT_FALSE(p.options.figures.budget || p.options.figures.breakdown ||
               p.options.figures.compare || p.options.figures.chart);

  // A fractional budget and the two switches do not turn on the spares or ladder figures.
  const Parsed decisions = parse({"--budget=300.5", "--breakdown", "--compare"});
  ASSERT_TRUE(decisions.ok) << decisions.error;
  EXPECT_EQ(decisions.options.figures.budget, 300.5);
  EXPECT_TRUE(decisions.options.figures.breakdown && decisions.options.figures.compare);
  // A budget of zero is accepted and kept, not treated as absent.
  EXPECT_EQ(parse({"--budget", "0"}).options.figures.budget, 0.0);
  EXPECT_FALSE(decisions.options.figures.spares || decisions.options.figures.ladder);
  EXPECT_TRUE(parse({"--ladder"}).options.figures.ladder);
  EXPECT_EQ(parse({"--spares", "0"}).options.figures.spares, 0);
  EXPECT_EQ(parse({"--spares=1000000"}).options.figures.spares, 1000000);
  const Parsed plot = parse({"--plot", "a.svg"});
  EXPECT_EQ(plot.options.plot, "a.svg");
  // A file name starting with '-' is accepted unless it is '-' alone or starts with '--', as the
  // refused cases show; "./-" names a file called '-'.
  EXPECT_EQ(parse({"--plot", "./-"}).options.plot, "./-") << "a file named - is given by its path";
  EXPECT_EQ(parse({"--plot", "-a.svg"}).options.plot, "-a.svg");
  // Asking for a plot file also turns on the chart figures it draws.
  EXPECT_TRUE(plot.options.figures.chart) << "a chart file asks for the chart's figures";

  EXPECT_TRUE(parse({"-h"}).options.help);
  // A discount that event 0 can take waits for the event from the dialogue.
  EXPECT_TRUE(parse({"--mvp=80"}).ok);

  // --help and --version can be given together; nothing is required with them, and the defaults
  // are stc 1, mvp 3 and pcbang 0.
  const Parsed defaults = parse({"--help", "--version"});
  ASSERT_TRUE(defaults.ok);
  EXPECT_TRUE(defaults.options.help && defaults.options.version);
  EXPECT_FALSE(defaults.options.given.complete());
  EXPECT_EQ(defaults.options.stc, 1);
  EXPECT_EQ(defaults.options.mvp, 3);
  EXPECT_EQ(defaults.options.pcbang, 0);
}

TEST(CommandLine, BadCommandLinesNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Messages are compared by prefix only, so each expected text can stop before the rest of the
  // explanation.
  const Case cases[] = {
      {{"--seed", "abc"}, "--seed 값이 올바르지 않습니다: 'abc'"},
      {{"--seed=-1"}, "--seed 값이 올바르지 않습니다: '-1'"},
      {{"--seed=18446744073709551616"}, "--seed 값이 올바르지 않습니다"},
      {{"--trials=0"}, "--trials 값이 올바르지 않습니다: '0' (1부터 100000000까지의 정수)"},
      {{"--trials=100000001"}, "--trials 값이 올바르지 않습니다"},
      {{"--trials=5x"}, "--trials 값이 올바르지 않습니다: '5x'"},
      {{"--threads=0"}, "--threads 값이 올바르지 않습니다"},
      {{"--seed"}, "옵션에 값이 필요합니다: --seed"},
      {{"--colour"}, "알 수 없는 옵션입니다: '--colour'"},
      {{"-x"}, "알 수 없는 옵션입니다: '-x'"},
      {{"extra"}, "알 수 없는 인자입니다: extra"},
      {{"--level=417"}, "--level 값이 올바르지 않습니다: '417'. 렙제는 0부터 416까지의 정수로"},
      {{"--start=-1"}, "--start 값이 올바르지 않습니다: '-1'. 시작 별은"},
      {{"--target", "12.5"}, "--target 값이 올바르지 않습니다: '12.5'. 목표 별은"},
      {{"--nojak=nan"}, "--nojak 값이 올바르지 않습니다: 'nan'. 노작값은"},
      {{"--event=" + std::to_string(kEventCount)},
       "--event 값이 올바르지 않습니다: '" + std::to_string(kEventCount) + "'. 이벤트는"},
      {{"--stc=100"}, "--stc 값이 올바르지 않습니다: '100' (0부터 99까지의 정수)"},
      {{"--mvp=101"}, "--mvp 값이 올바르지 않습니다"},
      {{"--pcbang=21"}, "--pcbang 값이 올바르지 않습니다"},
      {{"--budget", "-1"},
       "--budget 값이 올바르지 않습니다: '-1'. 예산은 0부터 1해까지 억 단위로 입력하세요(예:"},
      {{"--budget=1e13"}, "--budget 값이 올바르지 않습니다: '1e13'"},
      {{"--budget=abc"}, "--budget 값이 올바르지 않습니다: 'abc'"},
      {{"--budget=nan"}, "--budget 값이 올바르지 않습니다: 'nan'"},
      {{"--budget=inf"}, "--budget 값이 올바르지 않습니다: 'inf'"},
      {{"--budget=1e400"}, "--budget 값이 올바르지 않습니다: '1e400'"},
      {{"--budget"}, "옵션에 값이 필요합니다: --budget"},
      // The next option taken for the chart's name, or "-" for standard output.
      {{"--plot", "--json"}, "--plot 값이 올바르지 않습니다: '--json'. 그림을 쓸 파일 이름이"},
      {{"--plot", "-"}, "--plot 값이 올바르지 않습니다: '-'. 그림을 쓸 파일 이름이"},
      {{"--plot=--x\x1b[2J"}, "--plot 값이 올바르지 않습니다: '--x\\x1B[2J'"},
      {{"--spares=-1"}, "--spares 값이 올바르지 않습니다: '-1' (0부터 1000000까지의 정수)"},
      {{"--spares=1000001"}, "--spares 값이 올바르지 않습니다: '1000001'"},
      {{"--spares", "2.5"}, "--spares 값이 올바르지 않습니다: '2.5'"},
      {{"--spares"}, "옵션에 값이 필요합니다: --spares"},
      {{"--json", "--level=1", "--start=0", "--target=1", "--nojak=1"},
       "--json에는 다섯 값이 모두 옵션으로 필요합니다"},
      // The argument at fault is the one named, wherever it stands.
      {{"--level", "150", "foo", "--seed"}, "알 수 없는 인자입니다: foo (옵션이 아닌 낱말입니다"},
      {{"foo", "--bogus"}, "알 수 없는 인자입니다: foo"},
      {{"--seed=1", "--", "--trials=5"}, "알 수 없는 인자입니다: --trials=5"},
      {{"--exact=1"}, "--exact 옵션은 값을 받지 않습니다: '--exact=1'"},
      {{"--hist=yes"}, "--histogram 옵션은 값을 받지 않습니다: '--hist=yes'"},
      {{"--t", "5"}, "옵션 이름이 모호합니다: --t (--trials, --threads, --target 가운데"},
      {{"--s=1"}, "옵션 이름이 모호합니다: --s (--seed, --start, --stc, --spares 가운데"},
      {{"--se"}, "옵션에 값이 필요합니다: --se (--seed)"},
      {{"--colour=red"}, "알 수 없는 옵션입니다: '--colour'"},
      {{"-hx"}, "알 수 없는 옵션입니다: '-x'"},
      // Discounts that no event can take are refused before the dialogue,
      // and so are those that the given event cannot take.
      {{"--mvp=100", "--pcbang=1"}, "--mvp와 --pcbang의 할인을 합하면 100%를 넘습니다"},
      {{"--pcbang=20", "--mvp=1"}, "--mvp와 --pcbang의 할인을 합하면 100%를 넘습니다"},
      {{"--event=1", "--mvp=80"}, "이벤트 1의 30% 할인까지 합하면"},
      // A set takes its five values from its lines, and no figure of one item's way.
      {{"--plan="}, "--plan 값이 올바르지 않습니다: 세트 파일 이름이 비어 있습니다"},
      {{"--plan", "set.txt", "--target=17"}, "--plan에는 다섯 값 옵션(--level, --start,"},
      {{"--event=0", "--plan=-"}, "--plan에는 다섯 값 옵션"},
      {{"--plan=-", "--ladder"}, "--plan에는 쓸 수 없는 옵션입니다: --ladder"},
      {{"--plan=-", "--spares=1"}, "--plan에는 쓸 수 없는 옵션입니다: --spares"},
      {{"--plan=-", "--breakdown"}, "--plan에는 쓸 수 없는 옵션입니다: --breakdown"},
  };
  for (const auto& c : cases) {
    std::string name;
    // Joins the arguments with spaces for the failure message.
    for (const auto& a : c.args) name += (name.empty() ? "" : " ") + a;
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << name;
    // rfind at position 0 matches only at the start, so this checks that the error begins with the
    // expected text.
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << name << " gave: " << p.error;
  }
}

// Amounts as people write them; a space is part of the value within one argument.
TEST(CommandLine, APlanNeedsNoValuesAndTakesTheRunsOptions) {
  // A plan from '-' needs none of the five run values, and the output format, budget, compare and
  // discount options still apply to its run.
  const Parsed p = parse({"--plan", "-", "--json", "--budget=300", "--compare", "--mvp=0"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.plan, "-");
  EXPECT_EQ(p.options.format, OutputFormat::kJson);
  EXPECT_EQ(p.options.figures.budget, 300.0);
  EXPECT_TRUE(p.options.figures.compare);
  EXPECT_EQ(fixed_settings(p.options).mvp, 0);
}

TEST(CommandLine, AmountsTakeUnitsGroupingAndSpaces) {
  // "1조 2000억" arrives as one argument, space included, so the amount parser sees it whole: 1조 is
  // 10000억, plus 2000 gives 12000.
  const Parsed p = parse({"--nojak", "1조 2000억", "--budget=1,000.5"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.given.nojak, 12000.0);
  EXPECT_EQ(p.options.figures.budget, 1000.5);
  EXPECT_EQ(parse({"--budget", "2.5억"}).options.figures.budget, 2.5);
  EXPECT_EQ(parse({"--nojak=1.5조"}).options.given.nojak, 15000.0);

  // A comma must group three digits, so "1,00" is refused with the full message and its examples.
  const Parsed refused = parse({"--nojak", "1,00"});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error,
            "--nojak 값이 올바르지 않습니다: '1,00'. 노작값은 0부터 1해까지 억 단위로 "
            "입력하세요(예: 2.5, 1조2000억, 1,000).");
  // The rest of a split amount is a word of its own.
  const Parsed split = parse({"--nojak", "1조", "2000억"});
  // Split across two arguments, "2000억" is left over as a stray word and named as such.
  EXPECT_FALSE(split.ok);
  EXPECT_EQ(split.error.rfind("알 수 없는 인자입니다: 2000억", 0), 0u) << split.error;
}

// A mistyped option's name is answered with the nearest ones when they are
// near enough; a stray word keeps its own message.
TEST(CommandLine, UnknownOptionsSuggestTheNearestName) {
  // Near misses cover a dropped letter, a swapped pair, a wrong case, an extra letter and a
  // misspelling; a name too far from every option gets no suggestion.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--lvl", "150"}, "알 수 없는 옵션입니다: '--lvl'. 혹시 '--level'?"},
      {{"--lvl=150"}, "알 수 없는 옵션입니다: '--lvl'. 혹시 '--level'?"},
      {{"--trails=5"}, "알 수 없는 옵션입니다: '--trails'. 혹시 '--trials'?"},
      {{"--nojack", "2"}, "알 수 없는 옵션입니다: '--nojack'. 혹시 '--nojak'?"},
      {{"--Level=150"}, "알 수 없는 옵션입니다: '--Level'. 혹시 '--level'?"},
      {{"--histgram"}, "알 수 없는 옵션입니다: '--histgram'. 혹시 '--histogram'?"},
      {{"--seeds=1"}, "알 수 없는 옵션입니다: '--seeds'. 혹시 '--seed'?"},
      {{"--sc=1"}, "알 수 없는 옵션입니다: '--sc'. 혹시 '--stc'?"},
      // Names equally near are all offered, in the table's order.
      {{"--sare=1"}, "알 수 없는 옵션입니다: '--sare'. 혹시 '--start' 또는 '--spares'?"},
      // Two edits are too many for a name of three letters, three for any.
      {{"--abc"}, "알 수 없는 옵션입니다: '--abc'"},
      {{"--budgetary"}, "알 수 없는 옵션입니다: '--budgetary'"},
      {{"--colour"}, "알 수 없는 옵션입니다: '--colour'"},
      {{"--x"}, "알 수 없는 옵션입니다: '--x'"},
      {{"150"},
       "알 수 없는 인자입니다: 150 (옵션이 아닌 낱말입니다. 값은 --level 150처럼 옵션 뒤에 "
       "씁니다)"},
  };
  // The whole message is compared here, so it must end right after the suggestion or the
  // explanation.
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << c.args.front();
    EXPECT_EQ(p.error, c.error) << c.args.front();
  }
}

// Whatever of the arguments a message repeats cannot reach the terminal as a
// control sequence.
TEST(CommandLine, MessagesEscapeControlCharactersOfTheArguments) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--level", "\x1b]0;X\a"}, "--level 값이 올바르지 않습니다: '\\x1B]0;X\\x07'. 렙제는"},
      {{"--seed=\x1b[2J"}, "--seed 값이 올바르지 않습니다: '\\x1B[2J' ("},
      {{"--nojak", "1\xc2\x9b"}, "--nojak 값이 올바르지 않습니다: '1\\u009B'. 노작값은"},
      {{"--budget=\r5"}, "--budget 값이 올바르지 않습니다: '\\x0D5'. 예산은"},
      {{"--event", "\x7f"}, "--event 값이 올바르지 않습니다: '\\x7F'. 이벤트는"},
      {{"--bad\x1b[2J"}, "알 수 없는 옵션입니다: '--bad\\x1B[2J'"},
      {{"--lv\x1bl"}, "알 수 없는 옵션입니다: '--lv\\x1Bl'. 혹시 '--level'?"},
      {{"-\x01"}, "알 수 없는 옵션입니다: '-\\x01'"},
      {{"--exact=\a"}, "--exact 옵션은 값을 받지 않습니다: '--exact=\\x07'"},
      {{"\x1b[31mword"}, "알 수 없는 인자입니다: \\x1B[31mword"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    // The failure output is escaped too, so a failing case cannot send the control characters to
    // the terminal.
    EXPECT_FALSE(p.ok) << escaped_controls(c.args.front());
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << escaped_controls(p.error);
    for (const char ch : p.error) {
      const auto byte = static_cast<unsigned char>(ch);
      // Bytes above 0x7F are allowed, since Korean text is multibyte UTF-8; only bytes below 0x20
      // and DEL are refused.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << escaped_controls(p.error);
    }
    // Checked apart because both bytes are above 0x7F and would pass the byte test.
    EXPECT_EQ(p.error.find("\xc2\x9b"), std::string::npos) << escaped_controls(p.error);
  }
}

// Keeps every line, empty ones included, so the wrapped usage and the help are read line by line
// as printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(UsageLine, WrapsToTheWidthWithoutLosingAnOption) {
  // At 1,000 columns the usage fits on one line, which is the form each wrapped version must
  // rejoin to.
  const std::string one_line = usage_line(1000);
  ASSERT_EQ(one_line.find('\n'), std::string::npos);
  for (int columns : {30, 40, 60, 80, 120}) {
    const std::string usage = usage_line(columns);
    // At each width, every line must be narrower than the width, and the lines joined back must
    // equal the one-line form.
    std::string joined;
    for (const std::string& line : lines_of(usage)) {
      EXPECT_LT(display_width(line), columns) << columns << " columns: " << line;
      // Later lines are indented under the first option.
      joined += joined.empty() ? line : line.substr(line.find_first_not_of(' ') - 1);
    }
    EXPECT_EQ(joined, one_line) << columns << " columns";
  }
  // A width of zero falls back to kDefaultHelpColumns.
  EXPECT_EQ(usage_line(0), usage_line(kDefaultHelpColumns));
}

// An option of the table reaches the usage and the help by itself.
TEST(HelpText, EveryOptionIsInTheUsageAndTheHelp) {
  const std::string usage = usage_line(1000);
  // help_text(0) takes the default width, like usage_line(0).
  const std::string help = help_text(0);
  // option_names walks the option table, so a new option is checked in the usage, in the help with
  // "  --" or ", --" before it and a space after, and by the parser.
  for (const std::string& name : option_names()) {
    EXPECT_NE(usage.find("--" + name), std::string::npos) << name;
    EXPECT_TRUE(help.find("  --" + name + " ") != std::string::npos ||
                help.find(", --" + name + " ") != std::string::npos)
        << name;
    // The option may still fail for want of a value, but it must never be reported as unknown.
    EXPECT_TRUE(parse({"--" + name}).error.find("알 수 없는 옵션") == std::string::npos) << name;
  }
}

TEST(HelpText, FitsEightyColumnsAndExplainsTheValues) {
  const std::string help = help_text(0);
  for (const std::string& line : lines_of(help)) {
    // Every line, measured in display columns, must be narrower than 80.
    EXPECT_LT(display_width(line), 80) << line;
  }
  // Each value and discount is said in words, every event has its line, and
  // the step of pcbang is spelled out.
  for (const char* words :
       {"렙제: ", "노작값: ", "stc: ", "mvp: ", "pcbang: ", "5% 단위", "20이면 100%",
        "스레드 수, 1부터 1024까지", "0부터 1해(1000000000000억)까지",
        "1조2000억, 1,000 (단위: 억, 조, 경, 해)", "시행 하나에 메모리 16바이트"}) {
    EXPECT_NE(help.find(words), std::string::npos) << words;
  }
  // Each event's number and label appear together as "e: label".
  for (int e = 0; e < kEventCount; ++e) {
    EXPECT_NE(help.find(std::to_string(e) + ": " + kEvents[e].label), std::string::npos) << e;
  }
  // These two phrases describe the step rules in the help text.
  EXPECT_NE(help.find("5, 10, 15성에서 강화가 반드시 성공"), std::string::npos);
  EXPECT_NE(help.find("10성까지는 성공하면 별이 두 개 오름"), std::string::npos);
  // The --compare entry wraps to an indented second line and ends there, with the line break right
  // after its final sentence.
  EXPECT_NE(help.find("표 위의 결과는\n                 고른 이벤트 하나의 것입니다\n"),
            std::string::npos)
      << "the --compare entry ends as a sentence";
}

}  // namespace
