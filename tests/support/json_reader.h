// A small JSON reader for tests: enough to check that output parses and to
// pick values out of it by path.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Only the fields matching kind carry meaning. members is sorted by key, so keys_in_order keeps
// the order the keys appeared in the text.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  double number = 0.0;
  bool boolean = false;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;
  std::vector<std::string> keys_in_order;

  // Returns null for an absent key, and for any non-object, whose members map is empty.
  const JsonValue* find(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

class JsonReader {
 public:
  // The whole text as one value, or nothing when it is not valid JSON.
  static std::optional<JsonValue> parse(const std::string& text) {
    JsonReader r(text);
    JsonValue v;
    if (!r.value(v)) return std::nullopt;
    r.space();
    if (r.pos_ != text.size()) return std::nullopt;
    return v;
  }

 private:
  // s_ refers to the caller's text, so a reader must not outlive it; parse keeps the reader within
  // the text's lifetime.
  explicit JsonReader(const std::string& text) : s_(text) {}

  void space() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool eat(char c) {
    space();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Checks no character after the word, so "truex" matches "true" and then fails at the next step,
  // either in parse's end check or in a container's eat.
  bool literal(const char* word) {
    const std::string w = word;
    if (s_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }
  // Only strings without escapes or raw control characters are accepted. An unterminated string
  // fails when the closing eat finds no quote.
  bool string(std::string& out) {
    if (!eat('"')) return false;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      if (s_[pos_] == '\\') return false;  // the program writes no escapes
      if (static_cast<unsigned char>(s_[pos_]) < 0x20) return false;
      out += s_[pos_++];
    }
    return eat('"');
  }
  bool value(JsonValue& v) {
    space();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') {
      ++pos_;
      v.kind = JsonValue::Kind::kObject;
      if (eat('}')) return true;
      do {
        std::string key;
        JsonValue member;
        // A repeated key makes the whole object invalid, not an overwrite.
        if (!string(key) || !eat(':') || !value(member) || v.members.count(key)) return false;
        v.keys_in_order.push_back(key);
        v.members.emplace(key, std::move(member));
      } while (eat(','));
      return eat('}');
    }
    if (c == '[') {
      ++pos_;
      v.kind = JsonValue::Kind::kArray;
      if (eat(']')) return true;
      do {
        JsonValue item;
        if (!value(item)) return false;
        v.items.push_back(std::move(item));
      } while (eat(','));
      return eat(']');
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::kString;
      return string(v.text);
    }
    if (literal("true") || literal("false")) {
      v.kind = JsonValue::Kind::kBool;
      // Tells the two literals apart by their last two characters: "true" ends in "ue", and
      // "false" ends in "se".
      v.boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
      return true;
    }
    // null keeps the default kind, kNull.
    if (literal("null")) return true;
    // Numbers: JSON's grammar, checked by hand, then read with strtod.
    const std::size_t begin = pos_;
    if (s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
    // Rejects a leading zero followed by a digit, such as "01", while "0", "0.5" and "-0" pass.
    if (s_[pos_] == '0' && pos_ + 1 < s_.size() &&
        std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
      return false;
    }
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    v.kind = JsonValue::Kind::kNumber;
    // The hand check has bounded exactly one JSON number, so strtod reads the whole substring.
    v.number = std::strtod(s_.substr(begin, pos_ - begin).c_str(), nullptr);
    return true;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
};
