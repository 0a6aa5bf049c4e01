// A strict little XML reader for tests: checks that a document is
// well-formed (one root, nested and matching tags, quoted attributes, known
// entities) and hands out its elements with their attributes and text.
#pragma once

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Children are separate entries in parse's list, not nested inside their parent.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // values with entities decoded
  std::string text;                               // character data directly inside
};

class XmlCheck {
 public:
  // Every element in document order, or nothing with error set when the
  // document is not well-formed.
  static std::optional<std::vector<XmlElement>> parse(const std::string& document,
                                                      std::string* error = nullptr) {
    // The list is in document order because each element is pushed when its start tag is read,
    // before any of its children.
    XmlCheck x(document);
    if (x.document()) return x.elements_;
    // pos_ is where reading stopped, so the message points at the failing byte.
    if (error) *error = x.error_ + " at byte " + std::to_string(x.pos_);
    return std::nullopt;
  }

 private:
  // s_ is a reference, so the document must outlive the reader; parse keeps x local to its call.
  explicit XmlCheck(const std::string& s) : s_(s) {}

  bool fail(const char* why) {
    error_ = why;
    return false;
  }
  bool starts(const char* word) const {
    return s_.compare(pos_, std::string(word).size(), word) == 0;
  }
  void space() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Names take letters, digits, '-', ':' and '_'; an empty name or one starting with a digit
  // fails, so "<!--" and "<1a>" are rejected.
  bool name(std::string& out) {
    const std::size_t begin = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                s_[pos_] == '-' || s_[pos_] == ':' || s_[pos_] == '_')) {
      ++pos_;
    }
    out = s_.substr(begin, pos_ - begin);
    return !out.empty() && !std::isdigit(static_cast<unsigned char>(out[0]));
  }
  // Character data up to stop, with the five entities decoded; a bare '&'
  // or '<' is an error.
  bool chars(char stop, std::string& out) {
    // Reaching end of input also ends the loop without error; callers compare pos_ with the size
    // to detect unterminated text.
    while (pos_ < s_.size() && s_[pos_] != stop) {
      if (s_[pos_] == '<') return fail("'<' in character data");
      if (s_[pos_] == '&') {
        static const std::pair<const char*, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool known = false;
        for (const auto& [entity, c] : kEntities) {
          if (starts(entity)) {
            out += c;
            pos_ += std::string(entity).size();
            known = true;
            break;
          }
        }
        if (!known) return fail("unknown entity or bare '&'");
        continue;
      }
      out += s_[pos_++];
    }
    return true;
  }
  bool element() {
    if (!starts("<")) return fail("expected an element");
    ++pos_;
    XmlElement e;
    if (!name(e.name)) return fail("bad element name");
    // The element is reached by index, not by reference, because the recursive element() calls
    // push_back and may reallocate elements_.
    const std::size_t index = elements_.size();
    elements_.push_back(e);
    for (;;) {
      space();
      if (starts("/>")) {
        pos_ += 2;
        return true;
      }
      if (starts(">")) {
        ++pos_;
        break;
      }
      std::string key, value;
      if (!name(key)) return fail("bad attribute name");
      space();
      if (!starts("=")) return fail("attribute without '='");
      ++pos_;
      space();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
        return fail("unquoted attribute");
      }
      const char quote = s_[pos_++];
      if (!chars(quote, value)) return false;
      if (pos_ >= s_.size()) return fail("unterminated attribute");
      ++pos_;
      // emplace keeps the first value and reports false for a repeated key.
      if (!elements_[index].attributes.emplace(key, value).second) {
        return fail("repeated attribute");
      }
    }
    for (;;) {
      std::string text;
      if (!chars('<', text)) return false;
      // Text from between child elements accumulates, so "<a>x<b/>y</a>" gives a the text "xy".
      elements_[index].text += text;
      if (pos_ >= s_.size()) return fail("unclosed element");
      if (starts("</")) {
        pos_ += 2;
        std::string closing;
        if (!name(closing) || closing != elements_[index].name) return fail("mismatched end tag");
        space();
        if (!starts(">")) return fail("bad end tag");
        ++pos_;
        return true;
      }
      // Each child is parsed recursively, so the recursion is as deep as the nesting.
      if (!element()) return false;
    }
  }
  bool document() {
    if (starts("<?xml")) {
      // The declaration's contents are skipped unchecked up to "?>".
      const std::size_t end = s_.find("?>", pos_);
      if (end == std::string::npos) return fail("unterminated declaration");
      pos_ = end + 2;
    }
    space();
    if (!element()) return false;
    space();
    // Only whitespace may follow the root element.
    return pos_ == s_.size() || fail("content after the root element");
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  std::string error_;
  std::vector<XmlElement> elements_;
};
