/*
 * Builds the README's event-dependent texts from kEvents and splices them into a README.
 * price_effect and rule_effects turn one EventRule into Korean phrases, which readme_event_row and
 * readme_discount_sentence assemble into the table row and the discount paragraph.
 * with_event_range rewrites every "이벤트 0–N" to end at kMaxEvent. readme_with_events walks the
 * README line by line, replaces each recognised line, and lists in missing every text not found
 * exactly once, or, for ranges, not found at all. Every percentage is computed at kDefaultMvp and
 * kDefaultPcbang.
 */
#include "support/readme_events.h"

#include <cctype>

#include "input/dialogue.h"
#include "model/events.h"
#include "model/settings.h"
#include "text/text_format.h"

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  // The separator goes before a part only once out is non-empty, so {"a", "b"} with "·" gives
  // "a·b", and an empty leading part adds no separator.
  for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
  return out;
}

// The whole discount at the default mvp and pcbang of each band that has one
// of the event's own: "16성까지 33%·17성부터 30% 할인". Empty for an event that
// leaves prices alone.
std::string price_effect(const EventRule& rule, const std::string& separator) {
  std::vector<std::string> bands;
  // first is the first star of the current band, one past the previous band's last_star, so the
  // bands are read as rising and contiguous from star 0.
  int first = 0;
  for (const PriceBand& band : rule.bands) {
    if (band.percent_off > 0) {
      // A band starting at 0 is written "N성까지", one ending at STAR_SLOTS - 1 "N성부터", any other
      // "a–b성"; bands ending at 16 and at STAR_SLOTS - 1 give "16성까지" and "17성부터".
      const std::string stars =
          first == 0 ? std::to_string(band.last_star) + "성까지"
          : band.last_star == STAR_SLOTS - 1
              ? std::to_string(first) + "성부터"
              : std::to_string(first) + "–" + std::to_string(band.last_star) + "성";
      // The figure shown is 100 minus band_percent at the default mvp and pcbang.
      bands.push_back(stars + " " +
                      std::to_string(100 - band_percent(band, kDefaultMvp, kDefaultPcbang)) + "%");
    }
    first = band.last_star + 1;
  }
  return bands.empty() ? "" : joined(bands, separator) + " 할인";
}

std::vector<std::string> rule_effects(const EventRule& rule) {
  std::vector<std::string> effects;
  if (std::string price = price_effect(rule, "·"); !price.empty()) effects.push_back(price);
  std::vector<std::string> stars;
  for (int s = 0; s < STAR_SLOTS; ++s) {
    // certain_stars is a bit mask over the star slots; each set bit adds its star number, in
    // rising order.
    if (rule.certain_stars & star_bit(s)) stars.push_back(std::to_string(s));
  }
  if (!stars.empty()) effects.push_back(joined(stars, "·") + "성 성공 100%");
  // A negative double_step_through means the rule has no double step.
  if (rule.double_step_through >= 0) {
    effects.push_back(std::to_string(rule.double_step_through) + "성까지 성공하면 별 두 개");
  }
  return effects;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits at '\n' and drops it, so a trailing newline yields no empty last line and empty text
  // yields no lines at all; readme_with_events re-adds the newlines.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool starts_with(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// line with every "이벤트 0–N" naming the last event, and the particle after
// it ("을"/"를") following the new number. Counts the ranges it saw.
std::string with_event_range(const std::string& line, int& ranges) {
  static const std::string kRange = "이벤트 0–";
  const std::string last = std::to_string(kMaxEvent);
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = line.find(kRange, at)) != std::string::npos;) {
    std::size_t end = found + kRange.size();
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    // "이벤트 0–" with no digit after it is copied unchanged through the prefix, and the search
    // resumes after it.
    if (end == found + kRange.size()) {
      out += line.substr(at, end - at);
      at = end;
      continue;
    }
    ++ranges;
    out += line.substr(at, found - at) + kRange + last;
    at = end;
    // A particle right after the number is replaced by the one particle_after picks for kMaxEvent,
    // so it agrees with the new number rather than the old one.
    for (const std::string particle : {"을", "를"}) {
      if (line.compare(at, particle.size(), particle) == 0) {
        out += particle_after(kMaxEvent, "을", "를");
        at += particle.size();
      }
    }
  }
  return out + line.substr(at);
}

}  // namespace

std::vector<std::string> readme_compare_arguments() {
  return {"--level", "150",     "--start", "12",     "--target", "17",       "--nojak",
          "2.5",     "--event", "0",       "--seed", "7",        "--compare"};
}

std::string readme_event_row() {
  std::vector<std::string> events;
  for (int e = 0; e < kEventCount; ++e) {
    const std::vector<std::string> effects = rule_effects(kEvents[e]);
    events.push_back(std::to_string(e) + ": " +
                     (effects.empty() ? std::string(kEvents[e].label) : joined(effects, " + ")));
  }
  return "| 이벤트 | " + joined(events, ", ") + " |";
}

std::string readme_discount_sentence() {
  // The base discount is read off a band up to kLastDiscountedStar that carries no event percent
  // of its own.
  const PriceBand no_event{kLastDiscountedStar, true, 0};
  std::string out = "비용에는 기본 할인 " +
                    std::to_string(100 - band_percent(no_event, kDefaultMvp, kDefaultPcbang)) +
                    "%가 " + std::to_string(kLastDiscountedStar) + "성까지 적용됩니다.";
  std::vector<std::string> unpriced;
  std::vector<int> priced;
  for (int e = 0; e < kEventCount; ++e) {
    if (price_effect(kEvents[e], "").empty()) {
      unpriced.push_back(std::to_string(e));
    } else {
      priced.push_back(e);
    }
  }
  if (!unpriced.empty()) {
    // unpriced holds strings; the last one is turned back into a number so that the particle after
    // the whole list agrees with it.
    const int last = std::stoi(unpriced.back());
    out += " 이벤트 " + joined(unpriced, ", ") + particle_after(last, "은", "는") +
           " 이 할인을 그대로 " + (priced.empty() ? "받습니다." : "받고,");
  }
  // Each priced event gets its own clause; the last ends the sentence with "입니다.", the others end
  // with a comma.
  for (std::size_t k = 0; k < priced.size(); ++k) {
    const int e = priced[k];
    out += " 이벤트 " + std::to_string(e) + particle_after(e, "은", "는") + " " +
           price_effect(kEvents[e], ", ") + (k + 1 == priced.size() ? "입니다." : ",");
  }
  return out;
}

ReadmeUpdate readme_with_events(std::string_view readme, std::string_view compare_output) {
  static const std::string kSampleTitle = "이벤트별 비교(";
  const std::string prompt_prefix = "이벤트(";
  const std::size_t sample_at = compare_output.find(kSampleTitle);
  // Everything in compare_output from the title on, or empty when the title is absent; then the
  // README's sample line falls to the last branch and is reported missing.
  const std::string sample =
      sample_at == std::string_view::npos ? "" : std::string(compare_output.substr(sample_at));

  ReadmeUpdate update;
  int rows = 0, sentences = 0, prompts = 0, ranges = 0, samples = 0;
  const std::vector<std::string> lines = lines_of(readme);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (starts_with(line, "| 이벤트 | ")) {
      update.text += readme_event_row() + "\n";
      ++rows;
    } else if (starts_with(line, "비용에는 기본 할인 ")) {
      update.text += readme_discount_sentence() + "\n";
      ++sentences;
    } else if (starts_with(line, prompt_prefix) && line.find(") : ") != std::string::npos) {
      // The dialogue's sample: the question and the answer typed after it.
      update.text += event_prompt() + line.substr(line.find(") : ") + 4) + "\n";
      ++prompts;
    } else if (starts_with(line, kSampleTitle) && !sample.empty()) {
      // The comparison's sample runs to the end of its code block.
      update.text += sample;
      while (k + 1 < lines.size() && !starts_with(lines[k + 1], "```")) ++k;
      ++samples;
    } else {
      update.text += with_event_range(line, ranges) + "\n";
    }
  }
  // Every line was written with a newline; the last one is dropped when the README did not end in
  // one, so the output keeps its ending.
  if (!readme.empty() && readme.back() != '\n') update.text.pop_back();
  // Each text must be found exactly once, while ranges need only be found at least once.
  if (rows != 1) update.missing.push_back("the input table's event row");
  if (sentences != 1) update.missing.push_back("the sentence on the discounts");
  if (prompts != 1) update.missing.push_back("the dialogue's sample");
  if (ranges == 0) update.missing.push_back("a range of the events");
  if (samples != 1) update.missing.push_back("the comparison's sample");
  return update;
}
