// The chart file against what users keep under a name: the native program
// run in a scratch folder, with every kind of file the name may stand for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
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

// What describes a file besides its bytes, as a replacement must keep it.
struct Description {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::map<std::string, std::string> attributes;  // the access control list among them
  bool operator==(const Description&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Description& d) {
  out << std::oct << d.mode << std::dec << " " << d.owner << ":" << d.group;
  for (const auto& [name, value] : d.attributes) out << " " << name << "(" << value.size() << ")";
  return out;
}

Description description_of(const fs::path& path) {
  const struct stat st = lstat_of(path);
  Description d{st.st_mode & 07777, st.st_uid, st.st_gid, {}};
  std::string names(4096, '\0');
  const ssize_t size = llistxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names.c_str() + at)) + 1) {
    const char* name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t n = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n >= 0) d.attributes[name] = value.substr(0, static_cast<std::size_t>(n));
  }
  return d;
}

// An access control list as the system keeps it in system.posix_acl_access:
// the file's own entries for the mode 0660 and a named user who may read and
// write.
std::string acl_with_user(uid_t user) {
  std::string acl;
  auto put = [&acl](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) acl.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  put(2, 4);  // the format's version
  const std::uint32_t kAnyone = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {{0x01, 6, kAnyone},
                                      {0x02, 6, user},
                                      {0x04, 6, kAnyone},
                                      {0x10, 6, kAnyone},
                                      {0x20, 0, kAnyone}};
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return acl;
}

// A file described as carefully as users do: a group of its own, mode 0660
// with an access control list and an attribute of the user's.
void describe(const fs::path& path) {
  EXPECT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), 4343), 0);
  const std::string acl = acl_with_user(4242);
  EXPECT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
      << std::strerror(errno);
  EXPECT_EQ(setxattr(path.c_str(), "user.origin", "kept", 4, 0), 0) << std::strerror(errno);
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
      {"a file of another owner is written in place, described as before",
       [](const fs::path& d) {
         write_file(d / "theirs.svg", "old");
         EXPECT_EQ(chown((d / "theirs.svg").c_str(), 4242, 4343), 0);
         describe(d / "theirs.svg");
         write_file(d / "before", std::to_string(lstat_of(d / "theirs.svg").st_ino));
         return (d / "theirs.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         const Description after = description_of(d / "theirs.svg");
         EXPECT_EQ(after.owner, 4242u);
         EXPECT_EQ(after.group, 4343u);
         EXPECT_EQ(after.attributes.size(), 2u) << after;
         EXPECT_EQ(std::to_string(lstat_of(d / "theirs.svg").st_ino), read_file(d / "before"));
         EXPECT_EQ(read_file(d / "theirs.svg").rfind(kXml, 0), 0u);
       },
       {"before", "theirs.svg"},
       true},
      {"a file of the user's own is replaced, with its group, mode, list and attributes",
       [](const fs::path& d) {
         write_file(d / "described.svg", "old");
         describe(d / "described.svg");
         write_file(d / "before", std::to_string(lstat_of(d / "described.svg").st_ino));
         return (d / "described.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         const Description after = description_of(d / "described.svg");
         EXPECT_EQ(after.mode, 0660u) << after;
         EXPECT_EQ(after.group, 4343u) << after;
         EXPECT_EQ(after.attributes.at("system.posix_acl_access"), acl_with_user(4242));
         EXPECT_EQ(after.attributes.at("user.origin"), "kept");
         EXPECT_NE(std::to_string(lstat_of(d / "described.svg").st_ino), read_file(d / "before"))
             << "written in place, not replaced";
         EXPECT_EQ(read_file(d / "described.svg").rfind(kXml, 0), 0u);
       },
       {"before", "described.svg"},
       true},
      {"a bind-mounted file is written in place",
       [](const fs::path& d) {
         write_file(d / "source.svg", "old");
         write_file(d / "bound.svg", "");
         EXPECT_EQ(mount((d / "source.svg").c_str(), (d / "bound.svg").c_str(), nullptr, MS_BIND,
                         nullptr),
                   0)
             << std::strerror(errno);
         return (d / "bound.svg").string();
       },
       [](const fs::path& d, const ProcessResult&) {
         EXPECT_EQ(read_file(d / "source.svg").rfind(kXml, 0), 0u);
         umount((d / "bound.svg").c_str());
       },
       {"bound.svg", "source.svg"},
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

// The program's own standard output or error, however named, would lose the
// report (a file that output is appended to would be replaced by the chart)
// or mix it with the chart: refused before the run, nothing written.
TEST_F(ChartFile, TheProgramsOwnOutputIsRefusedBeforeTheRun) {
  fs::create_symlink("/proc/self/fd/1", dir_ / "stdout");
  write_file(dir_ / "log.txt", "KEEP\n");
  const std::string log = (dir_ / "log.txt").string();
  const std::vector<std::string> appending = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >> " + log};
  const struct {
    std::string plot;
    std::vector<std::string> prefix;
    const char* stream;
  } cases[] = {
      {"/dev/stdout", {}, "표준 출력"},        {"/dev/fd/1", {}, "표준 출력"},
      {"/proc/self/fd/1", {}, "표준 출력"},    {(dir_ / "stdout").string(), {}, "표준 출력"},
      {"/dev/stderr", {}, "표준 오류"},        {"/dev/fd/2", {}, "표준 오류"},
      {"/dev/stdout", appending, "표준 출력"}, {log, appending, "표준 출력"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plot + (c.prefix.empty() ? "" : ", appended to a file"));
    const ProcessResult r = run_plot(c.plot, c.prefix);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "") << "no run";
    EXPECT_EQ(r.err, "enhsim: --plot 값이 올바르지 않습니다: '" + c.plot +
                         "'은(는) 이 프로그램의 " + c.stream + "입니다. 그림은 " +
                         (std::string(c.stream) == "표준 출력" ? "결과" : "메시지") +
                         "와 다른 파일에 써야 합니다\n");
    EXPECT_EQ(read_file(dir_ / "log.txt"), "KEEP\n");
  }
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"log.txt", "stdout"}));
}

// A file system that is full or read-only, made small in memory for the
// test: what stood under the name stands as it was, no temporary is left,
// and the message gives the true reason.
TEST_F(ChartFile, AFullOrReadOnlyFileSystemLeavesWhatStood) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
  }
  write_file(small / "mine.svg", "old");
  write_file(small / "theirs.svg", "old");
  ASSERT_EQ(chown((small / "theirs.svg").c_str(), 4242, 4242), 0);
  // Room for a few bytes more, not for a chart.
  {
    std::ofstream filler(small / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  const std::vector<std::string> everything = {"filler", "mine.svg", "theirs.svg"};
  const struct {
    const char* name;
    const char* reason;
    bool read_only;
  } cases[] = {
      {"new.svg", "디스크 공간이 부족합니다", false},
      {"mine.svg", "디스크 공간이 부족합니다", false},
      {"theirs.svg", "디스크 공간이 부족합니다", false},  // in place: the space is reserved first
      {"new.svg", "읽기 전용 파일 시스템입니다", true},
      {"mine.svg", "읽기 전용 파일 시스템입니다", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.read_only ? ", read-only" : ", full"));
    if (c.read_only) {
      ASSERT_EQ(mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
          << std::strerror(errno);
    }
    const std::string plot = (small / c.name).string();
    const ProcessResult r = run_plot(plot);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(r.err, "enhsim: 파일 '" + plot + "'을(를) 쓸 수 없습니다: " + c.reason + "\n");
    EXPECT_EQ(names_in(small), everything);
    EXPECT_EQ(read_file(small / "mine.svg"), "old");
    EXPECT_EQ(read_file(small / "theirs.svg"), "old");
  }
  umount(small.c_str());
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

  // Another user's file that anyone may write, in a folder that anyone may
  // add to but where only owners may rename (/tmp): written in place.
  const fs::path sticky = dir_ / "sticky";
  fs::create_directory(sticky);
  chmod(sticky.c_str(), 01777);
  write_file(sticky / "shared.svg", "old");
  chmod((sticky / "shared.svg").c_str(), 0666);
  r = run_plot((sticky / "shared.svg").string(), as_nobody);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(read_file(sticky / "shared.svg").rfind(kXml, 0), 0u);
  EXPECT_EQ(lstat_of(sticky / "shared.svg").st_uid, 0u) << "still root's file";
  EXPECT_EQ(names_in(sticky), std::vector<std::string>{"shared.svg"});

  // A new file there cannot be made.
  r = run_plot((locked / "new.svg").string(), as_nobody);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.err, "enhsim: 파일 '" + (locked / "new.svg").string() +
                       "'을(를) 쓸 수 없습니다: 쓸 권한이 없습니다\n");
  EXPECT_EQ(names_in(locked), std::vector<std::string>{"shared.svg"});
}

}  // namespace
