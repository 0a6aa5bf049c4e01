// Writes the README's texts on the events again from kEvents, with the
// comparison's sample as the built program prints it: `enhsim_readme README.md`
// (what `make readme` runs).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "process_runner.h"
#include "support/readme_events.h"

// Exits with 2 on wrong usage and 1 on any failure. It exits with 0 both when the README is
// already current and when it has been rewritten.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s README.md\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::vector<std::string> command{ENHSIM_BINARY};
  for (const std::string& argument : readme_compare_arguments()) command.push_back(argument);
  // Runs with empty input under run_process's default timeout. A killed or signalled run has
  // exit_status -1, so it counts as a failure too.
  const ProcessResult run = run_process(command, "");
  if (run.exit_status != 0) {
    std::fprintf(stderr, "%s: %s failed: %s\n", argv[0], ENHSIM_BINARY, run.err.c_str());
    return 1;
  }
  const ReadmeUpdate update = readme_with_events(text.str(), run.out);
  for (const std::string& part : update.missing) {
    std::fprintf(stderr, "%s: %s lacks %s\n", argv[0], argv[1], part.c_str());
  }
  // Every missing place is reported first, and then nothing is written.
  if (!update.missing.empty()) return 1;
  // An unchanged README is never opened for writing, so it is left as it was.
  if (update.text == text.str()) return 0;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << update.text;
  // Flushing checks the stream's state after the write, so a failed open and a failed write both
  // end here.
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("%s: the events' texts written again\n", argv[1]);
  return 0;
}
