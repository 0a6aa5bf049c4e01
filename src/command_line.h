// The command line: GNU-style long options (--name N and --name=N).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::size_t kMaxTrials = 100000000;
inline constexpr unsigned kMaxThreads = 1024;

struct CommandLine {
  std::optional<std::uint64_t> seed;  // unset: from the clock
  std::size_t trials = 100000;
  unsigned threads = 0;  // 0: every hardware thread
};

// Parses argv into options. On a bad command line returns false and sets
// error to a Korean message naming the problem.
bool parse_command_line(int argc, char** argv, CommandLine& options, std::string& error);

// One line showing every option, in Korean.
std::string usage_line();
