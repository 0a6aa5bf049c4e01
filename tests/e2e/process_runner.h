// Runs a program as a child process, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when the child did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
};

// Where the child's standard output goes.
enum class StdoutTo {
  kPipe,                 // collected into ProcessResult::out
  kClosed,               // no file descriptor 1 at all
  kFullDisk,             // /dev/full: every write fails for lack of space
  kReaderGone,           // a pipe nobody reads any more, with SIGPIPE ignored
  kReaderGoneSignalled,  // the same, with SIGPIPE at its default
};

// Runs argv[0] with the given standard input and the environment plus `env`
// ("NAME=value" entries), in a new session without a controlling terminal,
// and collects its output. Kills it after timeout_ms.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::vector<std::string>& env = {}, int timeout_ms = 20000,
                          StdoutTo stdout_to = StdoutTo::kPipe);
