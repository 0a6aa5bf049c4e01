/*
 * Checks typed tokens against the ranges in enhance_tables.h and asks the five questions in a
 * fixed order. run_dialogue chains the ask calls with &&, so each question is asked only after the
 * one before was accepted, and an end of input at any question skips the rest and gives false.
 * Each ask writes its prompt, reads one whitespace-separated token, and either stores the parsed
 * value in its settings field or writes the rejection, drops the rest of that line and asks again.
 */
#include "dialogue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "enhance_tables.h"
#include "exit_status.h"

namespace {

// A whole token as an int in [low, high]; a leading '+' is allowed, as in "%d".
std::optional<int> parse_int_in(std::string_view token, int low, int high) {
  // std::from_chars takes no leading '+', so one is stripped here: "+7" gives 7, while "++7" still
  // fails.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  int value = 0;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  // A lone "+" is empty by now; ptr != end rejects trailing text such as "12abc"; an ec of
  // out_of_range rejects values beyond int.
  if (token.empty() || ec != std::errc{} || ptr != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Reads the next token for one question until one is accepted. A rejected
// token also discards the rest of its line, which was typed after a mistake.
template <class Parse>
bool ask(std::istream& in, std::ostream& out, std::ostream& err, const char* prompt,
         const char* rejection, Parse parse, auto& target) {
  for (;;) {
    out << prompt << std::flush;
    std::string token;
    // End of input or a failed read gives up without a rejection message.
    if (!(in >> token)) return false;
    if (auto value = parse(token)) {
      target = *value;
      return true;
    }
    write_error(err, rejection);
    // For level, "abc 5" rejects "abc" and drops " 5", so 5 is not taken as the answer to the
    // repeated prompt.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
}

}  // namespace

// Both bounds are inclusive: 0 and MAX_LEVEL are accepted.
std::optional<int> parse_level(std::string_view token) { return parse_int_in(token, 0, MAX_LEVEL); }

std::optional<int> parse_star(std::string_view token) { return parse_int_in(token, 0, MAX_STAR); }

std::optional<int> parse_event(std::string_view token) { return parse_int_in(token, 0, MAX_EVENT); }

std::optional<double> parse_nojak(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double value = 0.0;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  // std::from_chars accepts "inf" and "nan", which isfinite turns away; "-0" passes, since -0.0 <
  // 0.0 is false.
  if (token.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value) || value < 0.0) {
    return std::nullopt;
  }
  return value + 0.0;  // turns -0 into 0
}

bool run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, RunSettings& settings) {
  // No check here ties starf to stari; each is only range-checked.
  return ask(in, out, err, "렙제 : ", "렙제는 0부터 416까지의 정수로 입력하세요.", parse_level,
             settings.level) &&
         ask(in, out, err, "시작 별 : ", "시작 별은 0부터 25까지의 정수로 입력하세요.", parse_star,
             settings.stari) &&
         ask(in, out, err, "목표 별 : ", "목표 별은 0부터 25까지의 정수로 입력하세요.", parse_star,
             settings.starf) &&
         ask(in, out, err, "노작값(억)  : ", "노작값은 0 이상의 숫자(억 단위)로 입력하세요.",
             parse_nojak, settings.nojak) &&
         ask(in, out, err, "이벤트(0: 없음, 1: 30%할인, 2: 5,10,15 100%, 3: 1+1) : ",
             "이벤트는 0, 1, 2, 3 중 하나로 입력하세요.", parse_event, settings.event);
}
