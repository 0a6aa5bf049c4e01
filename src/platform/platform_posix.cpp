#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "platform/platform.h"

namespace {

// The terminal while the program has changed its modes, for the signal
// handlers: g_saved as the program found them, g_changed as it wants them,
// g_take_action how to apply g_changed again after a stop. Set before the
// handlers go in; g_tty is -1 whenever the terminal is as found. g_applied
// tells whether g_changed stands on the terminal now: after a stop it does
// not, and a program continued in the background leaves it so.
volatile std::sig_atomic_t g_tty = -1;
volatile std::sig_atomic_t g_applied = 0;
termios g_saved{};
termios g_changed{};
int g_take_action = TCSANOW;
// Written to standard error when a signal ends or stops the program while a
// progress line shows; null otherwise.
const char* volatile g_erase = nullptr;
// A temporary file being written, removed when a signal ends the program;
// null otherwise. g_temporary_name holds the name it points at.
const char* volatile g_temporary = nullptr;
char g_temporary_name[PATH_MAX];

// The signals whose default course ends the program and which a handler can
// catch; the real-time signals are added when the handlers go in.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr std::size_t kMostHandled = std::size(kEndingSignals) + 2 + 64;
int g_handled[kMostHandled];
struct sigaction g_previous[kMostHandled];
std::size_t g_handled_count = 0;
bool g_handlers_in = false;

bool in_foreground_of(int fd) { return tcgetpgrp(fd) == getpgrp(); }

// Puts the modes found back if the program's own still stand. A program
// moved to the background while they stood would be stopped for changing
// them (SIGTTOU); with that signal blocked the change goes through, and the
// shell gets the terminal as it was.
void put_terminal_back(int action) {
  const int tty = g_tty;
  if (tty < 0 || !g_applied) return;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  tcsetattr(tty, action, &g_saved);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  g_applied = 0;
}

// A program in the background leaves the line alone: it erased it when it
// was stopped, and writing there now would stop it again (stty tostop).
void erase_progress_line() {
  if (const char* erase = g_erase; erase != nullptr && in_foreground_of(STDERR_FILENO)) {
    const ssize_t ignored = write(STDERR_FILENO, erase, std::strlen(erase));
    (void)ignored;
  }
}

void unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (std::size_t k = 0; k < g_handled_count; ++k) sigaddset(&action.sa_mask, g_handled[k]);
  // Restarted calls, so that a stop and continue does not fail a write of
  // the report or the key read with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// Puts the terminal back, removes a temporary file and lets the signal take
// its default course, so that the program ends by the signal that came.
void on_ending_signal(int sig) {
  put_terminal_back(TCSANOW);
  erase_progress_line();
  if (const char* temporary = g_temporary) unlink(temporary);
  std::signal(sig, SIG_DFL);
  unblock(sig);
  std::raise(sig);
}

// Takes the terminal again, unless the program now runs in the background:
// there a change of modes would stop it again, and its next read of the
// terminal does that anyway until it is brought back to the foreground.
void retake_terminal() {
  const int tty = g_tty;
  if (tty >= 0 && !g_applied && in_foreground_of(tty)) {
    g_applied = 1;
    tcsetattr(tty, g_take_action, &g_changed);
  }
}

void on_continue(int) {
  const int saved_errno = errno;
  retake_terminal();
  errno = saved_errno;
}

// Ctrl-Z: the terminal goes back to the shell as it was found, then the
// program stops as it would by default. SIGCONT is blocked here, so
// on_continue runs once this handler has returned. In an orphaned process
// group the stop is discarded and the program goes on at once; it takes the
// terminal again itself.
void on_stop(int sig) {
  const int saved_errno = errno;
  put_terminal_back(TCSANOW);
  erase_progress_line();
  std::signal(sig, SIG_DFL);
  unblock(sig);
  std::raise(sig);  // stopped until SIGCONT
  set_handler(sig, on_stop);
  retake_terminal();
  errno = saved_errno;
}

void install_handlers() {
  if (g_handlers_in) return;
  g_handled_count = 0;
  for (const int sig : kEndingSignals) g_handled[g_handled_count++] = sig;
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && g_handled_count + 2 < kMostHandled; ++sig) {
    g_handled[g_handled_count++] = sig;
  }
  const std::size_t ending = g_handled_count;
  g_handled[g_handled_count++] = SIGTSTP;
  g_handled[g_handled_count++] = SIGCONT;
  for (std::size_t k = 0; k < g_handled_count; ++k) {
    sigaction(g_handled[k], nullptr, &g_previous[k]);
  }
  for (std::size_t k = 0; k < g_handled_count; ++k) {
    const int sig = g_handled[k];
    const auto previous = g_previous[k].sa_handler;
    // A signal the program was started with ignored (nohup, a background
    // job of a shell without job control) stays ignored; one whose ending
    // someone else handles already (a sanitizer's report) is left to it.
    if (previous == SIG_IGN || (k < ending && previous != SIG_DFL)) continue;
    if (sig == SIGTSTP) {
      set_handler(sig, on_stop);
    } else if (sig == SIGCONT) {
      set_handler(sig, on_continue);
    } else {
      set_handler(sig, on_ending_signal);
    }
  }
  g_handlers_in = true;
}

void remove_handlers_when_unused() {
  if (!g_handlers_in || g_tty >= 0 || g_erase != nullptr || g_temporary != nullptr) return;
  for (std::size_t k = 0; k < g_handled_count; ++k) {
    sigaction(g_handled[k], &g_previous[k], nullptr);
  }
  g_handlers_in = false;
}

// Clears `lflags` (and makes reads return single keys when asked) on the
// controlling terminal until give_terminal_back. With only_in_foreground, a
// program in the background leaves the terminal alone rather than be
// stopped for changing it.
bool take_terminal(tcflag_t lflags, bool single_keys, int action, bool only_in_foreground) {
  if (g_tty >= 0) return false;
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  if ((only_in_foreground && !in_foreground_of(tty)) || tcgetattr(tty, &g_saved) != 0) {
    close(tty);
    return false;
  }
  g_changed = g_saved;
  g_changed.c_lflag &= ~lflags;
  if (single_keys) {
    g_changed.c_cc[VMIN] = 1;
    g_changed.c_cc[VTIME] = 0;
  }
  g_take_action = action;
  g_applied = 1;
  g_tty = tty;
  install_handlers();
  if (tcsetattr(tty, action, &g_changed) != 0) {
    g_tty = -1;
    g_applied = 0;
    close(tty);
    remove_handlers_when_unused();
    return false;
  }
  return true;
}

void give_terminal_back(int action) {
  const int tty = g_tty;
  if (tty < 0) return;
  put_terminal_back(action);
  g_tty = -1;
  close(tty);
  remove_handlers_when_unused();
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// A file-size limit (ulimit -f) makes the write that passes it fail with
// EFBIG, reported as a write error, instead of ending the program with a
// partly written file.
void console_init() { std::signal(SIGXFSZ, SIG_IGN); }

void wait_for_key() {
  // A run whose input or report is redirected (a script, `> file`) is not
  // watched by anyone who could press a key; it ends by itself.
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return;
  // TCSAFLUSH drops keys typed before the report appeared: only a new press
  // counts. In the background the wait is skipped: changing the terminal's
  // modes there, or reading a key, would stop the program until brought back.
  if (!take_terminal(ICANON | ECHO, true, TCSAFLUSH, true)) return;
  char key = 0;
  while (read(g_tty, &key, 1) < 0 && errno == EINTR) {
  }
  give_terminal_back(TCSAFLUSH);
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

bool stderr_in_foreground() { return in_foreground_of(STDERR_FILENO); }

namespace {

int columns_of(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

int terminal_columns() { return columns_of(STDOUT_FILENO); }

int error_terminal_columns() { return columns_of(STDERR_FILENO); }

// Ctrl-D ends the input without moving the cursor.
bool prompt_line_left_open() { return isatty(STDOUT_FILENO) == 1; }

void begin_progress_display(const char* erase) {
  g_erase = erase;
  install_handlers();
  // Typed keys stay queued for whoever reads next; they are just not shown.
  take_terminal(ECHO, false, TCSANOW, true);
}

void end_progress_display() {
  give_terminal_back(TCSANOW);
  g_erase = nullptr;
  remove_handlers_when_unused();
}

std::uint64_t time_seed() { return static_cast<std::uint64_t>(std::time(nullptr)); }

namespace {

void watch_temporary(const std::string& path) {
  if (path.size() >= sizeof g_temporary_name) return;  // too long to be created anyway
  g_temporary = nullptr;
  std::memcpy(g_temporary_name, path.c_str(), path.size() + 1);
  g_temporary = g_temporary_name;
  install_handlers();
}

void forget_temporary() {
  g_temporary = nullptr;
  remove_handlers_when_unused();
}

// The folder part of path ("." for a name alone).
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the symbolic links at the end of path to the name they lead to,
// which need not exist.
int follow_links(const std::string& path, std::string& target) {
  std::string name = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      target = name;
      return 0;
    }
    char text[PATH_MAX];
    const ssize_t length = readlink(name.c_str(), text, sizeof text);
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == sizeof text) return ENAMETOOLONG;
    const std::string to(text, static_cast<std::size_t>(length));
    if (to.front() == '/') {
      name = to;
    } else {
      const std::size_t slash = name.rfind('/');
      name = (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + to;
    }
  }
  return ELOOP;
}

// Writes all of content, counting in `written` what got through.
int write_all(int fd, const std::string& content, std::size_t& written) {
  written = 0;
  while (written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int close_checked(int fd, int error) {
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

// The names of path's extended attributes, each ending in a null byte;
// empty where the file system keeps none.
int attribute_names(const std::string& path, std::string& names) {
  for (;;) {
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    names.resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;
    const ssize_t got = listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;  // ERANGE: one was added meanwhile
  }
}

// Gives the file open as fd what describes the file like: its extended
// attributes (the access control list among them), owner and group, then
// its mode, last because a change of owner clears the set-user-ID bits.
// ENOTSUP when any of them does not take.
int take_description(int fd, const std::string& like) {
  struct stat original {};
  if (stat(like.c_str(), &original) != 0) return errno;
  if (fchown(fd, original.st_uid, original.st_gid) != 0) return ENOTSUP;
  std::string names;
  if (const int error = attribute_names(like, names); error != 0) return error;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    std::string value;
    ssize_t size = 0;
    do {
      size = getxattr(like.c_str(), name, nullptr, 0);
      if (size < 0) break;
      value.resize(static_cast<std::size_t>(size));
      size = size == 0 ? 0 : getxattr(like.c_str(), name, value.data(), value.size());
    } while (size < 0 && errno == ERANGE);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return ENOTSUP;
    }
    value.resize(static_cast<std::size_t>(size));
    if (fsetxattr(fd, name, value.data(), value.size(), 0) != 0) return ENOTSUP;
  }
  if (fchmod(fd, original.st_mode & 07777) != 0) return ENOTSUP;
  return 0;
}

}  // namespace

int standard_stream_under(const std::string& path) {
  struct stat named {};
  if (stat(path.c_str(), &named) != 0) return 0;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (fstat(fd, &stream) == 0 && stream.st_dev == named.st_dev && stream.st_ino == named.st_ino) {
      return fd;
    }
  }
  return 0;
}

int inspect_file(const std::string& path, FileFacts& facts) {
  facts = FileFacts{};
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    const int error = errno;
    if (error != ENOENT) return error;
    // Nothing there, or a link to nothing: the file it names is created.
    facts.kind = FileFacts::Kind::kMissing;
    return follow_links(path, facts.target);
  }
  facts.target = path;
  if (S_ISDIR(st.st_mode)) {
    facts.kind = FileFacts::Kind::kFolder;
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    // Written through the name given: /dev/fd/N leads to an open file that
    // only the system can follow.
    facts.kind = FileFacts::Kind::kOther;
    return 0;
  }
  facts.kind = FileFacts::Kind::kRegular;
  if (const int error = follow_links(path, facts.target); error != 0) return error;
  facts.write_error = access(facts.target.c_str(), W_OK) == 0 ? 0 : errno;
  facts.other_links = st.st_nlink > 1;
  facts.owned_by_caller = st.st_uid == geteuid();
  facts.folder_takes_new_name = access(folder_of(facts.target).c_str(), W_OK | X_OK) == 0;
  return 0;
}

int write_new_file(const std::string& path, const std::string& content, const std::string& like,
                   bool& created) {
  created = false;
  watch_temporary(path);
  // A file that takes another's place is its owner's alone until it has
  // that file's mode and access control list.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, like.empty() ? 0666 : 0600);
  if (fd < 0) {
    const int error = errno;
    forget_temporary();
    return error;
  }
  created = true;
  int error = like.empty() ? 0 : take_description(fd, like);
  std::size_t written = 0;
  if (error == 0) error = write_all(fd, content, written);
  // On disk before the rename, so that a crash cannot leave an empty file
  // under the name.
  if (error == 0 && fsync(fd) != 0) error = errno;
  return close_checked(fd, error);
}

int write_file_in_place(const std::string& path, const std::string& content,
                        bool& old_content_lost) {
  old_content_lost = false;
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::size_t written = 0;
    return close_checked(fd, write_all(fd, content, written));
  }
#ifndef __APPLE__
  // The whole new size is taken before a byte of the old is overwritten:
  // a full disk or a size limit then fails here, with the old file whole.
  if (!content.empty()) {
    const int reserved = posix_fallocate(fd, 0, static_cast<off_t>(content.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL && reserved != ENOSYS) {
      return close_checked(fd, reserved);
    }
  }
#endif
  std::size_t written = 0;
  int error = write_all(fd, content, written);
  if (error == 0 && ftruncate(fd, static_cast<off_t>(content.size())) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  error = close_checked(fd, error);
  old_content_lost = error != 0 && written > 0;
  return error;
}

int replace_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  forget_temporary();
  return 0;
}

int remove_file(const std::string& path) {
  const int error = unlink(path.c_str()) == 0 ? 0 : errno;
  forget_temporary();
  return error;
}
