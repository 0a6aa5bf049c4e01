#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "output/file_output.h"
#include "platform/platform.h"

namespace {

// UTF-8 to UTF-16 and back, for the wide API.
std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.pop_back();
  return out;
}

// The errno value nearest to a Windows error.
int errno_for(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    default:
      return EIO;
  }
}

// A device: the names Windows keeps in every folder (NUL, COM1 and so on;
// a chart is refused under them before the run, but the name may still
// come through a link), the console's own names and \\.\ device paths.
bool is_device_name(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || is_reserved_device_name(path)) return true;
  std::size_t start = path.find_last_of("\\/:");
  start = start == std::string::npos ? 0 : start + 1;
  std::string base = path.substr(start);
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return base == "CONIN$" || base == "CONOUT$";
}

// The file a symbolic link (or a chain of them) leads to, as a full path;
// empty when it leads nowhere.
std::string final_path(const std::wstring& name) {
  const HANDLE file =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::vector<wchar_t> text(MAX_PATH);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, text.data(), static_cast<DWORD>(text.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      text.assign(1, L'\0');
      break;
    }
    if (length < text.size()) break;
    text.resize(length + 1);
  }
  CloseHandle(file);
  return narrow(text.data());
}

// A temporary file being written, deleted when Ctrl+C ends the program.
std::wstring g_temporary;
volatile bool g_temporary_set = false;

void delete_temporary() {
  if (g_temporary_set) DeleteFileW(g_temporary.c_str());
}

int write_handle(HANDLE file, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(content.size() - written, 1 << 20));
    DWORD done = 0;
    if (!WriteFile(file, content.data() + written, chunk, &done, nullptr)) {
      return errno_for(GetLastError());
    }
    written += done;
  }
  return 0;
}

// Another program (a viewer, a virus scanner, a second run) may hold the
// file open for a moment; such a failure is tried again briefly.
bool is_passing_conflict(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

}  // namespace

namespace {

// The console's code pages before console_init, put back when the program
// ends; 0 where there was no console to change.
UINT g_saved_input_cp = 0;
UINT g_saved_output_cp = 0;
// The error console's mode before escape sequences (used by the progress
// line) were turned on; put back with the code pages.
HANDLE g_error_console = nullptr;
DWORD g_saved_error_mode = 0;

void restore_code_pages() {
  if (g_saved_input_cp != 0) SetConsoleCP(g_saved_input_cp);
  if (g_saved_output_cp != 0) SetConsoleOutputCP(g_saved_output_cp);
  if (g_error_console != nullptr) SetConsoleMode(g_error_console, g_saved_error_mode);
}

// Written to standard error when Ctrl+C ends the program while a progress
// line shows; null otherwise.
const char* volatile g_erase = nullptr;

// Ctrl+C, Ctrl+Break and closing the window: the progress line is erased and
// the code pages are put back (atexit handlers do not run), and the program
// ends with the status Windows gives an interrupted program. The default
// handler is not left to it: Wine's ends the program with status 0.
[[noreturn]] void end_interrupted() {
  if (const char* erase = g_erase) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), erase, static_cast<DWORD>(std::strlen(erase)),
              &written, nullptr);
  }
  delete_temporary();
  restore_code_pages();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

BOOL WINAPI end_on_console_event(DWORD) { end_interrupted(); }

bool is_console(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Written to a console, a text-mode stream can re-decode each byte through
// the C runtime's locale, and an unbuffered one can write a byte at a time:
// either garbles UTF-8 (Wine's runtime does both). In binary mode with a
// buffer, each string reaches the console whole; the console ends a line at
// "\n" alone, and the program flushes wherever output must show. Redirected
// output keeps text mode and its "\r\n".
void send_bytes_unchanged(std::FILE* stream, DWORD which) {
  if (!is_console(which)) return;
  _setmode(_fileno(stream), _O_BINARY);
  std::setvbuf(stream, nullptr, _IOFBF, 4096);
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  // argv holds the arguments in the ANSI code page, where a name outside it
  // is already lost ("??.svg").
  int count = 0;
  wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide_argv == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int k = 0; k < count; ++k) arguments.push_back(narrow(wide_argv[k]));
  LocalFree(wide_argv);
  return arguments;
}

void console_init() {
  g_saved_input_cp = GetConsoleCP();
  g_saved_output_cp = GetConsoleOutputCP();
  if (g_saved_input_cp == 0 && g_saved_output_cp == 0) return;
  // The program's text is UTF-8 bytes, written as they are. Answers are
  // numbers, so input reads the same under any code page; UTF-8 keeps it
  // consistent with the output.
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
  send_bytes_unchanged(stdout, STD_OUTPUT_HANDLE);
  send_bytes_unchanged(stderr, STD_ERROR_HANDLE);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (is_console(STD_ERROR_HANDLE) && GetConsoleMode(error, &g_saved_error_mode)) {
    g_error_console = error;
    SetConsoleMode(error, g_saved_error_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  std::atexit(restore_code_pages);
  SetConsoleCtrlHandler(end_on_console_event, TRUE);
}

void wait_for_key() {
  // Piped runs end by themselves: _getch would read the console even when
  // standard input is a file, or fail where there is no console at all.
  if (!is_console(STD_INPUT_HANDLE) || !is_console(STD_OUTPUT_HANDLE)) return;
  // Keys pressed while the batch ran are still queued; only a new one counts.
  while (_kbhit()) _getch();
  // _getch reads Ctrl+C as a key: it interrupts here as it would anywhere else.
  constexpr int kCtrlC = 3;
  if (_getch() == kCtrlC) end_interrupted();
}

bool stderr_is_terminal() { return is_console(STD_ERROR_HANDLE); }

// A console has no background jobs.
bool stderr_in_foreground() { return true; }

namespace {

int columns_of(DWORD which) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(which), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace

int terminal_columns() { return columns_of(STD_OUTPUT_HANDLE); }

int error_terminal_columns() { return columns_of(STD_ERROR_HANDLE); }

// Ending console input takes Ctrl+Z and Enter, and the Enter moves the cursor
// on; piped input ends without touching the console.
bool prompt_line_left_open() {
  return is_console(STD_OUTPUT_HANDLE) && !is_console(STD_INPUT_HANDLE);
}

// The console echoes typed keys only while a read is waiting for them, so
// they cannot disturb the line while the batch runs.
void begin_progress_display(const char* erase) { g_erase = erase; }

void end_progress_display() { g_erase = nullptr; }

std::uint64_t time_seed() { return static_cast<std::uint64_t>(_time64(nullptr)); }

int inspect_file(const std::string& path, FileFacts& facts) {
  facts = FileFacts{};
  facts.target = path;
  if (is_device_name(path)) {
    facts.kind = FileFacts::Kind::kOther;
    return 0;
  }
  const std::wstring name = wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return errno_for(error);
    // A missing folder is found when the file is created in it.
    facts.kind = FileFacts::Kind::kMissing;
    return 0;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    facts.kind = FileFacts::Kind::kFolder;
    return 0;
  }
  facts.kind = FileFacts::Kind::kRegular;
  // A symbolic link renamed over would give way to a plain file; the file
  // it leads to is written instead. Asked of every file: links made outside
  // the system's own (a Unix link under Wine) carry no reparse point.
  facts.target = final_path(name);
  if (facts.target.empty()) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link to nothing: written through, as a device is.
      facts.target = path;
      facts.kind = FileFacts::Kind::kOther;
      return 0;
    }
    facts.target = path;
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) facts.write_error = EACCES;
  const HANDLE file =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information)) {
      facts.other_links = information.nNumberOfLinks > 1;
    }
    CloseHandle(file);
  }
  return 0;
}

int write_new_file(const std::string& path, const std::string& content, const std::string&,
                   bool& created) {
  created = false;
  g_temporary_set = false;
  g_temporary = wide(path);
  const HANDLE file = CreateFileW(g_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errno_for(GetLastError());
  created = true;
  g_temporary_set = true;
  int error = write_handle(file, content);
  if (error == 0 && !FlushFileBuffers(file)) error = errno_for(GetLastError());
  if (!CloseHandle(file) && error == 0) error = errno_for(GetLastError());
  return error;
}

int write_file_in_place(const std::string& path, const std::string& content,
                        bool& old_content_lost) {
  old_content_lost = false;
  // CREATE_ALWAYS truncates the existing file itself (its other links see
  // the new content) and opens a device such as NUL as it is.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 20; ++attempt) {
    file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || !is_passing_conflict(GetLastError())) break;
    Sleep(50);
  }
  if (file == INVALID_HANDLE_VALUE) return errno_for(GetLastError());
  int error = write_handle(file, content);
  if (!CloseHandle(file) && error == 0) error = errno_for(GetLastError());
  // CREATE_ALWAYS emptied the file first.
  old_content_lost = error != 0;
  return error;
}

int replace_file(const std::string& from, const std::string& to) {
  const std::wstring source = wide(from), destination = wide(to);
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(source.c_str(), destination.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      g_temporary_set = false;
      return 0;
    }
    const DWORD error = GetLastError();
    if (attempt >= 20 || !is_passing_conflict(error)) {
      // Access denied by the destination itself: a folder of that name.
      const DWORD attributes = GetFileAttributesW(destination.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return EISDIR;
      }
      return errno_for(error);
    }
    Sleep(50);
  }
}

int standard_stream_under(const std::string& path) {
  const HANDLE file =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION named{};
  const bool known = GetFileInformationByHandle(file, &named);
  CloseHandle(file);
  if (!known) return 0;
  const std::pair<DWORD, int> streams[] = {{STD_OUTPUT_HANDLE, 1}, {STD_ERROR_HANDLE, 2}};
  for (const auto& [which, number] : streams) {
    BY_HANDLE_FILE_INFORMATION stream{};
    if (GetFileInformationByHandle(GetStdHandle(which), &stream) &&
        stream.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
        stream.nFileIndexHigh == named.nFileIndexHigh &&
        stream.nFileIndexLow == named.nFileIndexLow) {
      return number;
    }
  }
  return 0;
}

int remove_file(const std::string& path) {
  const int error = DeleteFileW(wide(path).c_str()) ? 0 : errno_for(GetLastError());
  g_temporary_set = false;
  return error;
}