#include "output/file_output.h"

#include <cassert>
#include <cerrno>
#include <random>

#include "text/text_format.h"

namespace {

std::string reason_for(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "그런 폴더가 없습니다";
    case EACCES:
    case EPERM:
      return "쓸 권한이 없습니다";
    case EROFS:
      return "읽기 전용 파일 시스템입니다";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "디스크 공간이 부족합니다";
    case EFBIG:
      return "파일 크기 제한을 넘습니다";
    case EISDIR:
      return "같은 이름의 폴더가 있습니다";
    case ENAMETOOLONG:
      return "이름이 너무 깁니다";
    case ELOOP:
      return "심볼릭 링크가 너무 많이 이어집니다";
    case EBUSY:
      return "다른 프로그램이 파일을 쓰고 있습니다";
    case ENXIO:
    case ENODEV:
      return "장치가 없습니다";
    default:
      return "쓰지 못했습니다";
  }
}

bool is_separator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

// The folder part of path, with its separator; empty for a name alone.
std::string folder_of(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !is_separator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string failure(const std::string& path, const std::string& reason) {
  return "파일 '" + escaped_controls(path) + "'을(를) 쓸 수 없습니다: " + reason;
}

// How a temporary written beside its target ended.
enum class Through { kReplaced, kFailed, kNotThisWay };

// Writes a temporary beside target and renames it over target; like is the
// file whose description it takes (empty for a new file). kNotThisWay, with
// nothing left, when like's description cannot be kept or target cannot be
// renamed over (a bind mount): the caller writes it in place instead. A
// temporary that could not be removed after a failure is named in
// left_behind.
Through write_through_temporary(FileSystem& files, const std::string& target,
                                const std::string& content, const std::string& like, int& error,
                                std::string& left_behind) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name_for(target);
    bool created = false;
    error = files.write_new(temporary, content, like, created);
    if (error == EEXIST && !created) continue;  // someone else's file: another name
    if (error == 0) error = files.replace(temporary, target);
    if (error == 0) return Through::kReplaced;
    // Partly written, or not put in place: it goes, or the user is told.
    // Only what was created is removed: a name never made is not reported
    // as left behind.
    if (created) {
      const int removal = files.remove(temporary);
      if (removal != 0 && removal != ENOENT) {
        left_behind = temporary;
        return Through::kFailed;
      }
    }
    const bool another_way =
        !like.empty() && (error == ENOTSUP || error == EBUSY || error == EXDEV);
    return another_way ? Through::kNotThisWay : Through::kFailed;
  }
  error = EEXIST;
  return Through::kFailed;
}

}  // namespace

class SystemFiles : public FileSystem {
 public:
  int inspect(const std::string& path, FileFacts& facts) override {
    return inspect_file(path, facts);
  }
  int write_new(const std::string& path, const std::string& content, const std::string& like,
                bool& created) override {
    return write_new_file(path, content, like, created);
  }
  int write_in_place(const std::string& path, const std::string& content,
                     bool& old_content_lost) override {
    return write_file_in_place(path, content, old_content_lost);
  }
  int replace(const std::string& from, const std::string& to) override {
    return replace_file(from, to);
  }
  int remove(const std::string& path) override { return remove_file(path); }
};

FileSystem& system_files() {
  static SystemFiles files;
  return files;
}

std::string temporary_name_for(const std::string& path) {
  // Beside the target, so that the final step is a rename within one folder.
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = folder_of(path) + ".enhsim-";
  for (int k = 0; k < 8; ++k) name += kLetters[pick(generator)];
  return name + ".tmp";
}

bool is_reserved_device_name(const std::string& path) {
  std::size_t start = path.find_last_of(":/\\");
  start = start == std::string::npos ? 0 : start + 1;
  // The system drops trailing dots and spaces, and the extension does not
  // count: "nul.svg. " opens NUL.
  std::string base = path.substr(start, path.find('.', start) - start);
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::string refusal_before_run(const std::string& path) {
  const char* why = nullptr;
#ifdef _WIN32
  if (is_reserved_device_name(path)) {
    why = "은(는) Windows가 장치에 쓰는 이름이라 파일로 쓸 수 없습니다. 다른 이름을 쓰세요";
  }
#endif
  if (why == nullptr) {
    switch (standard_stream_under(path)) {
      case 1:
        why = "은(는) 이 프로그램의 표준 출력입니다. 그림은 결과와 다른 파일에 써야 합니다";
        break;
      case 2:
        why = "은(는) 이 프로그램의 표준 오류입니다. 그림은 메시지와 다른 파일에 써야 합니다";
        break;
      default:
        return {};
    }
  }
  std::string message = "--plot 값이 올바르지 않습니다: '";
  message.append(escaped_controls(path));
  message.push_back('\'');
  message.append(why);
  return message;
}

std::string write_file_replacing(FileSystem& files, const std::string& path,
                                 const std::string& content) {
  assert(!path.empty());
  FileFacts facts;
  int error = files.inspect(path, facts);
  if (error == 0 && facts.kind == FileFacts::Kind::kFolder)
    return failure(path, reason_for(EISDIR));
  // "name/" that is no folder: the name itself asks for one.
  if (is_separator(path.back())) return failure(path, "이름이 폴더를 뜻하는 '/'로 끝납니다");
  if (error != 0) return failure(path, reason_for(error));
  std::string left_behind;
  bool old_content_lost = false;
  switch (facts.kind) {
    case FileFacts::Kind::kOther:
      // Renaming over a device or a FIFO would put a plain file in its place.
      error = files.write_in_place(path, content, old_content_lost);
      break;
    case FileFacts::Kind::kRegular: {
      if (facts.write_error != 0) return failure(path, reason_for(facts.write_error));
      // A new file under the name would split it from its other links or
      // take it from its owner; a folder that takes no new name still lets
      // the file itself be written.
      const bool replaceable =
          !facts.other_links && facts.owned_by_caller && facts.folder_takes_new_name;
      if (!replaceable || write_through_temporary(files, facts.target, content, facts.target, error,
                                                  left_behind) == Through::kNotThisWay) {
        error = files.write_in_place(facts.target, content, old_content_lost);
      }
      break;
    }
    case FileFacts::Kind::kMissing:
      write_through_temporary(files, facts.target, content, "", error, left_behind);
      break;
    case FileFacts::Kind::kFolder:
      break;
  }
  if (error == 0) return {};
  std::string message = failure(path, reason_for(error));
  if (old_content_lost) message += " (원래 내용은 지켜지지 않았습니다)";
  if (!left_behind.empty()) {
    message += " (임시 파일 '" + escaped_controls(left_behind) + "'을(를) 지우지 못했습니다)";
  }
  return message;
}
