#include "text/text_format.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "text/number_conversion.h"

std::string grouped(double value, int decimals) {
  assert(std::isfinite(value));
  char buffer[400];  // the widest double in fixed notation has 309 digits
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  const std::string plain = buffer;
  const std::size_t sign = plain[0] == '-' ? 1 : 0;
  const std::size_t point = plain.find('.');
  const std::size_t end = point == std::string::npos ? plain.size() : point;
  std::string out = plain.substr(0, sign);
  for (std::size_t k = sign; k < end; ++k) {
    if (k > sign && (end - k) % 3 == 0) out += ',';
    out += plain[k];
  }
  return out + plain.substr(end);
}

std::string shortest_fixed(double value) {
  assert(std::isfinite(value) && std::fabs(value) < 9007199254740992.0);
  // The shortest digits that read back as value, as the general form gives
  // them, with the point moved to where fixed notation puts it. Below 2^53
  // fixed notation needs no digits beyond those.
  const std::string text = shortest_text(value);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  const std::size_t sign = text[0] == '-' ? 1 : 0;
  std::string digits;
  for (std::size_t k = sign; k < e; ++k) {
    if (text[k] != '.') digits += text[k];
  }
  const int point = 1 + std::stoi(text.substr(e + 1));
  std::string out = text.substr(0, sign);
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string percent(double share) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f%%", 100.0 * share);
  return buffer;
}

namespace {

// A bound of an interval in percent, two decimals unless those would round
// a bound that is not 0 or 1 to 0.00 or 100.00: the point of the interval
// is that it has a width there.
std::string bound_percent(double share) {
  int decimals = 2;
  const auto rounds_to_an_end = [&] {
    const double scale = std::pow(10.0, decimals);
    const double shown = std::round(100.0 * share * scale) / scale;
    return (share > 0.0 && shown == 0.0) || (share < 1.0 && shown == 100.0);
  };
  while (decimals < 6 && rounds_to_an_end()) ++decimals;
  return formatted("%.*f", decimals, 100.0 * share);
}

}  // namespace

std::string interval_text(const std::array<double, 2>& interval) {
  return bound_percent(interval[0]) + "–" + bound_percent(interval[1]) + "%";
}

int display_width(std::string_view text) {
  int columns = 0;
  for (std::size_t k = 0; k < text.size();) {
    const auto lead = static_cast<unsigned char>(text[k]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // Three-byte sequences from U+1100 up (Hangul, CJK) are wide; the
    // two-byte ones here are Latin and punctuation.
    columns += length >= 3 && lead >= 0xe1 ? 2 : 1;
    k += length;
  }
  return columns;
}

std::string align_right(std::string_view text, int columns) {
  const int pad = columns - display_width(text);
  return std::string(pad > 0 ? pad : 0, ' ') + std::string(text);
}

std::string align_left(std::string_view text, int columns) {
  const int pad = columns - display_width(text);
  return std::string(text) + std::string(pad > 0 ? pad : 0, ' ');
}

std::string table_lines(const std::vector<std::vector<std::string>>& rows, bool first_left) {
  std::vector<int> width;
  for (const auto& row : rows) {
    if (width.size() < row.size()) width.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) {
      width[c] = std::max(width[c], display_width(row[c]));
    }
  }
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      const int w = width[c];
      out += "  " + (c == 0 && first_left ? align_left(row[c], w) : align_right(row[c], w));
    }
    out += '\n';
  }
  return out;
}

std::string table_lines_within(const std::vector<std::vector<std::string>>& rows, bool first_left,
                               int max_columns) {
  if (rows.empty()) return {};
  const std::size_t cells = rows.front().size();
  std::vector<int> width(cells, 0);
  for (const auto& row : rows) {
    assert(row.size() == cells);
    for (std::size_t c = 0; c < cells; ++c) width[c] = std::max(width[c], display_width(row[c]));
  }
  // Greedy: each part takes the next columns while they fit beside the first;
  // a column too wide for any part still gets one of its own.
  std::string out;
  for (std::size_t next = 1; next < cells || next == 1;) {
    std::size_t end = next;
    int used = 2 + width[0];
    while (end < cells && (end == next || used + 2 + width[end] <= max_columns)) {
      used += 2 + width[end];
      ++end;
    }
    std::vector<std::vector<std::string>> part;
    for (const auto& row : rows) {
      std::vector<std::string> cut = {row[0]};
      cut.insert(cut.end(), row.begin() + static_cast<std::ptrdiff_t>(next),
                 row.begin() + static_cast<std::ptrdiff_t>(end));
      part.push_back(std::move(cut));
    }
    if (!out.empty()) out += '\n';
    out += table_lines(part, first_left);
    if (end <= next) break;  // a table of one column
    next = end;
  }
  return out;
}

std::string escaped_controls(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    const auto next = k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0;
    if (c < 0x20 || c == 0x7F) {
      out += formatted("\\x%02X", c);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F in UTF-8
      out += formatted("\\u%04X", next);
      ++k;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

const char* particle_after(int number, const char* after_consonant, const char* after_vowel) {
  assert(number >= 0);
  switch (number % 10) {
    case 2:
    case 4:
    case 5:
    case 9:
      return after_vowel;
    default:
      return after_consonant;
  }
}
