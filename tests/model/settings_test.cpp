#include "model/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/events.h"
#include "model/run_model.h"
#include "model/run_tables.h"
#include "text/amount_text.h"

namespace {

// The largest figure kMaxAmountEok enters is the mean with replacements at
// the costliest setting the rules allow: the highest level, from star 0 to
// the top, no bonus and no discount, under any event. Computed from the
// rules, so that rules that make trials dearer fail here rather than
// overflow. A trial's destructions are close to geometric, so even the
// costliest trial of a batch stays within a hundred times the mean; such a
// trial's amount must still print exactly (its count of the second largest
// unit below 2^53) and the square of its total, which the standard error
// sums, must fit a double.
TEST(AmountBound, TheCostliestSettingKeepsItsFiguresInRange) {
  constexpr double kTail = 100.0;
  const double exact_text_limit = kAmountUnits[1].eok * 9007199254740992.0;
  for (int event = 0; event < kEventCount; ++event) {
    RunSettings settings;
    settings.level = kMaxLevel;
    settings.stari = 0;
    settings.starf = STAR_SLOTS;
    settings.stc = 0;
    settings.mvp = 0;
    settings.pcbang = 0;
    settings.event = event;
    settings.nojak = kMaxAmountEok;
    const ExactTotal total = exact_total(build_run_model(settings));
    ASSERT_TRUE(std::isfinite(total.mean) && std::isfinite(total.sd)) << "event " << event;
    EXPECT_LT(kTail * total.mean / kEok, exact_text_limit) << "event " << event;
    const double second_moment = total.sd * total.sd + total.mean * total.mean;
    EXPECT_LT(kTail * kTail * second_moment, std::numeric_limits<double>::max())
        << "event " << event;
  }
}

}  // namespace
