// The README's texts that name or count the events, made from kEvents: the
// input table's event row, the sentence on the discounts, the dialogue's
// sample, every "이벤트 0–N" and the comparison's sample. A test holds the
// README to them and `make readme` writes them into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's arguments whose output the README shows as the comparison's sample.
std::vector<std::string> readme_compare_arguments();

// The input table's row of the event: "| 이벤트 | 0: 없음, 1: 16성까지 33%·… |".
std::string readme_event_row();

// The paragraph on which events take which discount, at the default discounts.
std::string readme_discount_sentence();

struct ReadmeUpdate {
  std::string text;                  // the README with the events' texts made again
  std::vector<std::string> missing;  // the texts it lacked a place for; empty when all were found
};

// readme with each of those texts replaced by the one made from kEvents, and
// the comparison's sample by the one in compare_output, the program's output
// for readme_compare_arguments().
ReadmeUpdate readme_with_events(std::string_view readme, std::string_view compare_output);
