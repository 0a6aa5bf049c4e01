// enhsim: estimates by Monte Carlo what it costs to enhance one item from a
// start star to a target star.
#include <iostream>
#include <vector>

#include "dialogue.h"
#include "enhance_tables.h"
#include "exit_status.h"
#include "platform.h"
#include "random.h"
#include "report.h"
#include "trial_engine.h"

int main() {
  console_init();
  RunSettings settings;
  if (!run_dialogue(std::cin, std::cout, std::cerr, settings)) {
    write_error(std::cerr, "입력이 끝나 다섯 값을 모두 읽지 못했습니다.");
    return kExitInputEnded;
  }
  const Tables tables = make_tables(settings);
  Rng rng(time_seed());
  std::vector<double> velt(TRIALS);
  Counters counters;
  run_batch(settings, tables, rng, velt, counters);
  std::cout << format_report(compute_report(velt, counters, settings.nojak)) << std::flush;
  wait_for_key();
  return kExitOk;
}
