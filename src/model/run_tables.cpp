#include "model/run_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kPsuc[STAR_SLOTS] = {95, 90, 85, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40,
                                   35, 30, 30, 30, 30, 30, 30, 30, 30, 3,  2,  1};
constexpr int kPbrk[STAR_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0, 1,
                                   2, 2, 3, 3, 3, 4, 4, 10, 10, 20, 30, 40};

// The last star whose price takes the base discount.
constexpr int kLastDiscountedStar = 16;

// Group 2 and 3 cost: T = pow(s + 1, 2.7) * K / divisor, truncated, floored to
// a multiple of 100, plus 1000. The int casts reproduce the 32-bit arithmetic
// the figures are defined by.
double power_price(int star, std::int32_t cube, double divisor) {
  double t = std::pow(static_cast<double>(star + 1), 2.7) * static_cast<double>(cube) / divisor;
  auto truncated = static_cast<std::int32_t>(t);
  return static_cast<double>(truncated / 100 * 100 + 1000);
}

}  // namespace

void init_tables(Tables& tables) {
  for (int s = 0; s < STAR_SLOTS; ++s) {
    tables.psuc[s] = kPsuc[s];
    tables.pbrk[s] = kPbrk[s];
  }
}

void build_price(Tables& tables, int level) {
  const std::int32_t cube = level * level * level;
  for (int s = 0; s < STAR_SLOTS; ++s) {
    if (s <= 9) {
      tables.price[s] = static_cast<double>(cube * (s + 1) / 2500 * 100 + 1000);
    } else if (s <= 14) {
      tables.price[s] = power_price(s, cube, 400.0);
    } else {
      tables.price[s] = power_price(s, cube, 200.0);
    }
  }
}

double base_factor(int mvp, int pcbang) { return (1.0 - mvp / 100.0) - pcbang / 20.0; }

void apply_event(Tables& tables, int event, int mvp, int pcbang) {
  const double f = base_factor(mvp, pcbang);
  double low = 1.0;   // factor for stars 0..16
  double high = 1.0;  // factor for stars 17..24
  switch (event) {
    case 0:
    case 2:
    case 3:  // the 1+1 event keeps the base discount; its rule is the double step
      low = f;
      break;
    case 1:
      low = f - 0.3;
      high = 0.7;
      break;
    default:
      return;
  }
  // A factor that should be exactly zero can come out a hair below it.
  low = std::max(0.0, low);
  for (int s = 0; s < STAR_SLOTS; ++s) {
    tables.price[s] *= s <= kLastDiscountedStar ? low : high;
  }
  if (event == 2) {
    tables.psuc[5] = 100;
    tables.psuc[10] = 100;
    tables.psuc[15] = 100;
  }
}

Tables make_tables(const RunSettings& settings) {
  Tables tables;
  init_tables(tables);
  build_price(tables, settings.level);
  apply_event(tables, settings.event, settings.mvp, settings.pcbang);
  return tables;
}
