// How wide the program's texts are on a terminal.
#pragma once

#include <string_view>

// Columns taken by UTF-8 text: one per character, two for the Korean
// syllables and other characters of three bytes the program writes.
// Escape sequences are not counted out; callers measure plain text.
int display_columns(std::string_view utf8);
