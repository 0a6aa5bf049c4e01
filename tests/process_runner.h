// Runs a program as a child process, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when the child did not exit normally
  bool timed_out = false;
};

// Runs argv[0] with the given standard input, in a new session without a
// controlling terminal, and collects its output. Kills it after timeout_ms.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          int timeout_ms = 20000);
