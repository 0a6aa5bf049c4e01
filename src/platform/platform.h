// What the program needs from the platform: console set-up for UTF-8 text,
// a single-key wait and a seed from the clock. One source file per platform.
#pragma once

#include <cstdint>

// Prepares the console for UTF-8 input and output; restored at exit.
void console_init();

// Waits for one new key press on the terminal itself, not on standard input,
// so input already typed does not count. Returns at once where there is no
// terminal to read from.
void wait_for_key();

// Whether standard error is an interactive terminal (for progress lines).
bool stderr_is_terminal();

// The width of the terminal on standard output in columns, or 0 when unknown.
int terminal_columns();

// A seed from the current calendar time.
std::uint64_t time_seed();

// Puts the file from in place of the file to, replacing it in one step where
// the platform can. Returns false (with errno set) when it cannot.
bool replace_file(const char* from, const char* to);
