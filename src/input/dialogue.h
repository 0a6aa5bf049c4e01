// The five-question dialogue. Each prompt is written to out and flushed before
// its value is read from in; a value that is not accepted gets a Korean
// message on err and the same prompt again.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "model/settings.h"

// The longest answer the dialogue takes; a longer one is rejected unread.
inline constexpr std::size_t kMaxAnswerBytes = 4096;

// The question for the event: every event's number and label.
std::string event_prompt();

// What each question accepts, as told to the user after a rejected value.
std::string level_rejection();
std::string start_rejection();
std::string target_rejection();
std::string nojak_rejection();
std::string event_rejection();

// Values given before the dialogue starts; their questions are not asked.
struct GivenValues {
  std::optional<int> level;
  std::optional<int> stari;
  std::optional<int> starf;
  std::optional<double> nojak;
  std::optional<int> event;

  bool complete() const { return level && stari && starf && nojak && event; }
};

// Checks one typed token for each question; an empty result means rejected.
std::optional<int> parse_level(std::string_view token);
std::optional<int> parse_star(std::string_view token);
std::optional<double> parse_nojak(std::string_view token);
std::optional<int> parse_event(std::string_view token);

// Asks for level, stari, starf, nojak and event, except those in given, and
// stores all five in settings. Returns false when the input ends before all
// are read.
bool run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const GivenValues& given,
                  RunSettings& settings);
