/*
 * Turns an event's price bands and the mvp and pcbang options into price factors, and refuses
 * combinations whose discounts exceed the whole price.
 */
#include "model/events.h"

#include <cassert>

const EventRule& event_rule(int event) {
  assert(event >= 0 && event <= kMaxEvent);
  return kEvents[event];
}

// mvp 10 and pcbang 1 give 0.9 - 0.05 = 0.85.
double base_factor(int mvp, int pcbang) { return (1.0 - mvp / 100.0) - pcbang / 20.0; }

int band_percent(const PriceBand& band, int mvp, int pcbang) {
  // mvp 10, pcbang 1 and a 30% band give 100 - 10 - 5 - 30 = 55.
  const int base = band.base_discount ? 100 - mvp - 5 * pcbang : 100;
  return base - band.percent_off;
}

double band_factor(const PriceBand& band, int mvp, int pcbang) {
  const int percent = band_percent(band, mvp, pcbang);
  assert(percent >= 0);
  // The double expression can land a hair off zero for a factor that is
  // exactly zero (1 - 0.7 - 0.3); such a band makes its attempts free.
  if (percent == 0) return 0.0;
  if (!band.base_discount) return percent / 100.0;
  return base_factor(mvp, pcbang) - band.percent_off / 100.0;
}

std::string check_discounts(int event, int mvp, int pcbang) {
  assert(event >= 0 && event <= kMaxEvent);
  // One band over every star with the base discount and no event discount tests mvp and pcbang
  // alone: mvp 90 with pcbang 3 gives -5 and is refused before any event band is checked.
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
