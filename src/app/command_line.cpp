/*
 * Parses the command line into a CommandLine with getopt_long over a fixed option table, writing a
 * Korean error message and returning false at the first problem. Plain numbers are range-checked
 * here. The five values the dialogue would otherwise ask for are parsed with the dialogue's own
 * parsers and messages and stored as given values. After the scan, the function rejects leftover
 * words, rejects --json without all five values, and checks the discounts against the events. The
 * same file builds the usage line and help text from the limits the parsers use, so ranges shown
 * match the ranges accepted.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <cassert>
#include <charconv>
#include <string_view>
#include <vector>

#include "app/amount.h"
#include "model/events.h"
#include "model/run_tables.h"
#include "model/star_rules.h"
#include "sampling/tally.h"

namespace {

// Ids start at 1000 so that no long option can be confused with the short option 'h' or with
// getopt's '?' and ':' returns.
enum OptionId {
  kSeed = 1000,
  kTrials,
  kThreads,
  kLevel,
  kStart,
  kTarget,
  kNojak,
  kEvent,
  kStc,
  kMvp,
  kPcbang,
  kExact,
  kJson,
  kHistogram,
  kHelp,
  kVersion,
};

// The all-null entry ends the table; both getopt_long and the lookup in bad_option_message stop on
// it.
const option kOptions[] = {
    {"seed", required_argument, nullptr, kSeed},
    {"trials", required_argument, nullptr, kTrials},
    {"threads", required_argument, nullptr, kThreads},
    {"level", required_argument, nullptr, kLevel},
    {"start", required_argument, nullptr, kStart},
    {"target", required_argument, nullptr, kTarget},
    {"nojak", required_argument, nullptr, kNojak},
    {"event", required_argument, nullptr, kEvent},
    {"stc", required_argument, nullptr, kStc},
    {"mvp", required_argument, nullptr, kMvp},
    {"pcbang", required_argument, nullptr, kPcbang},
    {"exact", no_argument, nullptr, kExact},
    {"json", no_argument, nullptr, kJson},
    {"histogram", no_argument, nullptr, kHistogram},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal token in [low, high]; no sign, no spaces, no suffix.
bool parse_unsigned(std::string_view text, std::uint64_t low, std::uint64_t high,
                    std::uint64_t& value) {
  const char* end = text.data() + text.size();
  // from_chars takes no sign and no leading space. A number too large for 64 bits sets ec. ptr ==
  // end rejects a trailing suffix: "12x" stops at 'x' and fails.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc{} && ptr == end && value >= low && value <= high;
}

std::string range_error(const char* name, std::string_view value, std::uint64_t low,
                        std::uint64_t high) {
  return std::string("--") + name + " 값이 올바르지 않습니다: '" + std::string(value) + "' (" +
         std::to_string(low) + "부터 " + std::to_string(high) + "까지의 정수)";
}

// The five dialogue values take the dialogue's own checks and messages.
template <class Value, class Parse>
bool take_value(const char* name, const char* text, Parse parse, const std::string& rejection,
                std::optional<Value>& target, std::string& error) {
  // parse returns an optional; an empty one means rejection, and the dialogue's rejection text is
  // appended to the message.
  if (auto value = parse(text)) {
    target = *value;
    return true;
  }
  error = std::string("--") + name + " 값이 올바르지 않습니다: '" + text + "'. " + rejection;
  return false;
}

// The value is range-checked as a 64-bit number before the cast, so the cast keeps it whole as
// long as high fits in Number.
template <class Number>
bool take_number(const char* name, const char* text, std::uint64_t low, std::uint64_t high,
                 Number& target, std::string& error) {
  std::uint64_t value = 0;
  if (!parse_unsigned(text, low, high, value)) {
    error = range_error(name, text, low, high);
    return false;
  }
  target = static_cast<Number>(value);
  return true;
}

// What is wrong with an option that getopt refused, worked out from the
// argument and the table: getopt's own return value tells less, and not the
// same on every C library. short_option is getopt's optopt.
std::string bad_option_message(std::string_view arg, int short_option) {
  if (arg.substr(0, 2) != "--") {  // one letter of a cluster such as -hx
    // optopt names the refused letter when it is in 1..127; otherwise the second character of the
    // argument is used, and '?' if there is none.
    const char letter = short_option > 0 && short_option < 128 ? static_cast<char>(short_option)
                        : arg.size() > 1                       ? arg[1]
                                                               : '?';
    return std::string("알 수 없는 옵션입니다: -") + letter;
  }
  const std::string_view body = arg.substr(2);
  const std::size_t equals = body.find('=');
  // Any "=value" part is cut off so that only the name is matched.
  const std::string_view name = body.substr(0, equals);
  std::vector<const option*> matches;
  // An exact name wins at once; otherwise every option starting with the typed name is collected,
  // as getopt_long accepts unambiguous abbreviations. "--t" matches trials, threads and target and
  // is ambiguous, while "--th" gives threads alone. An empty name skips the loop and is reported
  // as unknown.
  for (const option* o = kOptions; o->name != nullptr && !name.empty(); ++o) {
    const std::string_view candidate = o->name;
    if (candidate == name) {
      matches = {o};
      break;
    }
    if (candidate.substr(0, name.size()) == name) matches.push_back(o);
  }
  if (matches.empty()) return "알 수 없는 옵션입니다: --" + std::string(name);
  if (matches.size() > 1) {
    std::string names;
    for (const option* o : matches)
      names += std::string(names.empty() ? "" : ", ") + "--" + o->name;
    return "옵션 이름이 모호합니다: --" + std::string(name) + " (" + names +
           " 가운데 어느 것인지 이름을 더 쓰세요)";
  }
  const std::string full = std::string("--") + matches.front()->name;
  // A refused option that takes no value can only have been given one with "=".
  if (matches.front()->has_arg == no_argument) {
    return full + " 옵션은 값을 받지 않습니다: '" + std::string(arg) + "'";
  }
  // The remaining case is a required value that is missing. The full name is added when the user
  // typed an abbreviation.
  return "옵션에 값이 필요합니다: " + std::string(arg) +
         (name == matches.front()->name ? "" : " (" + full + ")");
}

// What of the discounts can be checked before the dialogue: all of it when
// the event is given, otherwise whether any event can take them at all.
std::string check_discounts_before_dialogue(const CommandLine& options) {
  // With an event given, the check is complete. Without one, an empty result from any event is
  // enough, and if every event fails, the error from event 0 is returned.
  if (options.given.event)
    return check_discounts(*options.given.event, options.mvp, options.pcbang);
  std::string first_error;
  for (int event = 0; event <= kMaxEvent; ++event) {
    std::string error = check_discounts(event, options.mvp, options.pcbang);
    if (error.empty()) return {};
    if (first_error.empty()) first_error = std::move(error);
  }
  return first_error;
}

}  // namespace

bool parse_command_line(int argc, char** argv, CommandLine& options, std::string& error) {
  // On glibc, setting optind to 0 makes getopt re-initialise its internal state, not just restart
  // at argv[1].
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;  // the messages below replace getopt's own
  for (;;) {
    // Before the first call optind is 0, and the first argument read is argv[1].
    const int previous = optind == 0 ? 1 : optind;  // the argument about to be read
    // "+": stop at the first word that is not an option, so that every error
    // names the argument it is about (a permuting scan reorders argv first).
    const int id = getopt_long(argc, argv, "+:h", kOptions, nullptr);
    if (id == -1) break;
    bool ok = true;
    switch (id) {
      case kSeed: {
        std::uint64_t seed = 0;
        // Read into a local of the parser's type, then assigned.
        ok = take_number("seed", optarg, 0, UINT64_MAX, seed, error);
        options.seed = seed;
        break;
      }
      case kTrials:
        ok = take_number("trials", optarg, 1, kMaxTrials, options.trials, error);
        break;
      case kThreads:
        ok = take_number("threads", optarg, 1, kMaxThreads, options.threads, error);
        break;
      case kLevel:
        ok =
            take_value("level", optarg, parse_level, level_rejection(), options.given.level, error);
        break;
      case kStart:
        ok = take_value("start", optarg, parse_star, start_rejection(), options.given.stari, error);
        break;
      case kTarget:
        ok = take_value("target", optarg, parse_star, target_rejection(), options.given.starf,
                        error);
        break;
      case kNojak:
        ok =
            take_value("nojak", optarg, parse_nojak, nojak_rejection(), options.given.nojak, error);
        break;
      case kEvent:
        ok =
            take_value("event", optarg, parse_event, event_rejection(), options.given.event, error);
        break;
      case kStc:
        ok = take_number("stc", optarg, 0, kMaxStc, options.stc, error);
        break;
      case kMvp:
        ok = take_number("mvp", optarg, 0, kMaxMvp, options.mvp, error);
        break;
      case kPcbang:
        ok = take_number("pcbang", optarg, 0, kMaxPcbang, options.pcbang, error);
        break;
      case kExact:
        options.exact = true;
        break;
      case kJson:
        options.json = true;
        break;
      case kHistogram:
        options.histogram = true;
        break;
      case kHelp:
      // 'h' is the only short option in the option string.
      case 'h':
        options.help = true;
        break;
      case kVersion:
        options.version = true;
        break;
      default:
        // previous indexes the argument getopt was reading when it refused, so the message can be
        // worked out from its text.
        error = bad_option_message(previous < argc ? argv[previous] : "", optopt);
        return false;
    }
    if (!ok) return false;
  }
  // Because the scan stops at the first non-option word, any word left over is reported here,
  // including one placed before later options.
  if (optind < argc) {
    error = std::string("알 수 없는 인자입니다: ") + argv[optind] +
            " (옵션이 아닌 낱말입니다. 값은 --level 150처럼 옵션 뒤에 씁니다)";
    return false;
  }
  // Presumably because no prompt is wanted with --json, all five values must have been given,
  // checked through given.complete().
  if (options.json && !options.given.complete()) {
    error =
        "--json에는 다섯 값이 모두 옵션으로 필요합니다: --level, --start, --target, --nojak, "
        "--event";
    return false;
  }
  // Checked after the scan, so --event, --mvp and --pcbang may appear in any order.
  error = check_discounts_before_dialogue(options);
  return error.empty();
}

std::string check_discounts(int event, int mvp, int pcbang) {
  assert(event >= 0 && event <= kMaxEvent);
  // Tests mvp and pcbang alone first, with a band built with no event discount, so that case gets
  // its own message. Then each band of the event's rule is tested, and the first band whose
  // combined percent is negative is named.
  const PriceBand no_event_discount{STAR_SLOTS - 1, true, 0};
  if (band_percent(no_event_discount, mvp, pcbang) < 0) {
    return "--mvp와 --pcbang의 할인을 합하면 100%를 넘습니다: 비용 배율이 음수가 됩니다.";
  }
  for (const PriceBand& band : event_rule(event).bands) {
    if (band_percent(band, mvp, pcbang) < 0) {
      return "이벤트 " + std::to_string(event) + "의 " + std::to_string(band.percent_off) +
             "% 할인까지 합하면 할인이 100%를 넘습니다: --mvp나 --pcbang을 줄이세요.";
    }
  }
  return {};
}

std::string usage_line() {
  return "사용법: enhsim [--level L] [--start S] [--target T] [--nojak V] [--event E] [--stc N] "
         "[--mvp N] [--pcbang N] [--seed N] [--trials N] [--threads N] [--exact] [--json] "
         "[--histogram] [-h|--help] [--version]";
}

namespace {

// "이벤트 0: 없음, 1: 30%할인, ...", from the event definitions.
std::string event_list() {
  // Built from kEvents, so the list follows the event definitions.
  std::string list = "이벤트";
  for (int e = 0; e < kEventCount; ++e) {
    list += (e > 0 ? ", " : " ") + std::to_string(e) + ": " + kEvents[e].label;
  }
  return list;
}

}  // namespace

// Ranges and defaults come from the same constants the parsers check against, so the text stays in
// step with what is accepted.
std::string help_text() {
  return usage_line() +
         "\n\n"
         "강화 비용을 몬테카를로 시뮬레이션으로 추정합니다. 다섯 값(렙제, 시작 별, 목표 별, "
         "노작값,\n"
         "이벤트)을 옵션으로 주면 그 질문은 건너뛰고, 다섯 값을 모두 주면 묻지 않고 바로 실행하며\n"
         "키 입력도 기다리지 않습니다.\n\n"
         "  --level L      렙제, 0부터 " +
         std::to_string(kMaxLevel) +
         "까지 (기본: 질문)\n"
         "  --start S      시작 별, 0부터 " +
         std::to_string(kTopStar) +
         "까지 (기본: 질문)\n"
         "  --target T     목표 별, 0부터 " +
         std::to_string(kTopStar) +
         "까지 (기본: 질문)\n"
         "  --nojak V      노작값(억), " +
         amount_range_text() +
         " (기본: 질문)\n"
         "  --event E      " +
         event_list() +
         " (기본: 질문)\n"
         "  --stc N        성공 확률에 더하는 %p, 0부터 " +
         std::to_string(kMaxStc) + "까지 (기본: " + std::to_string(kDefaultStc) +
         ")\n"
         "  --mvp N        " +
         std::to_string(kLastDiscountedStar) + "성까지의 할인 %, 0부터 " + std::to_string(kMaxMvp) +
         "까지 (기본: " + std::to_string(kDefaultMvp) +
         ")\n"
         "  --pcbang N     추가 할인, 5% 단위, 0부터 " +
         std::to_string(kMaxPcbang) + "까지 (기본: " + std::to_string(kDefaultPcbang) +
         ")\n"
         "  --seed N       난수 시드 (기본: 현재 시각)\n"
         "  --trials N     시뮬레이션 횟수, 1부터 " +
         std::to_string(kMaxTrials) + "까지 (기본: " + std::to_string(TRIALS) +
         ").\n"
         "                 시행 하나에 메모리 " +
         std::to_string(sizeof(TrialRecord)) + "바이트: " + std::to_string(kMaxTrials) +
         "회면 약 1.6GB\n"
         "  --threads N    사용할 스레드 수 (기본: 모든 하드웨어 스레드)\n"
         "  --exact        결과 뒤에 마르코프 연쇄로 계산한 정확한 기댓값과 표준오차를 붙입니다\n"
         "  --json         결과를 JSON 한 줄로 출력합니다 (다섯 값을 모두 옵션으로 주어야 함)\n"
         "  --histogram    결과 뒤에 비용 분포 히스토그램을 붙입니다\n"
         "  --help         이 도움말을 보여 주고 끝냅니다\n"
         "  --version      버전을 보여 주고 끝냅니다\n";
}
