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

#include "sampling/batch.h"
#include "app/command_line.h"
#include "app/dialogue.h"
#include "model/run_tables.h"
#include "app/exit_status.h"
#include "app/histogram.h"
#include "app/json_report.h"
#include "model/markov_chain.h"
#include "platform/platform.h"
#include "app/progress.h"
#include "app/report.h"

namespace {

constexpr double kEok = 1e8;
constexpr double kProgressAfterSeconds = 1.0;
constexpr int kDefaultColumns = 80;

ExactBlock exact_block(const ExactFigures& f, const TransitionTable& table, const Tables& tables,
                       const RunSettings& settings, std::size_t trials) {
  const ExactTotal total =
      exact_total(table, tables, settings.stari, settings.starf, settings.nojak * kEok);
  return {total.mean / kEok,
          f.destructions,
          {f.s12, f.s13, f.s14},
          total.sd / std::sqrt(static_cast<double>(trials)) / kEok};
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

  const Tables tables = make_tables(settings);
  const TransitionTable table = derive_transitions(tables, settings.stc, settings.event);
  const ExactFigures expected = solve_exact(table, tables, settings.stari, settings.starf);
  std::atomic<std::size_t> trials_done{0};
  BatchPlan plan;
  plan.seed = options.seed ? *options.seed : time_seed();
  plan.threads =
      options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  plan.engine = choose_engine(expected.attempts);
  plan.trials_done = &trials_done;

  std::vector<double> velt(options.trials);
  Counters counters;
  {
    const bool long_batch = expected_batch_seconds(plan.engine, expected.attempts, velt.size(),
                                                   plan.threads) > kProgressAfterSeconds;
    std::optional<ProgressLine> progress;
    if (long_batch && stderr_is_terminal()) progress.emplace(trials_done, velt.size());
    run_batch(settings, tables, table, plan, velt, counters);
  }
  const ReportFigures figures = compute_report(velt, counters, settings.nojak);
  std::optional<ExactBlock> exact;
  if (options.exact) exact = exact_block(expected, table, tables, settings, velt.size());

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
