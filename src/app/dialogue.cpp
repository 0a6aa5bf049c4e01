#include "app/dialogue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "model/run_tables.h"
#include "app/exit_status.h"

namespace {

// A whole token as a number; a leading '+' is allowed, as "%d" and "%lf" allow it.
template <class Number>
std::optional<Number> parse_whole(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  Number value{};
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  if (token.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

std::optional<int> parse_int_in(std::string_view token, int low, int high) {
  const auto value = parse_whole<int>(token);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// Takes the given value, or reads tokens until one is accepted. A rejected
// token also discards the rest of its line, which was typed after a mistake.
template <class Value, class Parse>
bool ask(std::istream& in, std::ostream& out, std::ostream& err, const std::optional<Value>& given,
         const char* prompt, const char* rejection, Parse parse, Value& target) {
  if (given) {
    target = *given;
    return true;
  }
  for (;;) {
    out << prompt << std::flush;
    std::string token;
    if (!(in >> token)) return false;
    if (auto value = parse(token)) {
      target = *value;
      return true;
    }
    write_error(err, rejection);
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
}

}  // namespace

std::optional<int> parse_level(std::string_view token) { return parse_int_in(token, 0, MAX_LEVEL); }

std::optional<int> parse_star(std::string_view token) { return parse_int_in(token, 0, MAX_STAR); }

std::optional<int> parse_event(std::string_view token) { return parse_int_in(token, 0, MAX_EVENT); }

std::optional<double> parse_nojak(std::string_view token) {
  const auto value = parse_whole<double>(token);
  if (!value || !std::isfinite(*value) || *value < 0.0) return std::nullopt;
  return *value + 0.0;  // turns -0 into 0
}

bool run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const GivenValues& given,
                  RunSettings& settings) {
  return ask(in, out, err, given.level, "렙제 : ", kLevelRejection, parse_level, settings.level) &&
         ask(in, out, err, given.stari, "시작 별 : ", kStartRejection, parse_star,
             settings.stari) &&
         ask(in, out, err, given.starf, "목표 별 : ", kTargetRejection, parse_star,
             settings.starf) &&
         ask(in, out, err, given.nojak, "노작값(억)  : ", kNojakRejection, parse_nojak,
             settings.nojak) &&
         ask(in, out, err, given.event,
             "이벤트(0: 없음, 1: 30%할인, 2: 5,10,15 100%, 3: 1+1) : ", kEventRejection,
             parse_event, settings.event);
}
