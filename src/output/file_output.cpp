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

}  // namespace

std::string write_file_replacing(const std::string& path, const std::string& content) {
  // Beside the target, so that the final step is a rename within one folder.
  const std::string temporary =
      path + ".tmp" + std::to_string(std::random_device{}() % 1000000000u);
  errno = 0;
  bool written = false;
  int error = 0;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();  // flushes; a full disk shows here
    written = !out.fail();
    error = errno;
  }
  if (!written) {
    std::remove(temporary.c_str());
    return "파일 '" + path + "'을(를) 쓸 수 없습니다: " + reason_for(error);
  }
  if (!replace_file(temporary.c_str(), path.c_str())) {
    error = errno;
    std::remove(temporary.c_str());
    return "파일 '" + path + "'을(를) 쓸 수 없습니다: " + reason_for(error);
  }
  return {};
}
