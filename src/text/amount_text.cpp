#include "text/amount_text.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

#include "text/text_format.h"

namespace {

constexpr const auto& kUnits = kAmountUnits;
constexpr std::size_t kLastUnit = kAmountUnitCount - 1;

// The whole count of `lower` units nearest to eok, split into the count of
// the unit above and the rest. Exact while the count stays below 2^53.
struct Split {
  double upper;
  double lower;
};
Split split(double eok, double lower_unit) {
  const double count = std::round(eok / lower_unit);
  const double upper = std::floor(count / 1e4);
  return {upper, count - upper * 1e4};
}

}  // namespace

std::string amount_text(double eok, int decimals) {
  assert(std::isfinite(eok) && eok >= 0.0 && decimals >= 0 && decimals <= 6);
  // Below 1조 as printf rounds it; what rounds up to 10,000억 reads as 1조.
  const std::string small = grouped(eok, decimals);
  if (eok < kJoEok && std::strtod(formatted("%.*f", decimals, eok).c_str(), nullptr) < kJoEok) {
    return small + "억";
  }
  // The largest unit the amount reaches, then one up where the lower part
  // rounds to a whole 10,000 of it (9,999조 9,999.5억 is 1경).
  std::size_t u = 0;
  while (u + 1 < kLastUnit && eok < kUnits[u].eok) ++u;
  Split parts = split(eok, kUnits[u + 1].eok);
  if (u > 0 && parts.upper >= 1e4) {
    --u;
    parts = split(eok, kUnits[u + 1].eok);
  }
  std::string out = grouped(parts.upper, 0);
  out += kUnits[u].name;
  if (parts.lower > 0.0) {
    out += ' ';
    out += grouped(parts.lower, 0);
    out += kUnits[u + 1].name;
  }
  return out;
}

std::string typed_amount_text(double eok) {
  assert(std::isfinite(eok) && eok >= 0.0 && eok < 9007199254740992.0);
  bool keeps_every_digit = false;
  if (eok < kJoEok) {
    const std::string digits = shortest_fixed(eok);
    const std::size_t point = digits.find('.');
    keeps_every_digit = point == std::string::npos || digits.size() - point - 1 <= 2;
  } else {
    std::size_t u = 0;
    while (u + 1 < kLastUnit && eok < kUnits[u].eok) ++u;
    const double lower = kUnits[u + 1].eok;
    keeps_every_digit = std::round(eok / lower) * lower == eok;
  }
  if (keeps_every_digit) return amount_text(eok);
  const std::string digits = shortest_fixed(eok);
  const std::size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  return grouped(std::strtod(whole.c_str(), nullptr), 0) +
         (point == std::string::npos ? "" : digits.substr(point)) + "억";
}
