// The program's exit statuses and its one way of reporting an error.
#pragma once

#include <ostream>
#include <string_view>

inline constexpr int kExitOk = 0;
inline constexpr int kExitInputEnded = 1;  // input ended before all five values were read
inline constexpr int kExitUsage = 2;       // bad command line
inline constexpr int kExitFileFailed = 3;  // a file asked for could not be written

// Writes one error line, prefixed with the program name, to err.
void write_error(std::ostream& err, std::string_view message);
