#include "input/command_line.h"

#include <getopt.h>

#include <cassert>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "input/amount.h"
#include "text/text_format.h"
#include "model/events.h"
#include "model/run_tables.h"
#include "model/star_rules.h"
#include "sampling/tally.h"

namespace {

std::string budget_rejection() { return "예산은 " + amount_range_text() + "로 입력하세요."; }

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
  kBudget,
  kBreakdown,
  kCompare,
  kPlot,
  kExact,
  kJson,
  kHistogram,
  kHelp,
  kVersion,
};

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
    {"budget", required_argument, nullptr, kBudget},
    {"breakdown", no_argument, nullptr, kBreakdown},
    {"compare", no_argument, nullptr, kCompare},
    {"plot", required_argument, nullptr, kPlot},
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
  if (auto value = parse(text)) {
    target = *value;
    return true;
  }
  error = std::string("--") + name + " 값이 올바르지 않습니다: '" + text + "'. " + rejection;
  return false;
}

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
    const char letter = short_option > 0 && short_option < 128 ? static_cast<char>(short_option)
                        : arg.size() > 1                       ? arg[1]
                                                               : '?';
    return std::string("알 수 없는 옵션입니다: -") + letter;
  }
  const std::string_view body = arg.substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  std::vector<const option*> matches;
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
  if (matches.front()->has_arg == no_argument) {
    return full + " 옵션은 값을 받지 않습니다: '" + std::string(arg) + "'";
  }
  return "옵션에 값이 필요합니다: " + std::string(arg) +
         (name == matches.front()->name ? "" : " (" + full + ")");
}

// What of the discounts can be checked before the dialogue: all of it when
// the event is given, otherwise whether any event can take them at all.
std::string check_discounts_before_dialogue(const CommandLine& options) {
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
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;  // the messages below replace getopt's own
  for (;;) {
    const int previous = optind == 0 ? 1 : optind;  // the argument about to be read
    // "+": stop at the first word that is not an option, so that every error
    // names the argument it is about (a permuting scan reorders argv first).
    const int id = getopt_long(argc, argv, "+:h", kOptions, nullptr);
    if (id == -1) break;
    bool ok = true;
    switch (id) {
      case kSeed: {
        std::uint64_t seed = 0;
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
      case kBudget:
        ok = take_value("budget", optarg, parse_amount_eok, budget_rejection(), options.budget,
                        error);
        break;
      case kBreakdown:
        options.breakdown = true;
        break;
      case kCompare:
        options.compare = true;
        break;
      case kPlot:
        if (*optarg == '\0') {
          error = "--plot 값이 올바르지 않습니다: 그림을 쓸 파일 이름이 비어 있습니다";
          return false;
        }
        options.plot = optarg;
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
      case 'h':
        options.help = true;
        break;
      case kVersion:
        options.version = true;
        break;
      default:
        error = bad_option_message(previous < argc ? argv[previous] : "", optopt);
        return false;
    }
    if (!ok) return false;
  }
  if (optind < argc) {
    error = std::string("알 수 없는 인자입니다: ") + argv[optind] +
            " (옵션이 아닌 낱말입니다. 값은 --level 150처럼 옵션 뒤에 씁니다)";
    return false;
  }
  if (options.json && !options.given.complete()) {
    error =
        "--json에는 다섯 값이 모두 옵션으로 필요합니다: --level, --start, --target, --nojak, "
        "--event";
    return false;
  }
  error = check_discounts_before_dialogue(options);
  return error.empty();
}

std::string check_discounts(int event, int mvp, int pcbang) {
  assert(event >= 0 && event <= kMaxEvent);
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

std::string usage_line(int columns) {
  static constexpr const char* kPrefix = "사용법: enhsim";
  static constexpr const char* kGroups[] = {
      "[--level L]",   "[--start S]",  "[--target T]",  "[--nojak V]", "[--event E]",
      "[--stc N]",     "[--mvp N]",    "[--pcbang N]",  "[--seed N]",  "[--trials N]",
      "[--threads N]", "[--budget B]", "[--breakdown]", "[--compare]", "[--plot FILE]",
      "[--exact]",     "[--json]",     "[--histogram]", "[-h|--help]", "[--version]"};
  if (columns <= 0) columns = kDefaultHelpColumns;
  // Lines stay short of the last column; later lines start under the first group.
  const int indent = display_width(kPrefix) + 1;
  std::string out = kPrefix;
  int used = indent - 1;
  for (const char* group : kGroups) {
    const int width = display_width(group);
    if (used > indent && used + 1 + width >= columns) {
      out += '\n';
      out.append(static_cast<std::size_t>(indent - 1), ' ');
      used = indent - 1;
    }
    out += ' ';
    out += group;
    used += 1 + width;
  }
  return out;
}

namespace {

// The events, one or two lines each, from the event definitions: what each
// one changes.
std::string event_lines(const std::string& indent) {
  std::string out;
  for (int e = 0; e < kEventCount; ++e) {
    const EventRule& rule = kEvents[e];
    std::vector<std::string> effects;
    const int off = rule.bands.front().percent_off;
    bool same_everywhere = true;
    for (const PriceBand& band : rule.bands) same_everywhere &= band.percent_off == off;
    if (same_everywhere && off > 0) {
      effects.push_back("모든 강화 비용을 " + std::to_string(off) + "% 더 할인");
      effects.push_back(std::to_string(kLastDiscountedStar) +
                        "성까지는 --mvp, --pcbang 할인에 더해서");
    } else {
      int first = 0;
      for (const PriceBand& band : rule.bands) {
        if (band.percent_off > 0) {
          effects.push_back(std::to_string(first) + "~" + std::to_string(band.last_star) +
                            "성 강화 비용을 " + std::to_string(band.percent_off) + "% 더 할인");
        }
        first = band.last_star + 1;
      }
    }
    std::string stars;
    for (int s = 0; s < STAR_SLOTS; ++s) {
      if (rule.certain_stars & star_bit(s))
        stars += (stars.empty() ? "" : ", ") + std::to_string(s);
    }
    if (!stars.empty()) effects.push_back(stars + "성에서 강화가 반드시 성공");
    if (rule.double_step_through >= 0) {
      effects.push_back(std::to_string(rule.double_step_through) +
                        "성까지는 성공하면 별이 두 개 오름");
    }
    // Effects follow the label while the line stays short of the help's width.
    std::string line = indent + std::to_string(e) + ": " + rule.label;
    for (std::size_t k = 0; k < effects.size(); ++k) {
      const std::string joined = (k == 0 ? " - " : ", ") + effects[k];
      if (display_width(line + joined) < kDefaultHelpColumns) {
        line += joined;
      } else {
        out += line + (k == 0 ? "\n" : ",\n");
        line = indent + "   " + effects[k];
      }
    }
    out += line + '\n';
  }
  return out;
}

// "1.6GB"
std::string gigabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fGB", static_cast<double>(bytes) / 1e9);
  return text;
}

}  // namespace

std::string help_text(int columns) {
  const std::string n = std::to_string(kMaxLevel);
  const std::string stars = "0부터 " + std::to_string(kTopStar) + "까지";
  const std::string base = std::to_string(kLastDiscountedStar) + "성까지의";
  const std::string pcbang_top = std::to_string(kMaxPcbang);
  std::string help = usage_line(columns) + "\n\n";
  help +=
      "장비 하나를 시작 별에서 목표 별까지 강화하는 데 드는 비용을 몬테카를로\n"
      "시뮬레이션으로 추정합니다. 다섯 값(렙제, 시작 별, 목표 별, 노작값, 이벤트)을\n"
      "옵션으로 주면 그 질문은 건너뛰고, 다섯 값을 모두 주면 묻지 않고 바로 실행하며\n"
      "키 입력도 기다리지 않습니다.\n\n";
  help += "다섯 값 (주지 않으면 질문합니다)\n";
  help += "  --level L      렙제: 장비의 레벨 제한(착용할 수 있는 레벨), 0부터 " + n +
          "까지.\n"
          "                 강화 한 번의 비용이 이 값으로 정해집니다\n";
  help += "  --start S      시작 별: 강화를 시작하는 별, " + stars + "\n";
  help += "  --target T     목표 별: 이 별에 이르면 멈춥니다, " + stars + "\n";
  help +=
      "  --nojak V      노작값: 강화하지 않은 교체용 장비 하나의 가치(억 단위).\n"
      "                 장비가 파괴될 때마다 평균값에 더해집니다.\n";
  help += "                 " + amount_range_text() + "\n";
  help += "  --event E      이벤트:\n" + event_lines(std::string(19, ' ')) + "\n";
  help += "확률과 할인\n";
  help += "  --stc N        stc: 모든 강화 시도의 성공 확률에 더하는 %p,\n";
  help += "                 0부터 " + std::to_string(kMaxStc) +
          "까지 (기본: " + std::to_string(kDefaultStc) + ")\n";
  help += "  --mvp N        mvp: " + base + " 강화 비용 할인 %, 0부터 " + std::to_string(kMaxMvp) +
          "까지 (기본: " + std::to_string(kDefaultMvp) + ")\n";
  help += "  --pcbang N     pcbang: " + base + " 강화 비용 추가 할인, 5% 단위의 단계 수,\n";
  help += "                 0부터 " + pcbang_top + "까지: 1이면 5%, " + pcbang_top + "이면 " +
          std::to_string(5 * kMaxPcbang) + "% (기본: " + std::to_string(kDefaultPcbang) + ").\n";
  help += "                 할인을 모두 합해 100%를 넘으면 거부합니다\n\n";
  help += "실행\n";
  help += "  --seed N       난수 시드. 같은 시드는 같은 결과를 냅니다 (기본: 현재 시각)\n";
  help += "  --trials N     시뮬레이션 횟수, 1부터 " + std::to_string(kMaxTrials) +
          "까지 (기본: " + std::to_string(TRIALS) + ").\n";
  help += "                 시행 하나에 메모리 " + std::to_string(sizeof(TrialRecord)) +
          "바이트: " + std::to_string(kMaxTrials) + "회면 약 " +
          gigabytes(kMaxTrials * sizeof(TrialRecord)) + "\n";
  help += "  --threads N    스레드 수, 1부터 " + std::to_string(kMaxThreads) +
          "까지 (기본: 모든 하드웨어 스레드).\n";
  help += "                 결과는 스레드 수와 상관없이 같습니다\n\n";
  help += "결정에 쓰는 수치 (결과 뒤에 붙습니다)\n";
  help +=
      "  --budget B     예산 B억으로 목표까지 갈 확률: 강화 비용과 파괴된 장비의\n"
      "                 노작값을 합친 비용이 B억 이하였던 시행의 비율과 표준오차.\n"
      "                 " +
      amount_range_text() + "\n";
  help +=
      "  --breakdown    별마다 시행 하나당 시도·파괴 횟수(정확한 값과 모의 값)와\n"
      "                 그 별이 강화 비용에서 차지하는 비중, 그리고 파괴 없이\n"
      "                 목표에 도달할 확률\n";
  help += "  --compare      같은 시드와 횟수로 이벤트 0~" + std::to_string(kMaxEvent) +
          "을 모두 돌려 한 표로 비교합니다.\n"
          "                 평균값이 가장 낮은 이벤트에 * 표시. 위의 결과는 고른 이벤트\n";
  help +=
      "  --plot FILE    비용의 누적 분포를 SVG 그림 파일로 씁니다(브라우저로 열림).\n"
      "                 일곱 위치와 평균값을 표시하고, --compare면 이벤트마다 곡선,\n"
      "                 --budget이면 예산 선을 함께 그립니다\n\n";
  help +=
      "출력\n"
      "  --exact        결과 뒤에 마르코프 연쇄로 계산한 정확한 기댓값과\n"
      "                 시뮬레이션 평균값의 표준오차를 붙입니다\n"
      "  --json         결과를 JSON 한 줄로 출력합니다 (다섯 값을 모두 옵션으로)\n"
      "  --histogram    결과 뒤에 비용 분포 히스토그램을 붙입니다\n"
      "  -h, --help     이 도움말을 보여 주고 끝냅니다\n"
      "  --version      버전을 보여 주고 끝냅니다\n\n"
      "종료 상태: 0 성공, 1 다섯 값을 읽기 전에 입력이 끝남, 2 잘못된 옵션이나\n"
      "값, 3 결과나 그림 파일을 쓰지 못함, 4 메모리나 스레드가 부족함\n";
  return help;
}
