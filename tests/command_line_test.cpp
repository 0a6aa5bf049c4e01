/*
 * Feeds parse_command_line argument lists the way main would receive them. Accepted lists are
 * checked for their parsed seed, trial count and thread count. Rejected lists are checked for the
 * start of their error message.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  bool ok;
  CommandLine options;
  std::string error;
};

// args is taken by value and is not changed after argv is built, so the char pointers into its
// strings stay valid for the call. The program name goes first and a trailing null ends argv as in
// main. argc counts only the strings.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "enhsim");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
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
  // Without options there is no seed, 100000 trials and 0 threads. Seeds cover the whole 64-bit
  // range, including 0 and the maximum, and trials go up to 100000000.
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
    // An empty argument list has no first element to name the case by, so "(none)" stands in.
    const std::string name = c.args.empty() ? "(none)" : c.args.front();
    ASSERT_TRUE(p.ok) << name << ": " << p.error;
    EXPECT_EQ(p.options.seed, c.seed) << name;
    EXPECT_EQ(p.options.trials, c.trials) << name;
    EXPECT_EQ(p.options.threads, c.threads) << name;
  }
}

TEST(CommandLine, BadCommandLinesNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // A seed one past the 64-bit maximum, a negative seed, a trial count with trailing characters
  // and a count outside 1 to 100000000 are all rejected. A missing value, an unknown option and a
  // bare word each get their own message.
  const Case cases[] = {
      {{"--seed", "abc"}, "--seed 값이 올바르지 않습니다: 'abc'"},
      {{"--seed=-1"}, "--seed 값이 올바르지 않습니다: '-1'"},
      {{"--seed=18446744073709551616"}, "--seed 값이 올바르지 않습니다"},
      {{"--trials=0"}, "--trials 값이 올바르지 않습니다: '0' (1부터 100000000까지의 정수)"},
      {{"--trials=100000001"}, "--trials 값이 올바르지 않습니다"},
      {{"--trials=5x"}, "--trials 값이 올바르지 않습니다: '5x'"},
      {{"--threads=0"}, "--threads 값이 올바르지 않습니다"},
      {{"--seed"}, "옵션에 값이 필요합니다: --seed"},
      {{"--colour"}, "알 수 없는 옵션입니다: --colour"},
      {{"-x"}, "알 수 없는 옵션입니다: -x"},
      {{"extra"}, "알 수 없는 인자입니다: extra"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << c.args.front();
    // rfind with position 0 matches only at the start, so each case fixes just the message prefix.
    // This lets the seed overflow case leave out the quoted value.
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << c.args.front() << " gave: " << p.error;
  }
}

}  // namespace
