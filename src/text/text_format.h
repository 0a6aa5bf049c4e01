// Small text helpers for the tables after the report: numbers with digit
// grouping and columns padded by their width on a terminal, where a Korean
// syllable takes two columns.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Every line after the report fits in this many columns, whatever the
// terminal's width; it is also the width assumed where that is unknown.
inline constexpr int kTextColumns = 80;
inline constexpr int kDefaultTerminalColumns = kTextColumns;

// printf into a string of whatever length it needs. The format is always a
// constant of the program.
template <class... Args>
std::string formatted(const char* format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.pop_back();
  return out;
}

// value with the given decimals and a comma between groups of three digits:
// 13012345.678 with 2 decimals is "13,012,345.68". Requires a finite value.
std::string grouped(double value, int decimals);

// The shortest text in fixed notation that reads back as the same double,
// without grouping: an amount as the user typed it ("0.004", "300").
// Requires a finite value below 2^53 in size (every amount is).
std::string shortest_fixed(double value);

// A share 0..1 as a percentage with two decimals: "62.41%".
std::string percent(double share);

// A 95% interval of a share, "59.20–59.80%": each bound with two decimals,
// or more where two would round a bound that is not 0 or 1 to 0.00 or
// 100.00, as the interval has a width there.
std::string interval_text(const std::array<double, 2>& interval);

// Columns the UTF-8 text takes on a terminal: two for each Hangul syllable
// or other wide character, one for anything else.
int display_width(std::string_view text);

// text padded with spaces on the left (right-aligned) or the right
// (left-aligned) to at least columns.
std::string align_right(std::string_view text, int columns);
std::string align_left(std::string_view text, int columns);

// A table as text: a line per row, each indented by two spaces and its cells
// two spaces apart, every column as wide as its widest cell. Cells are
// right-aligned, but for the first column when first_left.
std::string table_lines(const std::vector<std::vector<std::string>>& rows, bool first_left);

// The same table in lines of at most max_columns: where it is wider, split
// into tables of the first column and as many of the next as fit, one under
// the other with a blank line between. Every row has the same cells.
std::string table_lines_within(const std::vector<std::vector<std::string>>& rows, bool first_left,
                               int max_columns);

// text with its control characters (C0, DEL and C1) written as \xNN or
// \u00NN, so that a name echoed in a message cannot move the cursor or change
// the terminal. Other bytes are kept as they are.
std::string escaped_controls(std::string_view text);

// Of a particle's two forms, the one that follows a whole number >= 0 as it
// is read: after_vowel after 2, 4, 5 and 9 (이, 사, 오, 구), after_consonant
// after every other digit and every multiple of ten (십, 백, 천, 만):
// particle_after(3, "을", "를") is "을", particle_after(4, "은", "는") "는".
const char* particle_after(int number, const char* after_consonant, const char* after_vowel);
