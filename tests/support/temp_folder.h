// A new, empty folder of the tests' own under the system's temporary folder,
// named after `what` but unique to this call, so that concurrent runs of the
// same tests (two builds' ctest at once) never share or remove each other's.
#pragma once

#include <stdlib.h>

#include <cassert>
#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path new_temp_folder(const std::string& what) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("enhsim-" + what + "-XXXXXX"));
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return made;
}
