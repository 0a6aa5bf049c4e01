// The chart file against what users keep under a name: the native program
// run in a scratch folder, with every kind of file the name may stand for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

const char* const kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr uid_t kNobody = 65534;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct stat lstat_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The run every case makes, with the chart written to `plot`; `prefix`
// starts the program (as another user, under a limit).
ProcessResult run_plot(const std::string& plot, std::vector<std::string> prefix = {}) {
  std::vector<std::string> command = std::move(prefix);
  for (const char* a : {ENHSIM_BINARY, "--level=150", "--start=12", "--target=17", "--nojak=2.5",
                        "--event=0", "--seed=2", "--trials=2000", "--plot"}) {
    command.push_back(a);
  }
  command.push_back(plot);
  return run_process(command, "");
}

class ChartFile : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("enhsim-chart-file-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Another user must reach the folder's files in the cases run as one.
    fs::permissions(dir_, fs::perms::all);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::all, ignored);
    }
    fs::remove_all(dir_, ignored);
  }

  // The names in a folder, to see that no temporary file is left.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Each case sets up what stands under the name, runs the program and checks
// what stands there afterwards; `leaves` is every name in the folder then.
TEST_F(ChartFile, WhatStandsUnderTheNameIsWrittenAsItShouldBe) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> set_up;  // gives the name to write
    std::function<void(const fs::path&, const ProcessResult&)> check;
    std::vector<std::string> leaves;
    bool needs_root = false;
  };
  const Case cases[] = {
      {"a new file",
       [](const fs::path& d) { return (d / "new.svg").string(); },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_EQ(read_file(d / "new.svg").rfind(kXml, 0), 0u);
       },
       {"new.svg"}},
      {"a plain file keeps its mode",
       [](const fs::path& d) {
         write_file(d / "private.svg", "old");
         chmod((d / "private.svg").c_str(), 0600);
         return (d / "private.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_EQ(lstat_of(d / "private.svg").st_mode & 07777, 0600u);
         EXPECT_EQ(read_file(d / "private.svg").rfind(kXml, 0), 0u);
       },
       {"private.svg"}},
      {"a file of another owner keeps its owner and group",
       [](const fs::path& d) {
         write_file(d / "theirs.svg", "old");
         EXPECT_EQ(chown((d / "theirs.svg").c_str(), 4242, 4343), 0);
         return (d / "theirs.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         const struct stat st = lstat_of(d / "theirs.svg");
         EXPECT_EQ(st.st_uid, 4242u);
         EXPECT_EQ(st.st_gid, 4343u);
         EXPECT_EQ(read_file(d / "theirs.svg").rfind(kXml, 0), 0u);
       },
       {"theirs.svg"},
       true},
      {"a read-only file, as root, is written as cp would",
       [](const fs::path& d) {
         write_file(d / "readonly.svg", "old");
         chmod((d / "readonly.svg").c_str(), 0444);
         return (d / "readonly.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_EQ(lstat_of(d / "readonly.svg").st_mode & 07777, 0444u);
         EXPECT_EQ(read_file(d / "readonly.svg").rfind(kXml, 0), 0u);
       },
       {"readonly.svg"},
       true},
      {"a symbolic link: its target is replaced, the link stays",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         write_file(d / "real" / "chart.svg", "old");
         fs::create_symlink("real/chart.svg", d / "link.svg");
         return (d / "link.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_TRUE(fs::is_symlink(d / "link.svg"));
         EXPECT_EQ(read_file(d / "real" / "chart.svg").rfind(kXml, 0), 0u);
         EXPECT_EQ(names_in(d / "real"), std::vector<std::string>{"chart.svg"})
             << "the temporary stands in the target's folder and goes";
       },
       {"link.svg", "real"}},
      {"a dangling symbolic link creates its target",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         fs::create_symlink("real/absent.svg", d / "dangling.svg");
         return (d / "dangling.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_TRUE(fs::is_symlink(d / "dangling.svg"));
         EXPECT_EQ(read_file(d / "real" / "absent.svg").rfind(kXml, 0), 0u);
       },
       {"dangling.svg", "real"}},
      {"a second hard link sees the new chart",
       [](const fs::path& d) {
         write_file(d / "one.svg", "old");
         fs::create_hard_link(d / "one.svg", d / "two.svg");
         return (d / "one.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_EQ(lstat_of(d / "one.svg").st_ino, lstat_of(d / "two.svg").st_ino);
         EXPECT_EQ(read_file(d / "two.svg").rfind(kXml, 0), 0u);
       },
       {"one.svg", "two.svg"}},
      {"a device node stays a device",
       [](const fs::path& d) {
         EXPECT_EQ(mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         return (d / "null").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_TRUE(S_ISCHR(lstat_of(d / "null").st_mode));
       },
       {"null"},
       true},
      {"a link to standard output writes there, the link stays",
       [](const fs::path& d) {
         fs::create_symlink("/proc/self/fd/1", d / "stdout");
         return (d / "stdout").string();
       },
       [](const fs::path& d, const ProcessResult& r) {
         EXPECT_TRUE(fs::is_symlink(d / "stdout"));
         EXPECT_NE(r.out.find(kXml), std::string::npos) << "after the report";
       },
       {"stdout"}},
      {"a name of 250 bytes",
       [](const fs::path& d) { return (d / std::string(250, 'n')).string(); },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_EQ(read_file(d / std::string(250, 'n')).rfind(kXml, 0), 0u);
       },
       {std::string(250, 'n')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !root) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root\n";
      continue;
    }
    const fs::path d = dir_ / "case";
    fs::remove_all(d);
    fs::create_directory(d);
    const std::string plot = c.set_up(d);
    const ProcessResult r = run_plot(plot);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("\n평균값: ", 0), 0u) << r.out;
    c.check(d, r);
    EXPECT_EQ(names_in(d), c.leaves);
  }
}

TEST_F(ChartFile, AFifoIsWrittenToItsReader) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    close(fd);
  });
  const ProcessResult r = run_plot(fifo.string());
  reader.join();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(received.rfind(kXml, 0), 0u) << received.substr(0, 80);
  EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"fifo"});
}

TEST_F(ChartFile, NamesThatCannotBeWrittenSayWhy) {
  fs::create_directory(dir_ / "adir");
  write_file(dir_ / "old.svg", "old");
  const struct {
    std::string plot;
    std::vector<std::string> prefix;
    const char* reason;
  } cases[] = {
      {(dir_ / "adir").string() + "/", {}, "같은 이름의 폴더가 있습니다"},
      {(dir_ / "adir").string(), {}, "같은 이름의 폴더가 있습니다"},
      {".", {}, "같은 이름의 폴더가 있습니다"},
      {"..", {}, "같은 이름의 폴더가 있습니다"},
      {"/", {}, "같은 이름의 폴더가 있습니다"},
      {(dir_ / "absent").string() + "/", {}, "이름이 폴더를 뜻하는 '/'로 끝납니다"},
      {(dir_ / "absent" / "x.svg").string(), {}, "그런 폴더가 없습니다"},
      {(dir_ / std::string(256, 'n')).string(), {}, "이름이 너무 깁니다"},
      // A chart larger than the limit of 2 KB: the write fails, nothing is
      // left, and the old file stands.
      {(dir_ / "big.svg").string(),
       {"/bin/sh", "-c", "ulimit -f 4 && exec \"$0\" \"$@\""},
       "파일 크기 제한을 넘습니다"},
      {(dir_ / "old.svg").string(),
       {"/bin/sh", "-c", "ulimit -f 4 && exec \"$0\" \"$@\""},
       "파일 크기 제한을 넘습니다"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plot.substr(0, 100));
    const ProcessResult r = run_plot(c.plot, c.prefix);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(r.err, "enhsim: 파일 '" + c.plot + "'을(를) 쓸 수 없습니다: " + c.reason + "\n");
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"adir", "old.svg"}));
    EXPECT_EQ(read_file(dir_ / "old.svg"), "old");
  }
  // Control characters in the name are shown escaped.
  const ProcessResult r = run_plot((dir_ / "a\x1b[31m" / "x.svg").string());
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("a\\x1B[31m/x.svg"), std::string::npos) << r.err;
}

// Permission cases need a user the system checks: run as nobody where the
// test runs as root.
TEST_F(ChartFile, AsAnotherUserOnlyWhatTheyMayWriteIsWritten) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  }
  const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                              "--clear-groups"};
  const fs::path mine = dir_ / "mine";      // nobody's own folder
  const fs::path locked = dir_ / "locked";  // root's, which nobody cannot add to
  fs::create_directory(mine);
  fs::create_directory(locked);
  ASSERT_EQ(chown(mine.c_str(), kNobody, kNobody), 0);
  chmod(locked.c_str(), 0755);
  write_file(mine / "readonly.svg", "old");
  ASSERT_EQ(chown((mine / "readonly.svg").c_str(), kNobody, kNobody), 0);
  chmod((mine / "readonly.svg").c_str(), 0444);
  write_file(locked / "shared.svg", "old");
  chmod((locked / "shared.svg").c_str(), 0666);

  // Refused before anything is written: the file and the folder as they were.
  ProcessResult r = run_plot((mine / "readonly.svg").string(), as_nobody);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.err, "enhsim: 파일 '" + (mine / "readonly.svg").string() +
                       "'을(를) 쓸 수 없습니다: 쓸 권한이 없습니다\n");
  EXPECT_EQ(read_file(mine / "readonly.svg"), "old");
  EXPECT_EQ(names_in(mine), std::vector<std::string>{"readonly.svg"});

  // A file they may write in a folder they may not add to: written in place.
  r = run_plot((locked / "shared.svg").string(), as_nobody);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(read_file(locked / "shared.svg").rfind(kXml, 0), 0u);
  EXPECT_EQ(lstat_of(locked / "shared.svg").st_uid, 0u) << "still root's file";
  EXPECT_EQ(names_in(locked), std::vector<std::string>{"shared.svg"});

  // A new file there cannot be made.
  r = run_plot((locked / "new.svg").string(), as_nobody);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.err, "enhsim: 파일 '" + (locked / "new.svg").string() +
                       "'을(를) 쓸 수 없습니다: 쓸 권한이 없습니다\n");
  EXPECT_EQ(names_in(locked), std::vector<std::string>{"shared.svg"});
}

}  // namespace
