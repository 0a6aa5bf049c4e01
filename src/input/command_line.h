// The command line: GNU-style long options (--name N and --name=N), every
// one of them an entry of one table (command_line.cpp) from which parsing,
// the range checks, the usage line and --help all derive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "input/dialogue.h"
#include "model/settings.h"
#include "output/render.h"
#include "run/plan_run.h"
#include "run/run.h"
#include "text/text_format.h"

inline constexpr std::size_t kMaxTrials = 100000000;
inline constexpr unsigned kMaxThreads = 1024;
inline constexpr std::int64_t kMaxSpares = 1000000;

struct CommandLine {
  GivenValues given;                  // values whose questions are skipped
  std::optional<std::uint64_t> seed;  // unset: from the clock
  std::size_t trials = TRIALS;
  unsigned threads = 0;  // 0: every hardware thread
  int stc = kDefaultStc;
  int mvp = kDefaultMvp;
  int pcbang = kDefaultPcbang;
  FigureRequest figures;            // figures.chart is set with plot
  std::optional<std::string> plot;  // SVG file to write
  std::optional<std::string>
      plan;  // a set's file ("-": standard input) in place of the five values
  OutputFormat format = OutputFormat::kText;
  bool help = false;
  bool version = false;
  // With a refused value, the refusal again in plain words without the
  // option's name or the value, for a face that shows it beside its own
  // field: "0부터 99까지의 정수로 입력하세요."; empty for other faults.
  std::string plain_error;
};

// Parses argv into options. On a bad command line returns false and sets
// error to a Korean message naming the argument at fault and the problem.
// Discounts that the given event cannot take, or without an event that no
// event can take, are refused here, before any question is asked.
bool parse_command_line(int argc, char** argv, CommandLine& options, std::string& error);

// The message for a budget that is not an amount, as --budget refuses it.
std::string budget_rejection();

// The settings the options fix before the dialogue fills in the five values.
RunSettings fixed_settings(const CommandLine& options);

// The run the options ask for with the settings the dialogue completed; the
// seed from the clock where none is given, every hardware thread where no
// count is given.
RunRequest make_request(const CommandLine& options, const RunSettings& settings,
                        std::uint64_t clock_seed);

// The set's run the options ask for, over items (1 to kMaxPlanItems, read
// with fixed_settings(options) as their defaults): trials, seed and threads
// as make_request takes them, and the figures a set has. The chart is the
// caller's to ask for.
PlanRequest make_plan_request(const CommandLine& options, std::vector<PlanItem> items,
                              std::uint64_t clock_seed);

// The width usage and help are laid out for where the terminal's is unknown.
inline constexpr int kDefaultHelpColumns = kDefaultTerminalColumns;

// Every option in brackets, in Korean, wrapped to lines shorter than columns
// (0: kDefaultHelpColumns).
std::string usage_line(int columns = 0);

// The --help text: what every value and option means, its range and default,
// in Korean; the usage at its top wrapped as usage_line does.
std::string help_text(int columns = 0);

// The names of every option, in the table's order, for tests that check
// each one reaches the usage and the help.
std::vector<std::string> option_names();

inline constexpr const char* kVersionText = "enhsim 1.0.0\n";
