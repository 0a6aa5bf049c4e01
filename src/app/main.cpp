// enhsim: estimates by Monte Carlo what it costs to enhance one item from a
// start star to a target star.
#include <algorithm>
#include <atomic>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/batch_errors.h"
#include "app/command_line.h"
#include "app/dialogue.h"
#include "app/exit_status.h"
#include "app/histogram.h"
#include "app/json_report.h"
#include "app/progress.h"
#include "app/report.h"
#include "model/run_model.h"
#include "platform/platform.h"
#include "sampling/batch.h"

namespace {

// Only batches expected to take longer than this many seconds get a progress line.
constexpr double kProgressAfterSeconds = 1.0;
constexpr int kDefaultColumns = 80;

RunSettings settings_from(const CommandLine& options) {
  RunSettings settings;
  settings.stc = options.stc;
  settings.mvp = options.mvp;
  settings.pcbang = options.pcbang;
  return settings;
}

// A seed given on the command line makes the run repeatable; otherwise the seed comes from the
// clock. hardware_concurrency may report 0, so the thread count never drops below one.
BatchPlan plan_batch(const CommandLine& options, const RunModel& model) {
  BatchPlan plan;
  plan.seed = options.seed ? *options.seed : time_seed();
  plan.threads =
      options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  plan.engine = choose_engine(model);
  return plan;
}

// Runs the batch, with a progress line on a terminal when it will take a while.
void run_trials(const RunModel& model, BatchPlan plan, std::vector<TrialRecord>& velt,
                Tally& tally) {
  // plan is a copy, so pointing it at this local counter leaves the caller's plan untouched; the
  // progress line reads the counter while the batch runs.
  std::atomic<std::size_t> trials_done{0};
  plan.trials_done = &trials_done;
  const bool long_batch = expected_batch_seconds(plan.engine, model.exact.total_attempts,
                                                 velt.size(), plan.threads) > kProgressAfterSeconds;
  // Declared after trials_done, progress is destroyed first when the function returns. Its drawing
  // thread therefore stops, and the line is erased, before the counter goes away and before the
  // report is printed.
  std::optional<ProgressLine> progress;
  if (long_batch && stderr_is_terminal()) progress.emplace(trials_done, velt.size());
  run_batch(model, plan, velt, tally);
}

void print_results(const CommandLine& options, const RunModel& model, const BatchPlan& plan,
                   const std::vector<TrialRecord>& velt, const Tally& tally) {
  const ReportFigures figures = compute_report(velt, tally, model.settings.nojak);
  std::optional<ExactBlock> exact;
  if (options.exact) exact = make_exact_block(model, velt.size());
  std::optional<Histogram> histogram;
  if (options.histogram) histogram = make_histogram(velt);
  if (options.json) {
    std::cout << format_json({model.settings, velt.size(), plan.seed, figures, exact, histogram});
  } else {
    std::cout << format_report(figures);
    if (exact) std::cout << format_exact_block(*exact);
    if (histogram) {
      // When there is no usable width, a result of 0 or less, the histogram is laid out for 80
      // columns.
      const int columns = terminal_columns();
      std::cout << format_histogram(*histogram, columns > 0 ? columns : kDefaultColumns);
    }
  }
  std::cout << std::flush;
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
    // Help and version skip the dialogue and the run, but the exit status still tells whether the
    // text was written.
    return finish_output(std::cout, std::cerr);
  }

  RunSettings settings = settings_from(options);
  // Worked out before the dialogue: the final key wait happens only when at least one of the five
  // values had to be asked.
  const bool interactive = !options.given.complete();
  if (!run_dialogue(std::cin, std::cout, std::cerr, options.given, settings)) {
    // An unanswered prompt leaves the cursor after its text, so a newline puts the error message
    // on a line of its own.
    if (prompt_line_left_open()) std::cout << '\n' << std::flush;
    write_error(std::cerr, "입력이 끝나 다섯 값을 모두 읽지 못했습니다.");
    return kExitInputEnded;
  }
  // Discounts are checked only here because the event value may come from the dialogue.
  if (error = check_discounts(settings.event, settings.mvp, settings.pcbang); !error.empty()) {
    write_error(std::cerr, error);
    return kExitUsage;
  }

  const RunModel model = build_run_model(settings);
  const BatchPlan plan = plan_batch(options, model);
  std::vector<TrialRecord> velt;
  Tally tally;
  try {
    velt.resize(options.trials);
    run_trials(model, plan, velt, tally);
  } catch (const std::bad_alloc&) {
    write_error(std::cerr, out_of_memory_message(options.trials));
    return kExitResources;
  } catch (const std::system_error&) {
    write_error(std::cerr, out_of_threads_message(plan.threads));
    return kExitResources;
  }
  // The histogram and the reported positions read the costs by rank, so the records are sorted
  // here, before any figure is computed.
  sort_costs(velt);
  print_results(options, model, plan, velt, tally);
  if (const int status = finish_output(std::cout, std::cerr); status != kExitOk) return status;

  if (interactive) wait_for_key();
  return kExitOk;
}
