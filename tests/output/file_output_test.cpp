/*
 * Runs write_file_replacing and write_new_file on a real disk, each test in its own folder that
 * SetUp makes and TearDown removes. The tests read files back and count the folder's entries to
 * show that no temporary stays behind. The signal test forks a child that leaves a half-written
 * temporary and then raises a signal, and the parent inspects the folder after the child has
 * ended.
 */
#include "output/file_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/default_signals.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FileOutput : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = new_temp_folder("file-output-" + std::string(testing::UnitTest::GetInstance()
                                                            ->current_test_info()
                                                            ->name()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode, so the bytes compare exactly with what was written.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Counts every entry, so a stray temporary raises it.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(FileOutput, WritesAndReplacesWholeFiles) {
  const fs::path path = dir_ / "chart.svg";
  EXPECT_EQ(write_file_replacing(path.string(), "first"), "");
  EXPECT_EQ(read(path), "first");
  // The second content is longer, so a file replaced only in part would show.
  EXPECT_EQ(write_file_replacing(path.string(), "second, longer"), "");
  EXPECT_EQ(read(path), "second, longer");
  EXPECT_EQ(entries(), 1u) << "no temporary file is left beside it";
}

TEST_F(FileOutput, FailuresNameTheFileAndLeaveNothing) {
  std::ofstream(dir_ / "plain") << "a file, not a folder";
  struct Case {
    const char* name;
    fs::path path;
    const char* reason;
  };
  const Case cases[] = {
      {"no such folder", dir_ / "missing" / "chart.svg", "그런 폴더가 없습니다"},
      {"a file where a folder should be", dir_ / "plain" / "chart.svg", "그런 폴더가 없습니다"},
      {"a folder of the same name", dir_, ""},
  };
  for (const auto& c : cases) {
    const std::string message = write_file_replacing(c.path.string(), "content");
    EXPECT_EQ(message.rfind("파일 '" + c.path.string() + "'을(를) 쓸 수 없습니다: ", 0), 0u)
        << c.name << ": " << message;
    // The third case's reason is empty and matches at position 0 of any message, so that case
    // checks only the prefix naming the folder.
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
  }
  EXPECT_EQ(read(dir_ / "plain"), "a file, not a folder");
  // Only the file "plain" remains.
  EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
}

// A signal that ends the program while the temporary is written removes it;
// the name it was to replace stays as it was.
TEST_F(FileOutput, AnEndingSignalRemovesTheTemporary) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                        SIGPROF, SIGPIPE, SIGXCPU, SIGSYS, SIGRTMIN, SIGRTMAX}) {
    // Named in the parent before the fork, so the parent can name it in a failure.
    const fs::path temporary = temporary_name_for((dir_ / "chart.svg").string());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      use_default_signals();
      const rlimit no_core{0, 0};  // SIGQUIT and the like would dump one
      setrlimit(RLIMIT_CORE, &no_core);
      bool created = false;
      // Exit codes 1 to 3 tell which step failed in the child; reaching 3 means the signal did not
      // end it.
      if (write_new_file(temporary.string(), "part of a chart", "", created) != 0) _exit(1);
      if (!fs::exists(temporary)) _exit(2);
      std::raise(sig);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die by the same signal, so the cleanup must not swallow it; entries at zero
    // means the temporary was removed on the way out.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": " << status;
    EXPECT_EQ(entries(), 0u) << "signal " << sig << " left " << temporary;
  }
}

}  // namespace
