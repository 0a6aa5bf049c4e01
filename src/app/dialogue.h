// The five-question dialogue. Each prompt is written to out and flushed before
// its value is read from in; a value that is not accepted gets a Korean
// message on err and the same prompt again.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "model/settings.h"

// What each question accepts, as told to the user after a rejected value.
inline constexpr const char* kLevelRejection = "렙제는 0부터 416까지의 정수로 입력하세요.";
inline constexpr const char* kStartRejection = "시작 별은 0부터 25까지의 정수로 입력하세요.";
inline constexpr const char* kTargetRejection = "목표 별은 0부터 25까지의 정수로 입력하세요.";
inline constexpr const char* kNojakRejection = "노작값은 0 이상의 숫자(억 단위)로 입력하세요.";
inline constexpr const char* kEventRejection = "이벤트는 0, 1, 2, 3 중 하나로 입력하세요.";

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
