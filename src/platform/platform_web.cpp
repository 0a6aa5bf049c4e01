// The platform of the web page: the engine runs in a browser's worker, with
// no terminal, no key to wait for and no files of its own.
#include <chrono>
#include <cstdio>

#include "platform/platform.h"

void console_init() {}

void wait_for_key() {}

bool stderr_is_terminal() { return false; }

bool stderr_in_foreground() { return false; }

int terminal_columns() { return 0; }

int error_terminal_columns() { return 0; }

bool prompt_line_left_open() { return false; }

void begin_progress_display(const char*) {}

void end_progress_display() {}

// Milliseconds rather than the console's seconds: a page is run again within
// a second far more often than a program is started, and each run should get
// a seed of its own.
std::uint64_t time_seed() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }
