// The five-question dialogue. Each prompt is written to out and flushed before
// its value is read from in; a value that is not accepted gets a Korean
// message on err and the same prompt again.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "run_state.h"

// Checks one typed token for each question; an empty result means rejected.
std::optional<int> parse_level(std::string_view token);
std::optional<int> parse_star(std::string_view token);
std::optional<double> parse_nojak(std::string_view token);
std::optional<int> parse_event(std::string_view token);

// Asks for level, stari, starf, nojak and event and stores them in settings.
// Returns false when the input ends before all five are read.
bool run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, RunSettings& settings);
