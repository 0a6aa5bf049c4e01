#include "input/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "input/amount.h"
#include "model/events.h"
#include "model/run_tables.h"
#include "model/star_rules.h"
#include "output/figure_entries.h"
#include "sampling/tally.h"
#include "text/text_format.h"

namespace {

// Where an option's help stands; the sections follow one another in this order.
enum class Section { kValues, kChances, kRun, kDecision, kOutput };

struct OptionEntry;
using Apply = bool (*)(const OptionEntry& entry, const char* value, CommandLine& options,
                       std::string& error);
using Help = std::string (*)(const OptionEntry& entry);

struct OptionEntry {
  const char* name;
  const char* placeholder;  // the value's name in usage and help; nullptr: a switch
  Section section;
  std::uint64_t low, high;  // the range of a whole-number value
  Apply apply;              // stores the value (or the switch) in the options
  Help help;  // the Korean help after the name column; lines after the first are indented
  char short_name = 0;
};

// A whole decimal token in [low, high]; no sign, no spaces, no suffix.
bool parse_unsigned(std::string_view text, std::uint64_t low, std::uint64_t high,
                    std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc{} && ptr == end && value >= low && value <= high;
}

// A whole number in the option's range, stored through store.
template <class Number>
bool take_number(CommandLine& options, const OptionEntry& entry, const char* text, Number& target,
                 std::string& error) {
  std::uint64_t value = 0;
  if (!parse_unsigned(text, entry.low, entry.high, value)) {
    error = std::string("--") + entry.name + " 값이 올바르지 않습니다: '" + escaped_controls(text) +
            "' (" + std::to_string(entry.low) + "부터 " + std::to_string(entry.high) +
            "까지의 정수)";
    options.plain_error = std::to_string(entry.low) + "부터 " + std::to_string(entry.high) +
                          "까지의 정수로 입력하세요.";
    return false;
  }
  target = static_cast<Number>(value);
  return true;
}

// The five dialogue values take the dialogue's own checks and messages.
template <class Value, class Parse>
bool take_value(CommandLine& options, const OptionEntry& entry, const char* text, Parse parse,
                const std::string& rejection, std::optional<Value>& target, std::string& error) {
  if (auto value = parse(text)) {
    target = *value;
    return true;
  }
  error = std::string("--") + entry.name + " 값이 올바르지 않습니다: '" + escaped_controls(text) +
          "'. " + rejection;
  options.plain_error = rejection;
  return false;
}

std::string range_text(const OptionEntry& entry) {
  return std::to_string(entry.low) + "부터 " + std::to_string(entry.high) + "까지";
}

// "1.6GB"
std::string gigabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fGB", static_cast<double>(bytes) / 1e9);
  return text;
}

std::string stars_text() { return "0부터 " + std::to_string(STAR_SLOTS) + "까지"; }

std::string base_discount_text() { return std::to_string(kLastDiscountedStar) + "성까지의"; }

// The help's width, less the name column.
constexpr int kHelpIndent = 17;

// The events, one or two lines each, from the event definitions: what each
// one changes. Lines after the first are indented by the help's layout.
std::string event_lines() {
  const std::string indent = "  ";
  const int width = kDefaultHelpColumns - kHelpIndent;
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
      if (display_width(line + joined) < width) {
        line += joined;
      } else {
        out += '\n' + line + (k == 0 ? "" : ",");
        line = indent + "   " + effects[k];
      }
    }
    out += '\n' + line;
  }
  return out;
}

constexpr std::uint64_t kNoRange = 0;

// The figure whose switch the entry is.
const FigureEntry& figure_of(const OptionEntry& entry) {
  const std::span<const FigureEntry> figures = figure_entries();
  const auto figure = std::find_if(figures.begin(), figures.end(), [&](const FigureEntry& f) {
    return f.option && std::string_view(f.option) == entry.name;
  });
  assert(figure != figures.end());
  return *figure;
}

// A figure's switch, its help the figure's own.
constexpr OptionEntry figure_switch(const char* name, Section section) {
  return {name,
          nullptr,
          section,
          kNoRange,
          kNoRange,
          [](const OptionEntry& entry, const char*, CommandLine& o, std::string&) {
            figure_of(entry).ask(o.figures);
            return true;
          },
          [](const OptionEntry& entry) { return figure_of(entry).help(); }};
}

// Each option once. The order is getopt's, which lists the candidates of an
// ambiguous abbreviation in it; usage and help go section by section.
const OptionEntry kOwnOptions[] = {
    {"seed", "N", Section::kRun, 0, UINT64_MAX,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       std::uint64_t seed = 0;
       if (!take_number(o, entry, value, seed, error)) return false;
       o.seed = seed;
       return true;
     },
     [](const OptionEntry&) -> std::string {
       return "난수 시드. 같은 시드는 같은 결과를 냅니다 (기본: 현재 시각)";
     }},
    {"trials", "N", Section::kRun, 1, kMaxTrials,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_number(o, entry, value, o.trials, error);
     },
     [](const OptionEntry& entry) {
       return "시뮬레이션 횟수, " + range_text(entry) + " (기본: " + std::to_string(TRIALS) +
              ").\n시행 하나에 메모리 " + std::to_string(sizeof(TrialRecord)) +
              "바이트: " + std::to_string(entry.high) + "회면 약 " +
              gigabytes(entry.high * sizeof(TrialRecord));
     }},
    {"threads", "N", Section::kRun, 1, kMaxThreads,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_number(o, entry, value, o.threads, error);
     },
     [](const OptionEntry& entry) {
       return "스레드 수, " + range_text(entry) +
              " (기본: 모든 하드웨어 스레드).\n결과는 스레드 수와 상관없이 같습니다";
     }},
    {"level", "L", Section::kValues, kNoRange, kNoRange,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_value(o, entry, value, parse_level, level_rejection(), o.given.level, error);
     },
     [](const OptionEntry&) {
       return "렙제: 장비의 레벨 제한(착용할 수 있는 레벨), 0부터 " + std::to_string(kMaxLevel) +
              "까지.\n강화 한 번의 비용이 이 값으로 정해집니다";
     }},
    {"start", "S", Section::kValues, kNoRange, kNoRange,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_value(o, entry, value, parse_star, start_rejection(), o.given.stari, error);
     },
     [](const OptionEntry&) { return "시작 별: 강화를 시작하는 별, " + stars_text(); }},
    {"target", "T", Section::kValues, kNoRange, kNoRange,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_value(o, entry, value, parse_star, target_rejection(), o.given.starf, error);
     },
     [](const OptionEntry&) { return "목표 별: 이 별에 이르면 멈춥니다, " + stars_text(); }},
    {"nojak", "V", Section::kValues, kNoRange, kNoRange,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_value(o, entry, value, parse_nojak, nojak_rejection(), o.given.nojak, error);
     },
     [](const OptionEntry&) {
       return "노작값: 강화하지 않은 교체용 장비 하나의 가치(억 단위).\n장비가 파괴될 때마다 "
              "평균값에 더해집니다.\n" +
              amount_range_text() + ".\n" + amount_forms_text();
     }},
    {"event", "E", Section::kValues, kNoRange, kNoRange,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_value(o, entry, value, parse_event, event_rejection(), o.given.event, error);
     },
     [](const OptionEntry&) { return "이벤트:" + event_lines(); }},
    {"plan", "FILE", Section::kValues, kNoRange, kNoRange,
     [](const OptionEntry&, const char* value, CommandLine& o, std::string& error) {
       if (*value == '\0') {
         error = "--plan 값이 올바르지 않습니다: 세트 파일 이름이 비어 있습니다";
         return false;
       }
       o.plan = value;
       return true;
     },
     [](const OptionEntry&) -> std::string {
       return "세트 파일: 여러 장비를 한 번에 계산합니다. 한 줄에 항목 하나:\n"
              "렙제 시작 별 목표 별 노작값 [이벤트] [stc=N] [mvp=N]\n"
              "[pcbang=N] [\"이름\"]. '-'이면 표준 입력에서 읽습니다.\n"
              "다섯 값은 묻지 않고 그 옵션과 함께 쓸 수 없습니다.\n"
              "항목마다의 결과와 세트 전체 총비용의 분포를 냅니다";
     }},
    {"stc", "N", Section::kChances, 0, kMaxStc,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_number(o, entry, value, o.stc, error);
     },
     [](const OptionEntry& entry) {
       return "stc: 모든 강화 시도의 성공 확률에 더하는 %p,\n" + range_text(entry) +
              " (기본: " + std::to_string(kDefaultStc) + ")";
     }},
    {"mvp", "N", Section::kChances, 0, kMaxMvp,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_number(o, entry, value, o.mvp, error);
     },
     [](const OptionEntry& entry) {
       return "mvp: " + base_discount_text() + " 강화 비용 할인 %, " + range_text(entry) +
              " (기본: " + std::to_string(kDefaultMvp) + ")";
     }},
    {"pcbang", "N", Section::kChances, 0, kMaxPcbang,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_number(o, entry, value, o.pcbang, error);
     },
     [](const OptionEntry& entry) {
       const std::string top = std::to_string(entry.high);
       return "pcbang: " + base_discount_text() + " 강화 비용 추가 할인, 5% 단위의 단계 수,\n" +
              range_text(entry) + ": 1이면 5%, " + top + "이면 " + std::to_string(5 * entry.high) +
              "% (기본: " + std::to_string(kDefaultPcbang) +
              ").\n할인을 모두 합해 100%를 넘으면 거부합니다";
     }},
    {"budget", "B", Section::kDecision, kNoRange, kNoRange,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       return take_value(o, entry, value, parse_amount_eok, budget_rejection(), o.figures.budget,
                         error);
     },
     [](const OptionEntry&) {
       return "예산 B억으로 목표까지 갈 확률: 강화 비용과 파괴된 장비의\n노작값을 합친 비용이 "
              "B억 이하였던 시행의 비율과\n그 95% 구간, 표준오차. 예: --budget 300.\n" +
              amount_range_text() + ".\n" + amount_forms_text();
     }},
    {"spares", "K", Section::kDecision, 0, kMaxSpares,
     [](const OptionEntry& entry, const char* value, CommandLine& o, std::string& error) {
       std::int64_t spares = 0;
       if (!take_number(o, entry, value, spares, error)) return false;
       o.figures.spares = spares;
       return true;
     },
     [](const OptionEntry& entry) {
       return "교체용 장비가 K개 있을 때 그것으로 충분할 확률: 파괴 K번\n이하로 목표에 도달할 "
              "확률(정확한 값과 모의 값),\n" +
              range_text(entry) + ". 예: --spares 3";
     }},
    figure_switch("breakdown", Section::kDecision),
    figure_switch("compare", Section::kDecision),
    figure_switch("ladder", Section::kDecision),
    {"plot", "FILE", Section::kDecision, kNoRange, kNoRange,
     [](const OptionEntry&, const char* value, CommandLine& o, std::string& error) {
       if (*value == '\0') {
         error = "--plot 값이 올바르지 않습니다: 그림을 쓸 파일 이름이 비어 있습니다";
         return false;
       }
       // "--plot --json" took the next option for the name, and "-" reads
       // as standard output, which the chart is never written to.
       const std::string_view name = value;
       if (name == "-" || name.substr(0, 2) == "--") {
         error = "--plot 값이 올바르지 않습니다: '" + escaped_controls(name) +
                 "'. 그림을 쓸 파일 이름이 와야 합니다 (그런 이름의 파일이면 ./" +
                 escaped_controls(name) + "처럼 쓰세요)";
         return false;
       }
       o.plot = value;
       return o.figures.chart = true;
     },
     [](const OptionEntry&) -> std::string {
       return "비용의 누적 분포를 SVG 그림 파일로 씁니다(브라우저로 열림).\n일곱 위치와 평균값을 "
              "표시하고, --compare면 이벤트마다 곡선,\n--budget이면 예산 선을 함께 그립니다. "
              "노작값이 0이 아니면\n총비용(실선)과 강화 비용(점선) 곡선을 함께 그립니다";
     }},
    figure_switch("exact", Section::kOutput),
    {"json", nullptr, Section::kOutput, kNoRange, kNoRange,
     [](const OptionEntry&, const char*, CommandLine& o, std::string&) {
       o.format = OutputFormat::kJson;
       return true;
     },
     [](const OptionEntry&) -> std::string {
       return "결과를 JSON 한 줄로 출력합니다 (다섯 값을 모두 옵션으로)";
     }},
    figure_switch("histogram", Section::kOutput),
    {"help", nullptr, Section::kOutput, kNoRange, kNoRange,
     [](const OptionEntry&, const char*, CommandLine& o, std::string&) { return o.help = true; },
     [](const OptionEntry&) -> std::string { return "이 도움말을 보여 주고 끝냅니다"; }, 'h'},
    {"version", nullptr, Section::kOutput, kNoRange, kNoRange,
     [](const OptionEntry&, const char*, CommandLine& o, std::string&) { return o.version = true; },
     [](const OptionEntry&) -> std::string { return "버전을 보여 주고 끝냅니다"; }},
};

// The table with the switch of every figure it does not place itself, at
// the end of the figures' section.
const std::vector<OptionEntry>& option_table() {
  static const std::vector<OptionEntry> table = [] {
    std::vector<OptionEntry> out(std::begin(kOwnOptions), std::end(kOwnOptions));
    for (const FigureEntry& figure : figure_entries()) {
      if (!figure.option) continue;
      const auto placed = std::find_if(out.begin(), out.end(), [&](const OptionEntry& entry) {
        return std::string_view(entry.name) == figure.option;
      });
      if (placed == out.end()) out.push_back(figure_switch(figure.option, Section::kDecision));
    }
    return out;
  }();
  return table;
}

// Ids getopt returns for long options: the table's index past every char.
constexpr int kFirstOptionId = 1000;

// getopt's table, from ours.
const std::vector<option>& getopt_options() {
  static const std::vector<option> table = [] {
    std::vector<option> out;
    for (std::size_t k = 0; k < option_table().size(); ++k) {
      out.push_back({option_table()[k].name,
                     option_table()[k].placeholder ? required_argument : no_argument, nullptr,
                     kFirstOptionId + static_cast<int>(k)});
    }
    out.push_back({nullptr, 0, nullptr, 0});
    return out;
  }();
  return table;
}

// getopt's short options: "+" stops at the first word that is not an option,
// so that every error names the argument it is about (a permuting scan
// reorders argv first); ":" reports a missing value apart from an unknown option.
const std::string& getopt_short_options() {
  static const std::string letters = [] {
    std::string out = "+:";
    for (const OptionEntry& entry : option_table()) {
      if (entry.short_name) {
        out += entry.short_name;
        if (entry.placeholder) out += ':';
      }
    }
    return out;
  }();
  return letters;
}

const OptionEntry* entry_for_short(int letter) {
  for (const OptionEntry& entry : option_table()) {
    if (entry.short_name != 0 && entry.short_name == letter) return &entry;
  }
  return nullptr;
}

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn a into b (optimal string alignment).
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The options a mistyped name was most likely meant to be: those nearest to
// it, and only when near enough that the guess is likely right: at most two
// edits, and fewer than half the letters of the option's name, so that a
// short name such as "stc" is not offered for any three letters.
std::vector<const OptionEntry*> nearest_options(std::string_view name) {
  std::vector<const OptionEntry*> nearest;
  std::size_t best = 2;
  for (const OptionEntry& entry : option_table()) {
    const std::string_view candidate = entry.name;
    // Lengths apart by more than two need more than two edits; skipping them
    // also keeps a long argument from costing its length times the name's.
    if (name.size() > candidate.size() + 2 || candidate.size() > name.size() + 2) continue;
    const std::size_t distance = edit_distance(name, candidate);
    if (distance > best || 2 * distance >= candidate.size()) continue;
    if (distance < best) nearest.clear();
    best = distance;
    nearest.push_back(&entry);
  }
  return nearest;
}

// "알 수 없는 옵션입니다: '--lvl'. 혹시 '--level'?"
std::string unknown_option_message(std::string_view name) {
  std::string message = "알 수 없는 옵션입니다: '--" + escaped_controls(name) + "'";
  const std::vector<const OptionEntry*> nearest = nearest_options(name);
  for (std::size_t k = 0; k < nearest.size(); ++k) {
    message += std::string(k == 0 ? ". 혹시 '--" : " 또는 '--") + nearest[k]->name + "'";
  }
  return nearest.empty() ? message : message + "?";
}

// What is wrong with an option that getopt refused, worked out from the
// argument and the table: getopt's own return value tells less, and not the
// same on every C library. short_option is getopt's optopt. Whatever of the
// argument a message repeats has its control characters escaped: it is
// written to a terminal.
std::string bad_option_message(std::string_view arg, int short_option) {
  if (arg.substr(0, 2) != "--") {  // one letter of a cluster such as -hx
    const char letter = short_option > 0 && short_option < 128 ? static_cast<char>(short_option)
                        : arg.size() > 1                       ? arg[1]
                                                               : '?';
    return "알 수 없는 옵션입니다: '-" + escaped_controls(std::string_view(&letter, 1)) + "'";
  }
  const std::string_view body = arg.substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  std::vector<const OptionEntry*> matches;
  for (const OptionEntry& entry : option_table()) {
    if (name.empty()) break;
    const std::string_view candidate = entry.name;
    if (candidate == name) {
      matches = {&entry};
      break;
    }
    if (candidate.substr(0, name.size()) == name) matches.push_back(&entry);
  }
  if (matches.empty()) return unknown_option_message(name);
  if (matches.size() > 1) {
    std::string names;
    for (const OptionEntry* entry : matches)
      names += std::string(names.empty() ? "" : ", ") + "--" + entry->name;
    return "옵션 이름이 모호합니다: --" + escaped_controls(name) + " (" + names +
           " 가운데 어느 것인지 이름을 더 쓰세요)";
  }
  const std::string full = std::string("--") + matches.front()->name;
  if (!matches.front()->placeholder) {
    return full + " 옵션은 값을 받지 않습니다: '" + escaped_controls(arg) + "'";
  }
  return "옵션에 값이 필요합니다: " + escaped_controls(arg) +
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

// What a set's run cannot take: the five values come from its lines, and
// the figures of one item's way there have no meaning for a sum of items.
std::string plan_conflicts(const CommandLine& options) {
  const GivenValues& g = options.given;
  if (g.level || g.stari || g.starf || g.nojak || g.event) {
    return "--plan에는 다섯 값 옵션(--level, --start, --target, --nojak, --event)을 함께 쓸 수 "
           "없습니다: 값은 세트 파일의 줄마다 씁니다";
  }
  const char* refused = options.figures.ladder      ? "--ladder"
                        : options.figures.spares    ? "--spares"
                        : options.figures.breakdown ? "--breakdown"
                                                    : nullptr;
  if (refused) return std::string("--plan에는 쓸 수 없는 옵션입니다: ") + refused;
  return {};
}

// The table's entries section by section, each section in the table's order.
std::vector<const OptionEntry*> in_sections() {
  std::vector<const OptionEntry*> out;
  for (const OptionEntry& entry : option_table()) out.push_back(&entry);
  std::stable_sort(out.begin(), out.end(), [](const OptionEntry* a, const OptionEntry* b) {
    return a->section < b->section;
  });
  return out;
}

// "--level L", "-h, --help"
std::string help_name(const OptionEntry& entry) {
  std::string out;
  if (entry.short_name) out += std::string("-") + entry.short_name + ", ";
  out += std::string("--") + entry.name;
  if (entry.placeholder) out += std::string(" ") + entry.placeholder;
  return out;
}

// "[--level L]", "[-h|--help]"
std::string usage_group(const OptionEntry& entry) {
  std::string out = "[";
  if (entry.short_name) out += std::string("-") + entry.short_name + "|";
  out += std::string("--") + entry.name;
  if (entry.placeholder) out += std::string(" ") + entry.placeholder;
  return out + "]";
}

const char* section_heading(Section section) {
  switch (section) {
    case Section::kValues:
      return "다섯 값 (주지 않으면 질문합니다)";
    case Section::kChances:
      return "확률과 할인";
    case Section::kRun:
      return "실행";
    case Section::kDecision:
      return "결정에 쓰는 수치 (결과 뒤에 붙습니다)";
    case Section::kOutput:
      break;
  }
  return "출력";
}

}  // namespace

std::string budget_rejection() { return amount_rejection("예산은"); }

bool parse_command_line(int argc, char** argv, CommandLine& options, std::string& error) {
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;  // the messages below replace getopt's own
  for (;;) {
    const int previous = optind == 0 ? 1 : optind;  // the argument about to be read
    const int id =
        getopt_long(argc, argv, getopt_short_options().c_str(), getopt_options().data(), nullptr);
    if (id == -1) break;
    const OptionEntry* entry = nullptr;
    if (id >= kFirstOptionId && id < kFirstOptionId + static_cast<int>(option_table().size())) {
      entry = &option_table()[static_cast<std::size_t>(id - kFirstOptionId)];
    } else if (id != '?' && id != ':') {
      entry = entry_for_short(id);
    }
    if (!entry) {
      error = bad_option_message(previous < argc ? argv[previous] : "", optopt);
      return false;
    }
    if (!entry->apply(*entry, optarg, options, error)) return false;
  }
  if (optind < argc) {
    error = "알 수 없는 인자입니다: " + escaped_controls(argv[optind]) +
            " (옵션이 아닌 낱말입니다. 값은 --level 150처럼 옵션 뒤에 씁니다)";
    return false;
  }
  if (options.plan) {
    error = plan_conflicts(options);
    return error.empty();
  }
  if (options.format == OutputFormat::kJson && !options.given.complete()) {
    error =
        "--json에는 다섯 값이 모두 옵션으로 필요합니다: --level, --start, --target, --nojak, "
        "--event";
    return false;
  }
  error = check_discounts_before_dialogue(options);
  return error.empty();
}

RunSettings fixed_settings(const CommandLine& options) {
  RunSettings settings;
  settings.stc = options.stc;
  settings.mvp = options.mvp;
  settings.pcbang = options.pcbang;
  return settings;
}

RunRequest make_request(const CommandLine& options, const RunSettings& settings,
                        std::uint64_t clock_seed) {
  RunRequest request;
  request.settings = settings;
  request.trials = options.trials;
  request.seed = options.seed ? *options.seed : clock_seed;
  request.threads =
      options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  request.figures = options.figures;
  return request;
}

PlanRequest make_plan_request(const CommandLine& options, std::vector<PlanItem> items,
                              std::uint64_t clock_seed) {
  assert(!items.empty() && items.size() <= kMaxPlanItems);
  const RunRequest single = make_request(options, fixed_settings(options), clock_seed);
  PlanRequest request;
  request.items = std::move(items);
  request.trials = single.trials;
  request.seed = single.seed;
  request.threads = single.threads;
  request.budget = options.figures.budget;
  request.histogram = options.figures.histogram;
  request.compare = options.figures.compare;
  return request;
}

std::string usage_line(int columns) {
  static constexpr const char* kPrefix = "사용법: enhsim";
  if (columns <= 0) columns = kDefaultHelpColumns;
  // Lines stay short of the last column; later lines start under the first group.
  const int indent = display_width(kPrefix) + 1;
  std::string out = kPrefix;
  int used = indent - 1;
  for (const OptionEntry* entry : in_sections()) {
    const std::string group = usage_group(*entry);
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

std::string help_text(int columns) {
  std::string help = usage_line(columns) + "\n\n";
  help +=
      "장비 하나를 시작 별에서 목표 별까지 강화하는 데 드는 비용을 몬테카를로\n"
      "시뮬레이션으로 추정합니다. 다섯 값(렙제, 시작 별, 목표 별, 노작값, 이벤트)을\n"
      "옵션으로 주면 그 질문은 건너뛰고, 다섯 값을 모두 주면 묻지 않고 바로 실행하며\n"
      "키 입력도 기다리지 않습니다.\n";
  std::optional<Section> section;
  for (const OptionEntry* entry : in_sections()) {
    if (entry->section != section) {
      section = entry->section;
      help += std::string("\n") + section_heading(entry->section) + "\n";
    }
    // The name column, then the help; its later lines under its first.
    const std::string text = entry->help(*entry);
    help += "  " + align_left(help_name(*entry), kHelpIndent - 3) + " ";
    for (char c : text) {
      help += c;
      if (c == '\n') help.append(kHelpIndent, ' ');
    }
    help += '\n';
  }
  help +=
      "\n종료 상태: 0 성공, 1 다섯 값을 읽기 전에 입력이 끝남, 2 잘못된 옵션이나\n"
      "값, 3 결과나 그림 파일을 쓰지 못함, 4 메모리나 스레드가 부족함\n";
  return help;
}

std::vector<std::string> option_names() {
  std::vector<std::string> names;
  for (const OptionEntry& entry : option_table()) names.emplace_back(entry.name);
  return names;
}
