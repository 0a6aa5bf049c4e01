// enhsim: estimates by Monte Carlo what it costs to enhance one item from a
// start star to a target star.
#include <algorithm>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"
#include "command_line.h"
#include "dialogue.h"
#include "enhance_tables.h"
#include "exit_status.h"
#include "markov_chain.h"
#include "platform.h"
#include "report.h"

int main(int argc, char** argv) {
  // Set up before anything is written, including the usage error below.
  console_init();
  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, options, error)) {
    write_error(std::cerr, error);
    std::cerr << usage_line() << '\n';
    return kExitUsage;
  }
  RunSettings settings;
  // No values are given beforehand, so all five questions are asked.
  if (!run_dialogue(std::cin, std::cout, std::cerr, {}, settings)) {
    write_error(std::cerr, "입력이 끝나 다섯 값을 모두 읽지 못했습니다.");
    return kExitInputEnded;
  }

  const Tables tables = make_tables(settings);
  const TransitionTable table = derive_transitions(tables, settings.stc, settings.event);
  BatchPlan plan;
  plan.seed = options.seed ? *options.seed : time_seed();
  // A thread count of zero means none was given; hardware_concurrency may report 0, and the max
  // keeps at least one thread.
  plan.threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  // The engine is chosen from the exact expected attempts per star.
  plan.engine = choose_engine(solve_exact(table, tables, settings.stari, settings.starf).attempts);

  // One slot per trial, filled by run_batch.
  std::vector<double> velt(options.trials);
  Counters counters;
  run_batch(settings, tables, table, plan, velt, counters);
  std::cout << format_report(compute_report(velt, counters, settings.nojak)) << std::flush;
  wait_for_key();
  return kExitOk;
}
