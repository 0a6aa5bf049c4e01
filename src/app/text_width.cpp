/*
 * Counts terminal columns of UTF-8 text from its lead bytes, two for each three-byte character.
 */
#include "app/text_width.h"

int display_columns(std::string_view utf8) {
  int columns = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    columns += (byte & 0xF0) == 0xE0 ? 2 : 1;
  }
  return columns;
}
