#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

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

bool replace_file(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  return false;
}
