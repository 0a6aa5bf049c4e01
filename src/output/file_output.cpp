#include "output/file_output.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/platform.h"

namespace {

std::string reason_for(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "그런 폴더가 없습니다";
    case EACCES:
    case EPERM:
    case EROFS:
      return "쓸 권한이 없습니다";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "디스크 공간이 부족합니다";
    case EISDIR:
      return "같은 이름의 폴더가 있습니다";
    default:
      return "쓰지 못했습니다";
  }
}

class SystemFiles : public FileSystem {
 public:
  int write_whole(const std::string& path, const std::string& content) override {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();  // flushes; a full disk shows here
    if (!out.fail()) return 0;
    return errno != 0 ? errno : EIO;
  }
  int replace(const std::string& from, const std::string& to) override {
    return replace_file(from.c_str(), to.c_str()) ? 0 : (errno != 0 ? errno : EIO);
  }
  int remove(const std::string& path) override {
    return std::remove(path.c_str()) == 0 ? 0 : errno;
  }
};

}  // namespace

FileSystem& system_files() {
  static SystemFiles files;
  return files;
}

std::string temporary_name_for(const std::string& path) {
  // Beside the target, so that the final step is a rename within one folder.
  return path + ".tmp" + std::to_string(std::random_device{}() % 1000000000u);
}

std::string write_file_replacing(FileSystem& files, const std::string& path,
                                 const std::string& content) {
  const std::string temporary = temporary_name_for(path);
  int error = files.write_whole(temporary, content);
  if (error == 0) error = files.replace(temporary, path);
  if (error == 0) return {};
  // A partly written temporary file, or a whole one that could not be put
  // in place, goes; what stands under path is untouched.
  files.remove(temporary);
  return "파일 '" + path + "'을(를) 쓸 수 없습니다: " + reason_for(error);
}
