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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"

namespace {

// A batch that runs for a few seconds, so that the terminal can be resized
// while its line shows: the sanitizers' build is many times slower and
// needs fewer trials for as long a batch, yet enough for the line, which
// shows only where the estimate (of a release build's speed) passes a second.
#ifdef ENHSIM_SANITIZED
constexpr const char* kTrials = "--trials=600000";
constexpr int kBatchMilliseconds = 900000;
#else
constexpr const char* kTrials = "--trials=1500000";
constexpr int kBatchMilliseconds = 120000;
#endif
const std::vector<std::string> kBatch = {"--level=150", "--start=12", "--target=25", "--nojak=2.5",
                                         "--event=0",   "--seed=1",   "--threads=1", kTrials};

// What the program's shell prints before it, and after it with its status.
constexpr const char* kBefore = "before";
constexpr const char* kEnded = "[ended ";

class ProgressLineInATerminalThatRewraps : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(ENHSIM_TMUX).empty()) {
      if (std::getenv("ENHSIM_REQUIRE_TERMINAL_TESTS") != nullptr) FAIL() << "no tmux";
      GTEST_SKIP() << "tmux is not installed";
    }
    dir_ = std::filesystem::temp_directory_path() / ("enhsim-reflow-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    socket_ = (dir_ / "tmux.sock").string();
  }

  void TearDown() override {
    stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Runs a tmux command against this test's own server; its output.
  std::string tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {ENHSIM_TMUX, "-S", socket_});
    const ProcessResult result = run_process(args, "");
    EXPECT_EQ(result.exit_status, 0) << args[3] << ": " << result.err;
    return result.out;
  }

  // The program in tmux, shown by a client on a pseudo-terminal 80 columns
  // wide, as a user sees it; the window follows the client's size. Its line
  // is drawn after `lines` lines and a line of the shell's own; the shell
  // outlives a Ctrl-C (its trap is not inherited) to print the program's
  // status.
  void start(int lines) {
    std::string script =
        "trap : INT; seq " + std::to_string(lines) + "; printf '%s\\n' " + kBefore + "; \"$0\"";
    for (const auto& a : kBatch) script += " " + a;
    script += std::string("; printf '") + kEnded + "%d]\\n' $?; sleep 600";
    std::vector<std::string> command = {ENHSIM_TMUX,   "-S",      socket_, "-f",   "/dev/null",
                                        "new-session", "/bin/sh", "-c",    script, ENHSIM_BINARY};
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    client_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(client_, 0) << "no pseudo-terminal";
    if (client_ == 0) {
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
  }

  void resize(int columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  void stop() {
    if (client_ > 0) {
      run_process({ENHSIM_TMUX, "-S", socket_, "kill-server"}, "");
      kill(client_, SIGKILL);
      waitpid(client_, nullptr, 0);
      client_ = -1;
    }
    // With the client gone, the drain's read fails and it returns.
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) {
      close(master_);
      master_ = -1;
    }
  }

  // Every row tmux holds for the program, its scrollback first.
  std::string rows() { return tmux({"capture-pane", "-p", "-S", "-200"}); }

  // Polls the rows, also while the server is still starting.
  bool shows_within(const std::string& text, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
      const ProcessResult shown =
          run_process({ENHSIM_TMUX, "-S", socket_, "capture-pane", "-p", "-S", "-200"}, "");
      if (shown.out.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::filesystem::path dir_;
  std::string socket_;
  pid_t client_ = -1;
  int master_ = -1;
  std::thread drain_;
};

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
    start(c.lines);
    ASSERT_TRUE(shows_within("진행:", 30000)) << rows();
    for (const int width : c.widths) {
      resize(width);
      // Time for a redraw or two at that width.
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    ASSERT_EQ(rows().find("평균값"), std::string::npos) << "the batch ended before the resize";

    if (c.interrupted) {
      tmux({"send-keys", "C-c"});
    } else {
      ASSERT_TRUE(shows_within("평균값", kBatchMilliseconds)) << rows();
      // The report waits for a key; one typed before the wait does not count.
      for (int tries = 0; tries < 20 && rows().find(kEnded) == std::string::npos; ++tries) {
        tmux({"send-keys", "x"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    }
    ASSERT_TRUE(shows_within(kEnded, 10000)) << rows();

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
