// The program's exit statuses and its one way of reporting an error.
#pragma once

#include <ostream>
#include <string_view>

inline constexpr int kExitOk = 0;
inline constexpr int kExitInputEnded = 1;  // input ended before all five values were read
inline constexpr int kExitUsage = 2;       // bad command line
inline constexpr int kExitOutput = 3;      // the results, or a file asked for, could not be written
inline constexpr int kExitResources = 4;   // not enough memory or threads for the batch

// Writes one error line, prefixed with the program name, to err.
void write_error(std::ostream& err, std::string_view message);

// Flushes out after its last write and checks that everything written got
// through (a full disk, a closed stream or a reader that went away all fail
// it). Returns kExitOk, or reports the failure on err and returns kExitOutput.
int finish_output(std::ostream& out, std::ostream& err);
