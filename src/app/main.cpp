// enhsim: estimates by Monte Carlo what it costs to enhance one item from a
// start star to a target star.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

constexpr double kProgressAfterSeconds = 1.0;
constexpr int kDefaultColumns = 80;

ExactBlock exact_block(const RunModel& model, std::size_t trials) {
  const ExactTotal total = exact_total(model);
  ExactBlock block;
  block.mean = total.mean;
  block.destructions = model.exact.brk;
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    block.attempts[k] = model.exact.attempts[kReportedStars[k]];
  }
  block.standard_error = total.sd / std::sqrt(static_cast<double>(trials));
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  console_init();
  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, options, error)) {
    write_error(std::cerr, error);
    std::cerr << usage_line() << '\n';
    return kExitUsage;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? help_text() : kVersionText) << std::flush;
    return kExitOk;
  }

  RunSettings settings;
  settings.stc = options.stc;
  settings.mvp = options.mvp;
  settings.pcbang = options.pcbang;
  const bool interactive = !options.given.complete();
  if (!run_dialogue(std::cin, std::cout, std::cerr, options.given, settings)) {
    write_error(std::cerr, "입력이 끝나 다섯 값을 모두 읽지 못했습니다.");
    return kExitInputEnded;
  }
  if (error = check_discounts(settings.event, settings.mvp, settings.pcbang); !error.empty()) {
    write_error(std::cerr, error);
    return kExitUsage;
  }

  const RunModel model = build_run_model(settings);
  std::atomic<std::size_t> trials_done{0};
  BatchPlan plan;
  plan.seed = options.seed ? *options.seed : time_seed();
  plan.threads =
      options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  plan.engine = choose_engine(model);
  plan.trials_done = &trials_done;

  std::vector<TrialRecord> velt(options.trials);
  Tally tally;
  {
    const bool long_batch = expected_batch_seconds(plan.engine, model.exact.total_attempts,
                                                   velt.size(), plan.threads) > kProgressAfterSeconds;
    std::optional<ProgressLine> progress;
    if (long_batch && stderr_is_terminal()) progress.emplace(trials_done, velt.size());
    run_batch(model, plan, velt, tally);
  }
  sort_costs(velt);

  const ReportFigures figures = compute_report(velt, tally, settings.nojak);
  std::optional<ExactBlock> exact;
  if (options.exact) exact = exact_block(model, velt.size());

  if (options.json) {
    std::cout << format_json({settings, velt.size(), plan.seed, figures, exact});
  } else {
    std::cout << format_report(figures);
    if (exact) std::cout << format_exact_block(*exact);
    if (options.histogram) {
      const int columns = terminal_columns();
      std::cout << format_histogram(make_histogram(velt), columns > 0 ? columns : kDefaultColumns);
    }
  }
  std::cout << std::flush;
  if (interactive) wait_for_key();
  return kExitOk;
}
