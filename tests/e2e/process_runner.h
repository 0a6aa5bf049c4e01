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

// Runs argv[0] with the given standard input and the environment plus `env`
// ("NAME=value" entries), in a new session without a controlling terminal,
// and collects its output. Kills it after timeout_ms.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::vector<std::string>& env = {}, int timeout_ms = 20000);
