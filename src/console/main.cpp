// enhsim: estimates by Monte Carlo what it costs to enhance one item from a
// start star to a target star. The console's face over run_simulation:
// parse, ask, run, write, wait for a key, exit.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console/exit_status.h"
#include "console/plan_console.h"
#include "console/progress.h"
#include "input/command_line.h"
#include "input/dialogue.h"
#include "model/events.h"
#include "output/file_output.h"
#include "output/render.h"
#include "platform/platform.h"
#include "run/run.h"
#include "text/text_format.h"

namespace {

constexpr double kProgressAfterSeconds = 1.0;

// One progress line on a terminal for a run that will take a while, over
// all its batches: the share of the run's expected time that is done.
class ConsoleProgress : public RunObserver {
 public:
  void run_started(double expected_seconds) override {
    share_.run_started(expected_seconds);
    if (expected_seconds > kProgressAfterSeconds && stderr_is_terminal()) {
      line_.emplace([this] { return share_.share_done(); },
                    [this] { return sorting_ ? std::string("기록 정렬 중") : std::string(); });
    }
  }
  void batch_started(const std::atomic<std::size_t>& trials_done, std::size_t trials,
                     double expected_seconds) override {
    share_.batch_started(trials_done, trials, expected_seconds);
    sorting_ = false;
  }
  void sorting_started() override { sorting_ = true; }
  void batch_ended() override { share_.batch_ended(); }
  void run_ended() override { line_.reset(); }

 private:
  RunShare share_;
  std::atomic<bool> sorting_{false};  // read by the drawing thread
  std::optional<ProgressLine> line_;  // last: drawn from its thread until reset
};

std::string read_failure_message(int error) {
  std::string reason;
  switch (error) {
    case EISDIR:
      reason = "입력이 폴더입니다";
      break;
    case EBADF:
      reason = "입력이 닫혀 있습니다";
      break;
    case EIO:
      reason = "입출력 오류가 났습니다";
      break;
    default:
      reason = "읽기 오류가 났습니다(오류 번호 " + std::to_string(error) + ")";
  }
  return "입력을 읽지 못해 다섯 값을 모두 읽지 못했습니다: " + reason + ".";
}

int exit_status_for(RunFailure failure) {
  switch (failure) {
    case RunFailure::kNone:
      return kExitOk;
    case RunFailure::kTooManyAttempts:
      return kExitUsage;
    case RunFailure::kOutOfMemory:
    case RunFailure::kOutOfThreads:
    case RunFailure::kBadPlan:
      break;
  }
  return kExitResources;
}

}  // namespace

int main(int argc, char** argv) {
  console_init();
  std::vector<std::string> arguments = program_arguments(argc, argv);
  std::vector<char*> utf8_argv;
  for (std::string& argument : arguments) utf8_argv.push_back(argument.data());
  utf8_argv.push_back(nullptr);
  CommandLine options;
  std::string error;
  if (!parse_command_line(static_cast<int>(arguments.size()), utf8_argv.data(), options, error)) {
    write_error(std::cerr, error);
    std::cerr << usage_line(error_terminal_columns()) << '\n';
    return kExitUsage;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? help_text(terminal_columns()) : kVersionText);
    return finish_output(std::cout, std::cerr);
  }

  // Before any question: the chart must not take the report's place.
  if (options.plot) {
    if (error = refusal_before_run(*options.plot); !error.empty()) {
      write_error(std::cerr, error);
      return kExitUsage;
    }
  }

  if (options.plan) {
    ConsoleProgress progress;
    return run_plan_console(options, std::cin, std::cout, std::cerr, &progress, terminal_columns());
  }

  RunSettings settings = fixed_settings(options);
  const bool interactive = !options.given.complete();
  if (!run_dialogue(std::cin, std::cout, std::cerr, options.given, settings)) {
    // std::cin reads through stdio, whose error flag tells a failed read
    // from the end of the input.
    const int read_error = std::ferror(stdin) ? errno : 0;
    if (prompt_line_left_open()) std::cout << '\n' << std::flush;
    write_error(std::cerr, read_error != 0 ? read_failure_message(read_error)
                                           : "입력이 끝나 다섯 값을 모두 읽지 못했습니다.");
    return kExitInputEnded;
  }
  if (error = check_discounts(settings.event, settings.mvp, settings.pcbang); !error.empty()) {
    write_error(std::cerr, error);
    return kExitUsage;
  }

  ConsoleProgress progress;
  const RunOutcome outcome =
      run_simulation(make_request(options, settings, time_seed()), &progress);
  if (outcome.failure != RunFailure::kNone) {
    write_error(std::cerr, outcome.message);
    return exit_status_for(outcome.failure);
  }

  const int columns = terminal_columns();
  std::cout << render(outcome.result, options.format,
                      columns > 0 ? columns : kDefaultTerminalColumns);
  if (const int status = finish_output(std::cout, std::cerr); status != kExitOk) return status;
  if (options.plot) {
    if (error = write_file_replacing(*options.plot, render_svg(outcome.result)); !error.empty()) {
      write_error(std::cerr, error);
      if (interactive) wait_for_key();
      return kExitOutput;
    }
  }

  if (interactive) wait_for_key();
  return kExitOk;
}
