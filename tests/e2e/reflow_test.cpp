// The progress line in a terminal that rewraps its text when it is resized:
// tmux, its client on a pseudo-terminal that the test resizes, with what it
// shows read back from its server.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/progress.h"
#include "process_runner.h"
#include "support/default_signals.h"
#include "text/text_format.h"

namespace {

// A batch that runs for a few seconds, so that the terminal can be resized
// while its line shows: the sanitizers' build is many times slower and
// needs fewer trials for as long a batch, yet enough for the line, which
// shows only where the estimate (of a release build's speed) passes a second.
// On a loaded machine with cores to spare the batch keeps its speed while
// tmux and the test slow down, so a case whose batch ends before its
// resizes are done is run again with kLongerBatch times the trials, up to
// kLongerBatches times.
#ifdef ENHSIM_SANITIZED
constexpr long kTrials = 600000;
constexpr int kBatchMilliseconds = 900000;
#else
constexpr long kTrials = 1500000;
constexpr int kBatchMilliseconds = 120000;
#endif
constexpr long kLongerBatch = 4;
constexpr int kLongerBatches = 3;
const std::vector<std::string> kBatch = {"--level=150", "--start=12", "--target=25", "--nojak=2.5",
                                         "--event=0",   "--seed=1",   "--threads=1"};

// How long a step may take on a loaded machine before the test gives up.
constexpr int kPatienceMilliseconds = 60000;

// What the program's shell prints before it, and after it with its status.
constexpr const char* kBefore = "before";
constexpr const char* kEnded = "[ended ";

// A row with every digit made 9: the progress line's shape, whatever its figures.
std::string shape_of(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  for (char& c : row) {
    if (c >= '0' && c <= '9') c = '9';
  }
  return row;
}

// The shapes the progress line can take at that many columns, over the
// figures a run of this test shows (times under a hundred minutes).
std::set<std::string> progress_shapes(int columns) {
  std::set<std::string> shapes;
  for (const double share : {0.0, 0.01, 0.5, 0.99}) {
    for (const double elapsed : {1.0, 59.0, 600.0, 5999.0}) {
      shapes.insert(shape_of(format_progress(share, elapsed, columns)));
    }
  }
  shapes.erase("");
  return shapes;
}

// The rows from the shell's line on, blank rows at the end dropped.
std::vector<std::string> rows_from_before(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  bool found = false;
  for (std::string row; std::getline(in, row);) {
    found = found || row == kBefore;
    if (found) rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

class ProgressLineInATerminalThatRewraps : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(ENHSIM_TMUX).empty()) {
      if (std::getenv("ENHSIM_REQUIRE_TERMINAL_TESTS") != nullptr) FAIL() << "no tmux";
      GTEST_SKIP() << "tmux is not installed";
    }
    dir_ = std::filesystem::temp_directory_path() / ("enhsim-reflow-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Runs a tmux command against this case's own server.
  ProcessResult try_tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {ENHSIM_TMUX, "-S", socket_});
    return run_process(args, "");
  }

  // The same, expected to succeed; its output.
  std::string tmux(std::vector<std::string> args) {
    const ProcessResult result = try_tmux(args);
    EXPECT_EQ(result.exit_status, 0) << args[0] << ": " << result.err;
    return result.out;
  }

  // The program in tmux, shown by a client on a pseudo-terminal 80 columns
  // wide, as a user sees it; the window follows the client's size. Its line
  // is drawn after `lines` lines and a line of the shell's own; the shell
  // outlives a Ctrl-C (its trap is not inherited) to print the program's
  // status. Every case has a server of its own: a server that is told to
  // end removes its socket when it is done, which on a loaded machine can be
  // after the next case's server has made one of the same name.
  void start(int lines, long trials) {
    socket_ = (dir_ / ("tmux-" + std::to_string(++servers_) + ".sock")).string();
    std::string script =
        "trap : INT; seq " + std::to_string(lines) + "; printf '%s\\n' " + kBefore + "; \"$0\"";
    for (const auto& a : kBatch) script += " " + a;
    script += " --trials=" + std::to_string(trials);
    script += std::string("; printf '") + kEnded + "%d]\\n' $?; sleep 600";
    std::vector<std::string> command = {ENHSIM_TMUX,   "-S",      socket_, "-f",   "/dev/null",
                                        "new-session", "/bin/sh", "-c",    script, ENHSIM_BINARY};
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    client_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(client_, 0) << "no pseudo-terminal";
    if (client_ == 0) {
      use_default_signals();
      unsetenv("TMUX");  // started from inside tmux, it would refuse to nest
      setenv("TERM", "xterm", 1);
      std::vector<char*> argv;
      for (auto& a : command) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // The client stops drawing when nobody reads what it draws.
    drain_ = std::thread([fd = master_] {
      char buffer[4096];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
    // The server answers once its client has made it.
    for (int waited = 0; server_ <= 0 && waited < kPatienceMilliseconds; waited += 50) {
      const ProcessResult pid = try_tmux({"display-message", "-p", "#{pid}"});
      if (pid.exit_status == 0) server_ = std::atoi(pid.out.c_str());
      if (server_ <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GT(server_, 0) << "the tmux server did not start";
  }

  // Resizes the client's terminal and waits for the program to draw its line
  // at the new width; false when it did not, the batch having ended first.
  bool resize(int columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) return false;
    return drawn_within(columns, kPatienceMilliseconds);
  }

  // Whether the rows below the shell's line are the progress line as the
  // program draws it for that many columns, on one row, and nothing more.
  bool drawn_within(int columns, int timeout_ms) {
    const std::set<std::string> shapes = progress_shapes(columns);
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
      std::vector<std::string> shown = rows_from_before(rows());
      if (shown.size() == 2 && shapes.count(shape_of(shown[1])) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void stop() {
    if (client_ > 0) {
      try_tmux({"kill-server"});
      kill(client_, SIGKILL);
      waitpid(client_, nullptr, 0);
      client_ = -1;
    }
    // The server is not our child; it is gone when no signal reaches it.
    for (int waited = 0; server_ > 0 && kill(server_, 0) == 0 && waited < kPatienceMilliseconds;
         waited += 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server_ = -1;
    // With the client gone, the drain's read fails and it returns.
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) {
      close(master_);
      master_ = -1;
    }
  }

  // Every row tmux holds for the program, its scrollback first.
  std::string rows() { return tmux({"capture-pane", "-p", "-S", "-200"}); }

  bool shows_within(const std::string& text, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
      if (rows().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::filesystem::path dir_;
  std::string socket_;
  int servers_ = 0;
  pid_t server_ = -1;
  pid_t client_ = -1;
  int master_ = -1;
  std::thread drain_;
};

TEST_F(ProgressLineInATerminalThatRewraps, NarrowingLeavesNoPartOfTheLineBehind) {
  // Where the rewrapped line needs more rows than the screen has above it,
  // tmux moves its first rows into the scrollback, out of any program's
  // reach: the line starts low on a full screen, or right below the top row,
  // which a rewrap into two rows makes the line's first.
  const struct {
    const char* name;
    int lines;                // printed before the shell's line: 30 fill the screen
    std::vector<int> widths;  // the window's columns, one after another, from 80
    bool interrupted;         // Ctrl-C after the last, else the run ends
  } cases[] = {
      {"narrowed to 20 columns", 30, {20}, false},
      {"narrowed to 30, then to 9 columns", 30, {30, 9}, false},
      {"narrowed to 15, then widened again", 30, {15, 80}, false},
      {"narrowed to 20 columns, then Ctrl-C", 30, {20}, true},
      {"narrowed to 20 columns, the line now at the top", 0, {20}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool resized = false;
    long trials = kTrials;
    for (int longer = 0; !resized && longer <= kLongerBatches; ++longer, trials *= kLongerBatch) {
      if (longer > 0) stop();
      start(c.lines, trials);
      resized = true;
      // First the line at the window's own 80 columns, then at each width.
      for (std::size_t k = 0; k <= c.widths.size(); ++k) {
        const int width = k == 0 ? 80 : c.widths[k - 1];
        if (k == 0 ? drawn_within(width, kPatienceMilliseconds) : resize(width)) continue;
        ASSERT_NE(rows().find("평균값"), std::string::npos)
            << "no line drawn for " << width << " columns while the batch ran\n"
            << rows();
        resized = false;
        break;
      }
    }
    ASSERT_TRUE(resized) << "every batch ended before its resizes";
    ASSERT_EQ(rows().find("평균값"), std::string::npos) << "the batch ended before the resize";

    if (c.interrupted) {
      tmux({"send-keys", "C-c"});
    } else {
      ASSERT_TRUE(shows_within("평균값", kBatchMilliseconds)) << rows();
      // The report waits for a key; one typed before the wait does not count.
      for (int waited = 0;
           waited < kPatienceMilliseconds && rows().find(kEnded) == std::string::npos;
           waited += 250) {
        tmux({"send-keys", "x"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    }
    ASSERT_TRUE(shows_within(kEnded, kPatienceMilliseconds)) << rows();

    // Below the shell's line, where the progress line was, the report
    // starts (after its blank line) or the shell goes on: no row keeps a
    // part of the line, and the shell's line is still there.
    const std::vector<std::string> shown = rows_from_before(rows());
    ASSERT_GE(shown.size(), c.interrupted ? 2u : 3u) << rows();
    if (c.interrupted) {
      EXPECT_EQ(shown[1], "[ended 130]") << rows();
    } else {
      EXPECT_EQ(shown[1], "") << rows();
      EXPECT_EQ(shown[2].rfind("평균값: ", 0), 0u) << rows();
    }
    for (const std::string& row : shown) {
      EXPECT_EQ(row.find("진행"), std::string::npos) << rows();
      EXPECT_EQ(row.find("남은"), std::string::npos) << rows();
    }
    stop();
  }
}

}  // namespace
