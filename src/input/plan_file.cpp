/*
 * Turns the text of a set file into plan items, one per non-blank line, with each line checked by
 * the dialogue's own parsers. parse_plan_text drops a leading byte order mark, cuts the text into
 * lines, and hands each one to split_fields, which yields its fields with their quoting and
 * separators. parse_item then reads the four or five values, the stc=, mvp= and pcbang= keys and
 * an optional quoted name into a PlanItem, and checks the discounts. The first fault stops the
 * whole parse with a message that starts with the line's number. read_plan_stream supplies the
 * text from a stream, with a size cap.
 */
#include "input/plan_file.h"

#include <array>
#include <cassert>
#include <charconv>
#include <optional>

#include "input/dialogue.h"
#include "model/events.h"
#include "text/text_format.h"

namespace {

// One field of a line, as split_fields cuts it; quoted marks a name written between double quotes,
// whose text excludes the quotes.
struct Field {
  std::string text;
  bool quoted = false;
  bool after_comma = false;  // a comma, not blanks alone, ends the field before it
};

std::string line_prefix(int line) { return std::to_string(line) + "번째 줄"; }

// "3번째 줄, 목표 별: …"
std::string field_error(int line, std::string_view field, std::string_view message) {
  return line_prefix(line) + ", " + std::string(field) + ": " + std::string(message);
}

std::string line_error(int line, std::string_view message) {
  return line_prefix(line) + ": " + std::string(message);
}

// 'text', its control characters escaped for the terminal.
std::string quoted(std::string_view text) {
  std::string out = "'";
  out += escaped_controls(text);
  out += '\'';
  return out;
}

// Carriage return and newline are left out because parse_plan_text has already cut the lines at
// them.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The fields of one line, the comment cut off. A comma ends a field, so two
// with nothing between them leave a field out, which is refused rather than
// read as the next value in its place.
bool split_fields(std::string_view line, int number, std::vector<Field>& fields,
                  std::string& error) {
  // The vector is reused for every line, so the previous line's fields must go.
  fields.clear();
  Field current;
  bool in_field = false;
  bool after_comma = false;
  // Pushes only when a field is open, so a run of blanks adds nothing; each field is kept and
  // current starts empty again.
  const auto close = [&] {
    if (in_field) fields.push_back(std::move(current));
    current = Field{};
    in_field = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // '#' ends the line even inside a field, so "12#x" yields "12"; inside a quoted name it is
    // never seen, because the quote handling jumps to the closing quote.
    if (c == '#') break;
    if (is_blank(c)) {
      close();
      continue;
    }
    if (c == ',') {
      // A leading comma (", 150") or two commas with only blanks between them ("150, ,12") would
      // leave a field out.
      if (!in_field && (after_comma || fields.empty())) {
        error = line_error(number, "쉼표 사이에 빈 칸이 있습니다.");
        return false;
      }
      close();
      after_comma = true;
      continue;
    }
    if (c == '"') {
      if (in_field) {
        error = field_error(number, "이름", "따옴표는 칸의 처음에만 올 수 있습니다.");
        return false;
      }
      // The name runs to the next quote, as there is no escape; "" gives an empty name, which
      // plan_name_error refuses.
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        error = field_error(number, "이름", "따옴표가 닫히지 않았습니다.");
        return false;
      }
      current.text = std::string(line.substr(i + 1, end - i - 1));
      current.quoted = true;
      current.after_comma = after_comma;
      in_field = true;
      // The loop's ++i then steps past the closing quote.
      i = end;
      if (i + 1 < line.size() && !is_blank(line[i + 1]) && line[i + 1] != ',' &&
          line[i + 1] != '#') {
        error = field_error(number, "이름",
                            "닫는 따옴표 뒤에 칸을 나누는 공백이나 쉼표가 와야 합니다.");
        return false;
      }
      after_comma = false;
      continue;
    }
    // Whether a comma came before a field is recorded only at its first character.
    if (!in_field) current.after_comma = after_comma;
    current.text += c;
    in_field = true;
    after_comma = false;
  }
  // A trailing comma, as in "150,12,", leaves an empty last field.
  if (after_comma && !in_field) {
    error = line_error(number, "쉼표 사이에 빈 칸이 있습니다.");
    return false;
  }
  close();
  // A line that divides some of its values by commas and others by blanks
  // alone is read wrongly either way: "150 12 17 1,000" would be a 노작값 of
  // 1 and event 000. The keyed fields and the name may still follow the
  // values after a blank.
  bool commas = false;
  bool blanks = false;
  // The first field has no separator before it, so it counts as neither kind.
  for (std::size_t k = 1; k < fields.size(); ++k) {
    if (fields[k].quoted || fields[k].text.find('=') != std::string::npos) continue;
    (fields[k].after_comma ? commas : blanks) = true;
  }
  if (commas && blanks) {
    error = line_error(number,
                       "값을 모두 쉼표로 나누거나 모두 공백으로 나누세요. 금액에는 천 단위 "
                       "쉼표를 쓰지 않습니다(1,000억이 아니라 1000억).");
    return false;
  }
  return true;
}

// One of the five values: the dialogue's check, and its message on refusal.
template <class Value, class Parse>
bool take_value(const Field& field, int line, std::string_view name, Parse parse,
                const std::string& rejection, Value& target, std::string& error) {
  // A quoted field is refused even when its text would parse, so "\"150\"" cannot stand as a
  // level.
  if (!field.quoted) {
    if (auto value = parse(field.text)) {
      target = *value;
      return true;
    }
  }
  error = field_error(line, name, quoted(field.text) + ". " + rejection);
  return false;
}

// A fixed setting given on the line, "stc=5", with the option's range.
struct SettingKey {
  const char* key;
  const char* subject;  // with its particle, for the message
  int high;
  // Lets parse_item store the value in whichever setting the key names.
  int RunSettings::*member;
};
constexpr std::array<SettingKey, 3> kSettingKeys = {{
    {"stc", "stc는", kMaxStc, &RunSettings::stc},
    {"mvp", "mvp는", kMaxMvp, &RunSettings::mvp},
    {"pcbang", "pcbang은", kMaxPcbang, &RunSettings::pcbang},
}};

// "+5" gives 5; "5x" fails because ptr stops short of end; "" and "+" fail on the emptiness test;
// anything above high fails.
std::optional<int> parse_setting(std::string_view text, int high) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < 0 || value > high) {
    return std::nullopt;
  }
  return value;
}

// Bytes 0x80 and up pass, so UTF-8 names such as Hangul are kept.
bool has_control(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

bool take_name(const Field& field, int line, std::string& name, std::string& error) {
  if (std::string fault = plan_name_error(field.text); !fault.empty()) {
    error = field_error(line, "이름", fault);
    return false;
  }
  name = field.text;
  return true;
}

constexpr std::array<const char*, 5> kValueNames = {"렙제", "시작 별", "목표 별", "노작값",
                                                    "이벤트"};

// One item from the fields of its line.
bool parse_item(const std::vector<Field>& fields, int line, const RunSettings& defaults,
                PlanItem& item, std::string& error) {
  // The event is cleared so that a line without a fifth value has none, while stc, mvp and pcbang
  // keep the run's options unless the line sets them.
  item = PlanItem{};
  item.settings = defaults;
  item.settings.event = 0;
  item.line = line;
  RunSettings& s = item.settings;
  const auto is_key = [](const Field& f) {
    return !f.quoted && f.text.find('=') != std::string::npos;
  };
  // The values come first, four of them or five with the event.
  std::size_t values = 0;
  // Counts the leading plain fields, stopping at a name, a key or the fifth; "150 12 17 1000
  // stc=3" gives four values.
  while (values < fields.size() && values < kValueNames.size() && !fields[values].quoted &&
         !is_key(fields[values])) {
    ++values;
  }
  if (values < 4) {
    error = line_error(line,
                       "값이 모자랍니다. 렙제, 시작 별, 목표 별, 노작값과 (없으면 0인) "
                       "이벤트를 차례로 씁니다.");
    return false;
  }
  // The values are checked in order and the first refused one is the one reported.
  if (!take_value(fields[0], line, kValueNames[0], parse_level, level_rejection(), s.level,
                  error) ||
      !take_value(fields[1], line, kValueNames[1], parse_star, start_rejection(), s.stari, error) ||
      !take_value(fields[2], line, kValueNames[2], parse_star, target_rejection(), s.starf,
                  error) ||
      !take_value(fields[3], line, kValueNames[3], parse_nojak, nojak_rejection(), s.nojak,
                  error)) {
    return false;
  }
  if (values == 5 && !take_value(fields[4], line, kValueNames[4], parse_event, event_rejection(),
                                 s.event, error)) {
    return false;
  }
  // One flag per key, so the same key twice on a line is refused instead of the later one silently
  // winning.
  std::array<bool, kSettingKeys.size()> given{};
  for (std::size_t k = values; k < fields.size(); ++k) {
    const Field& field = fields[k];
    if (field.quoted) {
      // Only the last field may be quoted, so a second name is always refused.
      if (k + 1 != fields.size()) {
        error = field_error(line, "이름", "이름은 줄의 마지막 칸이어야 합니다.");
        return false;
      }
      if (!take_name(field, line, item.name, error)) return false;
      continue;
    }
    const std::size_t equals = field.text.find('=');
    const std::string_view key = std::string_view(field.text).substr(0, equals);
    const SettingKey* setting = nullptr;
    for (std::size_t j = 0; j < kSettingKeys.size(); ++j) {
      // Without the '=' test a bare "stc" would match the key; with it, it falls through to the
      // unknown-field message.
      if (equals != std::string::npos && key == kSettingKeys[j].key) {
        setting = &kSettingKeys[j];
        if (given[j]) {
          error = field_error(line, setting->key, "한 줄에 두 번 주어졌습니다.");
          return false;
        }
        given[j] = true;
      }
    }
    if (!setting) {
      error = line_error(line, "알 수 없는 칸입니다: " + quoted(field.text) +
                                   ". 값 다섯 개 뒤에는 stc=, mvp=, pcbang=과 따옴표로 묶은 "
                                   "이름만 올 수 있습니다.");
      return false;
    }
    // The value is everything after the first '='; "stc=" gives "" and "stc==5" gives "=5", both
    // refused by parse_setting.
    const std::string_view text = std::string_view(field.text).substr(equals + 1);
    const auto value = parse_setting(text, setting->high);
    if (!value) {
      error = field_error(line, setting->key,
                          quoted(text) + ". " + setting->subject + " 0부터 " +
                              std::to_string(setting->high) + "까지의 정수로 입력하세요.");
      return false;
    }
    s.*(setting->member) = *value;
  }
  // Run after every key so that the line's own mvp, pcbang and event are judged together.
  if (std::string discounts = check_discounts(s.event, s.mvp, s.pcbang); !discounts.empty()) {
    error = field_error(line, "할인", discounts);
    return false;
  }
  return true;
}

}  // namespace

// Refuses any character that split_fields or the line split would treat as a separator, comment or
// quote.
std::string plan_value_error(std::string_view value) {
  for (const char c : value) {
    if (is_blank(c) || c == ',' || c == '#' || c == '"' || c == '\r' || c == '\n') {
      return "세트에서는 값 안에 공백, 쉼표, #, 따옴표를 쓰지 않습니다. 1조 2000억은 "
             "1조2000억처럼 붙여 쓰세요.";
    }
  }
  return {};
}

std::string plan_name_error(std::string_view name) {
  if (name.empty()) return "따옴표 안이 비어 있습니다.";
  if (has_control(name)) return "이름에 제어 문자가 있습니다.";
  // A name is written between quotes, which have no escape.
  if (name.find('"') != std::string_view::npos) return "이름에는 따옴표(\")를 쓸 수 없습니다.";
  if (display_width(name) > kMaxPlanNameColumns) {
    return "이름은 " + std::to_string(kMaxPlanNameColumns) +
           "칸까지입니다(한글은 한 글자에 두 칸).";
  }
  return {};
}

bool parse_plan_text(std::string_view text, const RunSettings& defaults,
                     std::vector<PlanItem>& items, std::string& error) {
  // The UTF-8 byte order mark, which some editors put before the first line.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  items.clear();
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<Field> fields;
  // Blank and comment-only lines are counted too, so the numbers in messages match an editor's.
  int line = 0;
  while (!text.empty()) {
    ++line;
    // A line ends at "\n", "\r\n" or a lone "\r".
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view content = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      // A "\r" followed by "\n" is one line end; a lone "\r" ends a line by itself.
      const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
      text.remove_prefix(end + (crlf ? 2 : 1));
    }
    if (!split_fields(content, line, fields, error)) return false;
    // Lines that are blank or comment only add no item.
    if (fields.empty()) continue;
    // Checked only once another item arrives, so exactly kMaxPlanItems items are accepted.
    if (items.size() == kMaxPlanItems) {
      error = line_error(
          line, "세트에는 항목을 " + std::to_string(kMaxPlanItems) + "개까지 넣을 수 있습니다.");
      return false;
    }
    PlanItem item;
    if (!parse_item(fields, line, defaults, item, error)) return false;
    items.push_back(std::move(item));
  }
  if (items.empty()) {
    error =
        "세트 파일에 항목이 없습니다: 한 줄에 항목 하나씩, 렙제 시작 별 목표 별 노작값 "
        "[이벤트]를 씁니다.";
    return false;
  }
  return true;
}

bool read_plan_stream(std::istream& in, const std::string& source, std::string& text,
                      std::string& error) {
  text.clear();
  char buffer[4096];
  // read fails on the last, partial chunk but still sets gcount, so the remainder is appended; the
  // next read yields nothing and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so no more than one chunk past the limit is ever held.
    if (text.size() > kMaxPlanFileBytes) {
      error = "세트 파일이 너무 깁니다: " + escaped_controls(source) + " (" +
              std::to_string(kMaxPlanFileBytes / 1024) + "KB까지)";
      return false;
    }
  }
  // The end of input sets eof and fail but not bad, so only a real read error is reported here.
  if (in.bad()) {
    error = "세트 파일을 읽지 못했습니다: " + escaped_controls(source);
    return false;
  }
  return true;
}
