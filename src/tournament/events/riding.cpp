/*
 * Turns alternating keys into a horse's speed, with stride, speed and last distance held by the
 * caller.
 */
#include "tournament/events/riding.h"

#include "door/door.h"
#include "sdk/core/random.h"

namespace {

constexpr const char* kGroundSigns[] = {"`green`^", "`bright green`^", "`brown`^", " "};
constexpr int16_t kTopSpeed = 20;

}  // namespace

void PrintGroundSign() { od_printf("%s", kGroundSigns[g_rand(3)]); }

bool InStride(int16_t& stride, char key) {
  if (!((key == 'A' && stride == 0) || (key == 'L' && stride == 1))) return false;
  stride = static_cast<int16_t>(1 - stride);
  return true;
}

void Spur(int16_t& speed, int16_t& last_distance, int16_t distance, int within) {
  // Distance counts down: with last_distance 10 and within 5, 6 gains speed, 5 does not.
  if (distance + within > last_distance && speed < kTopSpeed) ++speed;
  last_distance = distance;
}
