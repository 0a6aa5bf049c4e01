// enhsim: estimates by Monte Carlo what it costs to enhance one item from a
// start star to a target star. The console's face over run_simulation:
// parse, ask, run, write, wait for a key, exit.
#include <iostream>
#include <optional>
#include <string>

#include "console/exit_status.h"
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

// A progress line on a terminal for every batch that will take a while.
class ConsoleProgress : public RunObserver {
 public:
  void batch_started(const std::atomic<std::size_t>& trials_done, std::size_t trials,
                     double expected_seconds) override {
    if (expected_seconds > kProgressAfterSeconds && stderr_is_terminal()) {
      line_.emplace(trials_done, trials);
    }
  }
  void batch_ended() override { line_.reset(); }

 private:
  std::optional<ProgressLine> line_;
};

int exit_status_for(RunFailure failure) {
  switch (failure) {
    case RunFailure::kNone:
      return kExitOk;
    case RunFailure::kTooManyAttempts:
      return kExitUsage;
    case RunFailure::kOutOfMemory:
    case RunFailure::kOutOfThreads:
      break;
  }
  return kExitResources;
}

}  // namespace

int main(int argc, char** argv) {
  console_init();
  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, options, error)) {
    write_error(std::cerr, error);
    std::cerr << usage_line(error_terminal_columns()) << '\n';
    return kExitUsage;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? help_text(terminal_columns()) : kVersionText);
    return finish_output(std::cout, std::cerr);
  }

  RunSettings settings = fixed_settings(options);
  const bool interactive = !options.given.complete();
  if (!run_dialogue(std::cin, std::cout, std::cerr, options.given, settings)) {
    if (prompt_line_left_open()) std::cout << '\n' << std::flush;
    write_error(std::cerr, "입력이 끝나 다섯 값을 모두 읽지 못했습니다.");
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
  std::cout << render(outcome.result, options.format, columns > 0 ? columns : kDefaultTerminalColumns);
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
