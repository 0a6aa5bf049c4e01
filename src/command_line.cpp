/*
 * Parses the long options --seed, --trials and --threads with getopt_long. Each value must be a
 * whole unsigned decimal within its range, and the first problem becomes a Korean error naming the
 * argument. Values go into the caller's CommandLine as they are read, and options that are absent
 * keep their defaults.
 */
#include "command_line.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

namespace {

// The ids start at 1000 so that none can equal a character that getopt_long returns, such as ':'
// or '?'.
enum OptionId { kSeed = 1000, kTrials, kThreads };

const option kOptions[] = {
    {"seed", required_argument, nullptr, kSeed},
    {"trials", required_argument, nullptr, kTrials},
    {"threads", required_argument, nullptr, kThreads},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal token in [low, high]; no sign, no spaces, no suffix.
bool parse_unsigned(std::string_view text, std::uint64_t low, std::uint64_t high,
                    std::uint64_t& value) {
  const char* end = text.data() + text.size();
  // from_chars accepts no sign or spaces and reports overflow as an error; "12x" stops at "x" and
  // fails the check against end.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc{} && ptr == end && value >= low && value <= high;
}

std::string range_error(const char* name, std::string_view value, std::uint64_t low,
                        std::uint64_t high) {
  return std::string("--") + name + " 값이 올바르지 않습니다: '" + std::string(value) + "' (" +
         std::to_string(low) + "부터 " + std::to_string(high) + "까지의 정수)";
}

}  // namespace

bool parse_command_line(int argc, char** argv, CommandLine& options, std::string& error) {
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;  // the messages below replace getopt's own
  for (;;) {
    // Taken before the call so the error message can name the argument that getopt_long just
    // rejected; optind is still 0 before the first call.
    const int previous = optind == 0 ? 1 : optind;  // the argument about to be read
    // The leading ':' makes a missing value come back as ':' rather than '?'; every short option
    // counts as unknown.
    const int id = getopt_long(argc, argv, ":", kOptions, nullptr);
    if (id == -1) break;
    std::uint64_t value = 0;
    switch (id) {
      case kSeed:
        if (!parse_unsigned(optarg, 0, UINT64_MAX, value)) {
          error = range_error("seed", optarg, 0, UINT64_MAX);
          return false;
        }
        options.seed = value;
        break;
      case kTrials:
        if (!parse_unsigned(optarg, 1, kMaxTrials, value)) {
          error = range_error("trials", optarg, 1, kMaxTrials);
          return false;
        }
        options.trials = static_cast<std::size_t>(value);
        break;
      case kThreads:
        if (!parse_unsigned(optarg, 1, kMaxThreads, value)) {
          error = range_error("threads", optarg, 1, kMaxThreads);
          return false;
        }
        options.threads = static_cast<unsigned>(value);
        break;
      case ':':
        error = std::string("옵션에 값이 필요합니다: ") + argv[previous];
        return false;
      default:
        error = std::string("알 수 없는 옵션입니다: ") +
                (previous < argc ? argv[previous] : "?");
        return false;
    }
  }
  // getopt_long moves plain words behind the options, so anything left from optind on is an
  // argument the program does not take.
  if (optind < argc) {
    error = std::string("알 수 없는 인자입니다: ") + argv[optind];
    return false;
  }
  return true;
}

std::string usage_line() {
  return "사용법: enhsim [--seed N] [--trials N(1-" + std::to_string(kMaxTrials) +
         ")] [--threads N]";
}
