/*
 * Checks write_file_replacing against FakeFiles, an in-memory FileSystem in which one chosen
 * failure, preset facts and preset error codes reach each branch without a disk. Each test builds
 * a fresh FakeFiles, calls write_file_replacing, then compares the returned message, the files
 * left in the map, the count of removals or the operation log. The log shows the order of calls:
 * whether the name went through a new temporary and a rename, or was written in place.
 * temporary_name_for and is_reserved_device_name are checked directly, with no fake.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "output/file_output.h"

namespace {

// Files in memory, with a step that fails on demand and facts about the
// name as a test sets them. A failed write leaves the part it wrote, as a
// full disk does. Every operation is logged as "op name".
class FakeFiles : public FileSystem {
 public:
  // kNothing leaves the outcome to the preset error fields. kFirstNamesTaken makes only the first
  // three creations answer EEXIST, so the caller must try fresh names. kWriteAndRemove joins a
  // short write with a refused removal.
  enum class Fail { kNothing, kWrite, kReplace, kRemove, kWriteAndRemove, kFirstNamesTaken };
  explicit FakeFiles(Fail fail) : fail_(fail) {}

  // Copies the preset facts, using the path itself as target when none is set. Unless a test set
  // facts_set, the kind comes from whether the map holds the path, so a plain test only has to
  // fill files.
  int inspect(const std::string& path, FileFacts& result) override {
    log.push_back("inspect " + path);
    result = facts;
    if (result.target.empty()) result.target = path;
    if (!facts_set) {
      result.kind = files.count(path) ? FileFacts::Kind::kRegular : FileFacts::Kind::kMissing;
    }
    return inspect_error;
  }
  // Refusals come in a fixed order: a taken name, then create_error, both with created left false,
  // so the caller has nothing to remove. After that created is true, and a nonempty like together
  // with description_error leaves an empty file under the name and returns that error.
  int write_new(const std::string& path, const std::string& content, const std::string& like,
                bool& created) override {
    log.push_back("new " + path + (like.empty() ? "" : " like " + like));
    created = false;
    if (fail_ == Fail::kFirstNamesTaken && taken_ < 3) {
      ++taken_;
      return EEXIST;
    }
    if (files.count(path)) return EEXIST;
    if (create_error != 0) return create_error;  // refused before a file was made
    created = true;
    if (!like.empty() && description_error != 0) {
      files[path] = "";
      return description_error;
    }
    return store(path, content);
  }
  // old_content_lost follows the store result, because a failed store has already replaced the
  // file with half the content.
  int write_in_place(const std::string& path, const std::string& content,
                     bool& old_content_lost) override {
    log.push_back("in-place " + path);
    const int error = store(path, content);
    old_content_lost = error != 0;
    return error;
  }
  // Moves the content to the new name and drops the old entry; either failure leaves both names as
  // they were.
  int replace(const std::string& from, const std::string& to) override {
    log.push_back("replace " + to);
    if (fail_ == Fail::kReplace) return EACCES;
    if (replace_error != 0) return replace_error;
    files[to] = files.at(from);
    files.erase(from);
    return 0;
  }
  // Counts every attempt, even a refused one. With vanish_before_removal the first erase empties
  // the entry, so the second finds nothing and ENOENT is returned, as for a file taken away before
  // removal.
  int remove(const std::string& path) override {
    log.push_back("remove");
    ++removals;
    if (fail_ == Fail::kRemove || fail_ == Fail::kWriteAndRemove) return EACCES;
    if (vanish_before_removal) files.erase(path);
    return files.erase(path) == 1 ? 0 : ENOENT;
  }

  // File name to content; tests compare the whole map to prove no temporary stays behind.
  std::map<std::string, std::string> files;
  FileFacts facts;
  // Off by default, so inspect derives the kind from files; the table test turns it on to force a
  // kind.
  bool facts_set = false;
  int inspect_error = 0;
  int create_error = 0;                // from creating the temporary
  int description_error = 0;           // from giving it the old file's description
  int replace_error = 0;               // from renaming it over the name
  bool vanish_before_removal = false;  // another program has taken the temporary away
  // One entry per call, in call order, as "op name"; remove logs no name.
  std::vector<std::string> log;
  int removals = 0;

 private:
  // On kWrite or kWriteAndRemove it keeps the first half of the content and reports ENOSPC: for
  // "new chart", nine bytes, it keeps "new ", four bytes.
  int store(const std::string& path, const std::string& content) {
    if (fail_ == Fail::kWrite || fail_ == Fail::kWriteAndRemove) {
      files[path] = content.substr(0, content.size() / 2);
      return ENOSPC;
    }
    files[path] = content;
    return 0;
  }

  Fail fail_;
  // Counts the EEXIST answers given under kFirstNamesTaken, up to three.
  int taken_ = 0;
};

// For each failing step the message joins the file name to the reason for that error code, and the
// map holds only the old entry again, so the partly written or unrenamed temporary must have been
// removed.
TEST(FileOutputSeam, EveryFailureLeavesOnlyWhatStoodBefore) {
  struct Case {
    const char* name;
    FakeFiles::Fail fail;
    const char* reason;
  };
  const Case cases[] = {
      {"a write that fails part way", FakeFiles::Fail::kWrite, "디스크 공간이 부족합니다"},
      {"a rename that fails", FakeFiles::Fail::kReplace, "쓸 권한이 없습니다"},
  };
  for (const auto& c : cases) {
    FakeFiles files(c.fail);
    files.files["chart.svg"] = "old";
    const std::string message = write_file_replacing(files, "chart.svg", "new chart");
    EXPECT_EQ(message, std::string("파일 'chart.svg'을(를) 쓸 수 없습니다: ") + c.reason) << c.name;
    EXPECT_EQ(files.files, (std::map<std::string, std::string>{{"chart.svg", "old"}}))
        << c.name << ": the temporary file is gone and the old file untouched";
  }
}

TEST(FileOutputSeam, ASuccessLeavesTheWholeFileAndNoTemporary) {
  // Removal is set to fail, so removals at zero shows that a successful rename tries no removal.
  FakeFiles files(FakeFiles::Fail::kRemove);
  files.files["chart.svg"] = "old";
  EXPECT_EQ(write_file_replacing(files, "chart.svg", "new chart"), "");
  EXPECT_EQ(files.files, (std::map<std::string, std::string>{{"chart.svg", "new chart"}}));
  EXPECT_EQ(files.removals, 0) << "nothing to clean up after a rename";
}

TEST(FileOutputSeam, TheTemporaryStandsBesideTheFileWithAShortName) {
  // The temporary shares the file's folder, so the rename stays inside one folder.
  const std::string temporary = temporary_name_for("some/folder/chart.svg");
  EXPECT_EQ(temporary.rfind("some/folder/", 0), 0u) << temporary;
  EXPECT_NE(temporary, "some/folder/chart.svg");
  // A name near the system's limit of 255 bytes leaves no room to grow.
  const std::string long_name(250, 'x');
  // The temporary's own name has a fixed length, whatever the file's name: a 250-byte name and
  // "chart.svg" give temporaries of one size. Leaving out the 12 bytes of "some/folder/" shortens
  // it by exactly 12.
  EXPECT_EQ(temporary_name_for("some/folder/" + long_name).size(), temporary.size());
  EXPECT_EQ(temporary_name_for(long_name).size(), temporary.size() - 12);
  // Two calls for one name differ, so the name carries a random part.
  EXPECT_NE(temporary_name_for("chart.svg"), temporary_name_for("chart.svg"));
}

// What stands under the name decides how it is written; the log shows the
// operations after the inspection, with "T" for the temporary's name.
TEST(FileOutputSeam, WhatStandsUnderTheNameDecidesHowItIsWritten) {
  using Kind = FileFacts::Kind;
  struct Case {
    const char* name;
    Kind kind;
    const char* target;  // empty: the name given
    int write_error;
    bool other_links;
    bool folder_takes_new_name;
    int inspect_error;
    std::vector<std::string> operations;
    const char* message;  // empty: success
  };
  // In these cases a missing or regular target, with no other links and a folder that takes a new
  // name, goes through a temporary and a rename in the target's folder, made "like" the old file
  // when one exists. Other links, a kind that is neither regular nor missing, or a folder that
  // takes no new name are written in place. A write error, a folder or an inspection error stops
  // the call before any operation.
  const Case cases[] = {
      {"a new file", Kind::kMissing, "", 0, false, true, 0, {"new dir/T", "replace dir/c.svg"}, ""},
      {"a plain file keeps its mode and owner",
       Kind::kRegular,
       "",
       0,
       false,
       true,
       0,
       {"new dir/T like dir/c.svg", "replace dir/c.svg"},
       ""},
      {"a link's target is replaced, in its folder",
       Kind::kRegular,
       "other/real.svg",
       0,
       false,
       true,
       0,
       {"new other/T like other/real.svg", "replace other/real.svg"},
       ""},
      {"a dangling link creates its target",
       Kind::kMissing,
       "other/real.svg",
       0,
       false,
       true,
       0,
       {"new other/T", "replace other/real.svg"},
       ""},
      {"a device or FIFO is written in place, through the name given",
       Kind::kOther,
       "",
       0,
       false,
       true,
       0,
       {"in-place dir/c.svg"},
       ""},
      {"a file with other hard links is written in place",
       Kind::kRegular,
       "",
       0,
       true,
       true,
       0,
       {"in-place dir/c.svg"},
       ""},
      {"a folder that takes no new name: in place",
       Kind::kRegular,
       "",
       0,
       false,
       false,
       0,
       {"in-place dir/c.svg"},
       ""},
      {"a file the user may not write is refused before anything is written",
       Kind::kRegular,
       "",
       EACCES,
       false,
       true,
       0,
       {},
       "파일 'dir/c.svg'을(를) 쓸 수 없습니다: 쓸 권한이 없습니다"},
      {"a folder of that name",
       Kind::kFolder,
       "",
       0,
       false,
       true,
       0,
       {},
       "파일 'dir/c.svg'을(를) 쓸 수 없습니다: 같은 이름의 폴더가 있습니다"},
      {"a name the system cannot look up",
       Kind::kMissing,
       "",
       0,
       false,
       true,
       ENAMETOOLONG,
       {},
       "파일 'dir/c.svg'을(를) 쓸 수 없습니다: 이름이 너무 깁니다"},
  };
  for (const auto& c : cases) {
    FakeFiles files(FakeFiles::Fail::kNothing);
    files.facts.kind = c.kind;
    files.facts.target = c.target;
    files.facts.write_error = c.write_error;
    files.facts.other_links = c.other_links;
    files.facts.folder_takes_new_name = c.folder_takes_new_name;
    // inspect then returns the kind as given instead of looking in files, which stay empty here.
    files.facts_set = true;
    files.inspect_error = c.inspect_error;
    EXPECT_EQ(write_file_replacing(files, "dir/c.svg", "chart"), c.message) << c.name;
    std::vector<std::string> operations;
    // Starts at 1 to skip the inspection, which is checked on its own below.
    for (std::size_t k = 1; k < files.log.size(); ++k) {
      std::string op = files.log[k];
      // The temporary's random part, as "T".
      const std::size_t at = op.find(".enhsim-");
      // The expected "new dir/T like dir/c.svg" keeps nothing of "c.svg" before T, so the
      // temporary's name within its folder must be exactly the span from ".enhsim-" to ".tmp".
      if (at != std::string::npos) {
        // The + 4 steps past ".tmp" itself.
        const std::size_t end = op.find(".tmp", at) + 4;
        op = op.substr(0, at) + "T" + op.substr(end);
      }
      operations.push_back(op);
    }
    EXPECT_EQ(operations, c.operations) << c.name;
    EXPECT_EQ(files.log.front(), "inspect dir/c.svg") << c.name;
  }
}

TEST(FileOutputSeam, ATemporaryThatCannotBeRemovedIsNamed) {
  // The write leaves half a file and its removal is refused, so the temporary is the only file
  // left, and its name is added to the message.
  FakeFiles files(FakeFiles::Fail::kWriteAndRemove);
  const std::string message = write_file_replacing(files, "dir/c.svg", "chart");
  ASSERT_EQ(files.files.size(), 1u);
  const std::string temporary = files.files.begin()->first;
  EXPECT_EQ(message,
            "파일 'dir/c.svg'을(를) 쓸 수 없습니다: 디스크 공간이 부족합니다 (임시 파일 '" +
                temporary + "'을(를) 지우지 못했습니다)");
}

// A temporary that is already gone when it is to be removed was not left
// behind: the message gives the failure alone and names no file to clean up.
TEST(FileOutputSeam, ATemporaryAlreadyGoneIsNotReportedAsLeftBehind) {
  // The failed write leaves half a file, and removal then finds it gone with ENOENT, which is not
  // reported.
  FakeFiles files(FakeFiles::Fail::kWrite);
  files.vanish_before_removal = true;
  EXPECT_EQ(write_file_replacing(files, "dir/c.svg", "chart"),
            "파일 'dir/c.svg'을(를) 쓸 수 없습니다: 디스크 공간이 부족합니다");
  // Only one removal is attempted.
  EXPECT_EQ(files.removals, 1);
  EXPECT_TRUE(files.files.empty());
}

TEST(FileOutputSeam, ATakenTemporaryNameIsNeverOverwritten) {
  // The first three names answer EEXIST and the fourth succeeds; none of the taken names is
  // removed, and no other file appears.
  FakeFiles files(FakeFiles::Fail::kFirstNamesTaken);
  EXPECT_EQ(write_file_replacing(files, "c.svg", "chart"), "");
  EXPECT_EQ(files.files, (std::map<std::string, std::string>{{"c.svg", "chart"}}));
  EXPECT_EQ(files.removals, 0) << "a name someone else holds is not removed";
}

TEST(FileOutputSeam, MessagesShowControlCharactersEscaped) {
  // A folder under the name forces a refusal whose message shows the name.
  FakeFiles files(FakeFiles::Fail::kNothing);
  files.facts.kind = FileFacts::Kind::kFolder;
  files.facts_set = true;
  // The control bytes 0x1B and 0x07 come back as \x1B and \x07 in uppercase hex, while printable
  // characters such as "]" and ";" are kept.
  EXPECT_EQ(write_file_replacing(files, "a\x1b]0;x\x07.svg", "chart"),
            "파일 'a\\x1B]0;x\\x07.svg'을(를) 쓸 수 없습니다: 같은 이름의 폴더가 있습니다");
}

// Only the last component counts, split at "/" or "\" and after a drive prefix such as "C:". Case
// is ignored, everything from the first dot is dropped, and trailing dots or spaces, or a space
// before the extension, don't hide the name. COM and LPT take one digit, so 0 and 10 are refused.
TEST(FileOutputSeam, ReservedDeviceNamesAreKnownInEveryForm) {
  const struct {
    const char* path;
    bool reserved;
  } cases[] = {
      {"NUL", true},
      {"nul.svg", true},
      {"Aux.svg", true},
      {"com1.svg", true},
      {"LPT9", true},
      {"con.tar.gz", true},
      {"prn.svg. ", true},
      {"nul .svg", true},
      {"NUL...", true},
      {"dir\\aux.svg", true},
      {"C:\\out/com3.x", true},
      {"C:aux", true},
      {"com0.svg", false},
      {"com10.svg", false},
      {"lpt.svg", false},
      {"nullable.svg", false},
      {"aux/chart.svg", false},
      {"console.svg", false},
      {"chart.svg", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_reserved_device_name(c.path), c.reserved) << c.path;
}

}  // namespace
