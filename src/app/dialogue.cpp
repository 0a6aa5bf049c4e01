/*
 * Fills a RunSettings with the five values needed for a run: level, start star, target star, nojak
 * and event. A value given on the command line is taken as is; any other value is prompted for on
 * the output stream. Tokens are read until one parses, and each rejection is written to the error
 * stream. The parse and rejection functions here are also used by the command-line parser, so both
 * paths accept the same tokens and print the same messages.
 */
#include "app/dialogue.h"

#include <charconv>
#include <limits>
#include <string>

#include "app/amount.h"
#include "app/exit_status.h"
#include "model/events.h"
#include "model/run_tables.h"
#include "model/star_rules.h"

namespace {

// A whole token as a number; a leading '+' is allowed, as "%d" and "%lf" allow it.
template <class Number>
std::optional<Number> parse_whole(std::string_view token) {
  // from_chars rejects '+', so it is stripped first; '-' is left for from_chars, so "-3" parses
  // and is then refused by a range check. A lone "+" becomes empty and is rejected.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  Number value{};
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  if (token.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

std::optional<int> parse_int_in(std::string_view token, int low, int high) {
  const auto value = parse_whole<int>(token);
  // Both bounds are inclusive: parse_star accepts 0 and kTopStar.
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// Takes the given value, or reads tokens until one is accepted. A rejected
// token also discards the rest of its line, which was typed after a mistake.
template <class Value, class Parse>
bool ask(std::istream& in, std::ostream& out, std::ostream& err, const std::optional<Value>& given,
         const std::string& prompt, const std::string& rejection, Parse parse, Value& target) {
  // A given value skips the prompt entirely and is not parsed again.
  if (given) {
    target = *given;
    return true;
  }
  for (;;) {
    out << prompt << std::flush;
    std::string token;
    // End of input or a stream failure returns false without a message; run_dialogue then stops.
    if (!(in >> token)) return false;
    if (auto value = parse(token)) {
      target = *value;
      return true;
    }
    write_error(err, rejection);
    // Discards what was typed after the bad token, so "abc 150" does not go on to accept 150.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
}

std::string whole_number_rejection(const char* subject, int high) {
  return std::string(subject) + " 0부터 " + std::to_string(high) + "까지의 정수로 입력하세요.";
}

}  // namespace

std::string event_prompt() {
  std::string prompt = "이벤트(";
  for (int e = 0; e < kEventCount; ++e) {
    if (e > 0) prompt += ", ";
    prompt += std::to_string(e) + ": " + kEvents[e].label;
  }
  return prompt + ") : ";
}

std::string level_rejection() { return whole_number_rejection("렙제는", kMaxLevel); }
std::string start_rejection() { return whole_number_rejection("시작 별은", kTopStar); }
std::string target_rejection() { return whole_number_rejection("목표 별은", kTopStar); }
std::string nojak_rejection() { return "노작값은 " + amount_range_text() + "로 입력하세요."; }

std::string event_rejection() {
  std::string numbers;
  // For three events this gives "0, 1, 2".
  for (int e = 0; e < kEventCount; ++e) numbers += (e > 0 ? ", " : "") + std::to_string(e);
  return "이벤트는 " + numbers + " 중 하나로 입력하세요.";
}

std::optional<int> parse_level(std::string_view token) { return parse_int_in(token, 0, kMaxLevel); }

std::optional<int> parse_star(std::string_view token) { return parse_int_in(token, 0, kTopStar); }

std::optional<int> parse_event(std::string_view token) { return parse_int_in(token, 0, kMaxEvent); }

std::optional<double> parse_nojak(std::string_view token) { return parse_amount_eok(token); }

bool run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const GivenValues& given,
                  RunSettings& settings) {
  // && stops at the first value that cannot be read, in the order level, start, target, nojak,
  // event. The fields filled before that point keep their new values.
  return ask(in, out, err, given.level, "렙제 : ", level_rejection(), parse_level,
             settings.level) &&
         ask(in, out, err, given.stari, "시작 별 : ", start_rejection(), parse_star,
             settings.stari) &&
         ask(in, out, err, given.starf, "목표 별 : ", target_rejection(), parse_star,
             settings.starf) &&
         ask(in, out, err, given.nojak, "노작값(억)  : ", nojak_rejection(), parse_nojak,
             settings.nojak) &&
         ask(in, out, err, given.event, event_prompt(), event_rejection(), parse_event,
             settings.event);
}
