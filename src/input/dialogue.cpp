#include "input/dialogue.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "console/exit_status.h"
#include "input/amount.h"
#include "model/events.h"
#include "model/run_tables.h"
#include "model/star_rules.h"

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

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

enum class Answer { kRead, kTooLong, kEnded };

// Reads answers separated by white space, as operator>> would, but keeps at
// most kMaxAnswerBytes of one: a longer answer is read to its end without
// being stored, so an endless one cannot use up memory. A UTF-8 byte-order
// mark before the first answer, as Windows editors write at the start of a
// file, is skipped.
class AnswerReader {
 public:
  explicit AnswerReader(std::istream& in) : in_(in) {}

  Answer next(std::string& token) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    constexpr int kEnd = std::char_traits<char>::eof();
    if (pending_) {
      const Answer answer = *pending_;
      token = std::move(pending_token_);
      pending_.reset();
      return answer;
    }
    token.clear();
    if (!in_.good()) return Answer::kEnded;
    std::streambuf& buffer = *in_.rdbuf();
    for (;;) {
      int c = buffer.sgetc();
      while (c != kEnd && is_space(c)) c = buffer.snextc();
      if (c == kEnd) {
        in_.setstate(std::ios::eofbit | std::ios::failbit);
        return Answer::kEnded;
      }
      bool too_long = false;
      for (; c != kEnd && !is_space(c); c = buffer.snextc()) {
        if (token.size() < kMaxAnswerBytes) {
          token.push_back(static_cast<char>(c));
          if (at_start_ && token == kByteOrderMark) token.clear();
        } else {
          too_long = true;
        }
      }
      if (c == kEnd) in_.setstate(std::ios::eofbit);
      at_start_ = false;
      if (too_long) return Answer::kTooLong;
      if (!token.empty()) return Answer::kRead;
      // The mark stood alone before white space: the answer follows it.
    }
  }

  // The answers that follow token on its line while joins(token, next) says
  // they belong to it, joined to it with a space; the first that does not is
  // kept for the next question.
  template <class Joins>
  void join_rest_of_line(std::string& token, Joins joins) {
    constexpr int kEnd = std::char_traits<char>::eof();
    std::streambuf& buffer = *in_.rdbuf();
    while (!pending_ && in_.good()) {
      int c = buffer.sgetc();
      while (c == ' ' || c == '\t') c = buffer.snextc();
      if (c == kEnd || is_space(c)) return;  // the line ends here
      std::string following;
      const Answer answer = next(following);
      if (answer == Answer::kRead && joins(token, following)) {
        token += ' ';
        token += following;
      } else {
        pending_ = answer;
        pending_token_ = std::move(following);
      }
    }
  }

  // After a rejected answer: the rest of its line was typed after a mistake.
  // A line ends at "\n", "\r\n" or a lone "\r" (old Mac files); the "\n"
  // after a "\r" is white space that the next answer skips.
  void drop_rest_of_line() {
    constexpr int kEnd = std::char_traits<char>::eof();
    if (pending_) {
      // What was read ahead is on the same line.
      pending_.reset();
      pending_token_.clear();
    }
    std::streambuf& buffer = *in_.rdbuf();
    for (int c = buffer.sgetc(); c != kEnd; c = buffer.snextc()) {
      if (c == '\n' || c == '\r') {
        buffer.sbumpc();
        return;
      }
    }
    in_.setstate(std::ios::eofbit);
  }

 private:
  std::istream& in_;
  bool at_start_ = true;
  std::optional<Answer> pending_;  // an answer read ahead by join_rest_of_line
  std::string pending_token_;
};

// No answer joins the one before it.
bool stands_alone(const std::string&, const std::string&) { return false; }

// An amount typed with spaces between its parts, "1조 2000억", arrives as
// several answers; a following one that ends with a unit and makes one
// amount with those before is part of it (no other answer ends with a unit).
bool continues_amount(const std::string& amount, const std::string& following) {
  return ends_with_amount_unit(following) && parse_amount_eok(amount + " " + following);
}

// Takes the given value, or reads answers until one is accepted.
template <class Value, class Parse, class Joins = decltype(&stands_alone)>
bool ask(AnswerReader& reader, std::ostream& out, std::ostream& err,
         const std::optional<Value>& given, const std::string& prompt, const std::string& rejection,
         Parse parse, Value& target, Joins joins = &stands_alone) {
  if (given) {
    target = *given;
    return true;
  }
  for (;;) {
    out << prompt << std::flush;
    std::string token;
    const Answer answer = reader.next(token);
    if (answer == Answer::kEnded) return false;
    if (answer == Answer::kRead) {
      reader.join_rest_of_line(token, joins);
      if (auto value = parse(token)) {
        target = *value;
        return true;
      }
    }
    write_error(err, rejection);
    reader.drop_rest_of_line();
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
std::string start_rejection() { return whole_number_rejection("시작 별은", STAR_SLOTS); }
std::string target_rejection() { return whole_number_rejection("목표 별은", STAR_SLOTS); }
std::string nojak_rejection() { return amount_rejection("노작값은"); }

std::string event_rejection() {
  std::string numbers;
  for (int e = 0; e < kEventCount; ++e) numbers += (e > 0 ? ", " : "") + std::to_string(e);
  return "이벤트는 " + numbers + " 중 하나로 입력하세요.";
}

std::optional<int> parse_level(std::string_view token) { return parse_int_in(token, 0, kMaxLevel); }

std::optional<int> parse_star(std::string_view token) { return parse_int_in(token, 0, STAR_SLOTS); }

std::optional<int> parse_event(std::string_view token) { return parse_int_in(token, 0, kMaxEvent); }

std::optional<double> parse_nojak(std::string_view token) { return parse_amount_eok(token); }

bool run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const GivenValues& given,
                  RunSettings& settings) {
  AnswerReader reader(in);
  return ask(reader, out, err, given.level, "렙제 : ", level_rejection(), parse_level,
             settings.level) &&
         ask(reader, out, err, given.stari, "시작 별 : ", start_rejection(), parse_star,
             settings.stari) &&
         ask(reader, out, err, given.starf, "목표 별 : ", target_rejection(), parse_star,
             settings.starf) &&
         ask(reader, out, err, given.nojak, "노작값(억)  : ", nojak_rejection(), parse_nojak,
             settings.nojak, &continues_amount) &&
         ask(reader, out, err, given.event, event_prompt(), event_rejection(), parse_event,
             settings.event);
}
