#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "output/file_output.h"

namespace {

// Files in memory, with a step that fails on demand. A failed write leaves
// the part it wrote, as a full disk does.
class FakeFiles : public FileSystem {
 public:
  enum class Fail { kNothing, kWrite, kReplace, kRemove };
  explicit FakeFiles(Fail fail) : fail_(fail) {}

  int write_whole(const std::string& path, const std::string& content) override {
    if (fail_ == Fail::kWrite) {
      files[path] = content.substr(0, content.size() / 2);
      return ENOSPC;
    }
    files[path] = content;
    return 0;
  }
  int replace(const std::string& from, const std::string& to) override {
    if (fail_ == Fail::kReplace) return EACCES;
    files[to] = files.at(from);
    files.erase(from);
    return 0;
  }
  int remove(const std::string& path) override {
    ++removals;
    if (fail_ == Fail::kRemove) return EACCES;
    return files.erase(path) == 1 ? 0 : ENOENT;
  }

  std::map<std::string, std::string> files;
  int removals = 0;

 private:
  Fail fail_;
};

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
  FakeFiles files(FakeFiles::Fail::kRemove);
  files.files["chart.svg"] = "old";
  EXPECT_EQ(write_file_replacing(files, "chart.svg", "new chart"), "");
  EXPECT_EQ(files.files, (std::map<std::string, std::string>{{"chart.svg", "new chart"}}));
  EXPECT_EQ(files.removals, 0) << "nothing to clean up after a rename";
}

TEST(FileOutputSeam, TheTemporaryStandsBesideTheFile) {
  const std::string temporary = temporary_name_for("some/folder/chart.svg");
  EXPECT_EQ(temporary.rfind("some/folder/", 0), 0u) << temporary;
  EXPECT_NE(temporary, "some/folder/chart.svg");
}

}  // namespace
