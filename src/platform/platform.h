// What the program needs from the platform: console set-up for UTF-8 text,
// a single-key wait, the terminal around a progress line and a seed from the
// clock. One source file per platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's arguments as UTF-8, argv[0] first. On Windows they are taken
// from the wide command line, so that any name reaches the program whatever
// the code page; elsewhere they are argv as given.
std::vector<std::string> program_arguments(int argc, char** argv);

// Prepares the console for UTF-8 input and output; restored at exit. An
// interrupt (Ctrl-C) ends the program with a failing status.
void console_init();

// Waits for one new key press on the terminal itself, not on standard input,
// so input already typed does not count. Returns at once unless standard
// input and standard output are both terminals and the program runs in the
// terminal's foreground: a redirected or background run never waits and
// never changes the terminal's modes. The terminal's modes are put back
// when a signal ends the program during the wait, and while a job-control
// stop (Ctrl-Z) holds it; they are taken again when it continues.
void wait_for_key();

// Whether standard error is an interactive terminal (for progress lines).
bool stderr_is_terminal();

// Whether the program may draw on the terminal on standard error now: it is
// in that terminal's foreground. A background job drawing there would mix
// its line into the shell's, or be stopped for it (stty tostop).
bool stderr_in_foreground();

// The width in columns of the terminal on standard output, or on standard
// error; 0 when unknown.
int terminal_columns();
int error_terminal_columns();

// Whether ending the input at a prompt leaves a terminal's cursor on the
// prompt's line, so that a message after it must start a new line.
bool prompt_line_left_open();

// For the time a progress line is drawn on standard error: keys typed at the
// terminal are not echoed (an echoed Enter would leave a stale line behind),
// and `erase` is written to standard error before a signal ends the
// program or a job-control stop suspends it. `erase` must stay valid until
// end_progress_display, which undoes both. Neither stops a program that
// runs in the background by then: the terminal is put back only if the
// program's modes still stand on it.
void begin_progress_display(const char* erase);
void end_progress_display();

// A seed from the current calendar time.
std::uint64_t time_seed();

// What stands under a file name the user gave, for deciding how to write it.
struct FileFacts {
  enum class Kind { kMissing, kRegular, kFolder, kOther };  // kOther: a device, FIFO, socket
  Kind kind = Kind::kMissing;
  // The name to write: the given one with the symbolic links at its end
  // followed (a dangling link names the file it would create).
  std::string target;
  int write_error = 0;       // for an existing file: 0 when the user may write it, else the errno
  bool other_links = false;  // a regular file with more than one hard link
  bool folder_takes_new_name = true;  // target's folder lets a file be added and renamed in it
  bool owned_by_caller = true;        // a regular file the program's user owns
};

// Which of the program's own standard streams the existing file under path
// is, however it is named (/dev/stdout, /proc/self/fd/1, the file that
// output is redirected to): 1 for standard output, 2 for standard error,
// 0 for neither or no file.
int standard_stream_under(const std::string& path);

// File operations on UTF-8 names. Each returns 0 or the errno value that
// describes its failure (platform errors are mapped to the nearest one).
int inspect_file(const std::string& path, FileFacts& facts);
// Creates path, which must not exist, with content, flushed and closed (like
// empty: as a new file, with the mode new files get). With like, the file
// is made readable by its owner alone, then given like's owner, group,
// mode, access control list and extended attributes, all before any
// content; ENOTSUP when one of them cannot be kept. `created` tells
// whether path was created (and must be removed after a failure). Until it
// is replaced or removed, a signal that ends the program removes it.
// EEXIST when path exists.
int write_new_file(const std::string& path, const std::string& content, const std::string& like,
                   bool& created);
// Opens the existing path (file or device) and writes content into it. A
// file's space is reserved before its old content is touched, so that a
// full disk leaves it whole; `old_content_lost` tells when a failure came
// after the old content was overwritten.
int write_file_in_place(const std::string& path, const std::string& content,
                        bool& old_content_lost);
// Puts the file from in place of the file to, in one step where the platform can.
int replace_file(const std::string& from, const std::string& to);
int remove_file(const std::string& path);
