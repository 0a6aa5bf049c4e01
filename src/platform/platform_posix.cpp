#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "platform/platform.h"

namespace {

// The terminal's settings while the key wait has changed them, for the
// signal handler to put back before the signal takes its course.
int g_tty = -1;
termios g_saved{};

constexpr int kRestoredSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_and_reraise(int sig) {
  if (g_tty >= 0) tcsetattr(g_tty, TCSANOW, &g_saved);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void console_init() {}

void wait_for_key() {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  termios saved{};
  if (tcgetattr(tty, &saved) != 0) {
    close(tty);
    return;
  }
  struct sigaction action {};
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  struct sigaction previous[std::size(kRestoredSignals)];
  g_saved = saved;
  g_tty = tty;
  for (std::size_t k = 0; k < std::size(kRestoredSignals); ++k) {
    sigaction(kRestoredSignals[k], &action, &previous[k]);
  }

  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSAFLUSH drops keys typed before the report appeared: only a new press counts.
  if (tcsetattr(tty, TCSAFLUSH, &raw) == 0) {
    char key = 0;
    while (read(tty, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(tty, TCSAFLUSH, &saved);
  }

  for (std::size_t k = 0; k < std::size(kRestoredSignals); ++k) {
    sigaction(kRestoredSignals[k], &previous[k], nullptr);
  }
  g_tty = -1;
  close(tty);
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

int terminal_columns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::uint64_t time_seed() { return static_cast<std::uint64_t>(std::time(nullptr)); }

bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }
