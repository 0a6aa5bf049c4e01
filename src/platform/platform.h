// What the program needs from the platform: console set-up for UTF-8 text,
// a single-key wait, the terminal around a progress line and a seed from the
// clock. One source file per platform.
#pragma once

#include <cstdint>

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

// The width in columns of the terminal on standard output, or on standard
// error; 0 when unknown.
int terminal_columns();
int error_terminal_columns();

// Whether ending the input at a prompt leaves a terminal's cursor on the
// prompt's line, so that a message after it must start a new line.
bool prompt_line_left_open();

// For the time a progress line is drawn on standard error: keys typed at the
// terminal are not echoed (an echoed Enter would leave a stale line behind),
// and `erase` is written to standard error before an interrupt or a
// termination signal ends the program or a job-control stop suspends it.
// `erase` must stay valid until end_progress_display, which undoes both.
void begin_progress_display(const char* erase);
void end_progress_display();

// A seed from the current calendar time.
std::uint64_t time_seed();

// Puts the file from in place of the file to, replacing it in one step where
// the platform can. Returns false (with errno set) when it cannot.
bool replace_file(const char* from, const char* to);
