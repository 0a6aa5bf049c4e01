/*
 * Seeds each lane's generator, in lane order, from one seeding generator.
 */
#include "sampling/lanes.h"

#include <cstdint>

LaneRng::LaneRng(Rng& seeds) {
  for (int l = 0; l < kSamplerLanes; ++l) set_lane(l, Rng(seeds.next()));
}
