// The command line: GNU-style long options (--name N and --name=N).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "input/dialogue.h"
#include "text/text_format.h"
#include "model/settings.h"

inline constexpr std::size_t kMaxTrials = 100000000;
inline constexpr unsigned kMaxThreads = 1024;
inline constexpr int kMaxStc = 99;
inline constexpr int kMaxMvp = 100;
inline constexpr int kMaxPcbang = 20;

struct CommandLine {
  GivenValues given;                  // values whose questions are skipped
  std::optional<std::uint64_t> seed;  // unset: from the clock
  std::size_t trials = TRIALS;
  unsigned threads = 0;  // 0: every hardware thread
  int stc = kDefaultStc;
  int mvp = kDefaultMvp;
  int pcbang = kDefaultPcbang;
  std::optional<double> budget;  // in 억
  bool breakdown = false;
  bool compare = false;
  std::optional<std::string> plot;  // SVG file to write
  bool exact = false;
  bool json = false;
  bool histogram = false;
  bool help = false;
  bool version = false;
};

// Parses argv into options. On a bad command line returns false and sets
// error to a Korean message naming the argument at fault and the problem.
// Discounts that the given event cannot take, or without an event that no
// event can take, are refused here, before any question is asked.
bool parse_command_line(int argc, char** argv, CommandLine& options, std::string& error);

// Checks what can only be checked once the event is known: no price band
// of the chosen event may get a negative factor from the discounts (see the
// event definitions). Returns a Korean message when one does, empty
// otherwise. Requires 0 <= event <= kMaxEvent.
std::string check_discounts(int event, int mvp, int pcbang);

// The width usage and help are laid out for where the terminal's is unknown.
inline constexpr int kDefaultHelpColumns = kDefaultTerminalColumns;

// Every option in brackets, in Korean, wrapped to lines shorter than columns
// (0: kDefaultHelpColumns).
std::string usage_line(int columns = 0);

// The --help text: what every value and option means, its range and default,
// in Korean; the usage at its top wrapped as usage_line does.
std::string help_text(int columns = 0);

inline constexpr const char* kVersionText = "enhsim 1.0.0\n";
