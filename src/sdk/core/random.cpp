// The 15-bit generator behind every random choice; its state lives in the module state so a test or a
// new visit starts it afresh.
#include "sdk/core/random.h"

#include <cmath>

#include "sdk/core/module.h"

namespace {

// 0 to n from one draw of the generator, in single precision as the events expect; n itself also
// gets the generator's top value.
template <typename Int>
Int scaled_draw(Int n) {
  float r = static_cast<float>(g_rand15()) / 32767.0f * static_cast<float>(static_cast<int64_t>(n) + 1);
  double whole = std::trunc(static_cast<double>(r));
  if (whole >= static_cast<double>(n)) return n;
  return static_cast<Int>(whole);
}

}  // namespace

void g_srand(uint32_t seed) {
  igm().rand_state = seed;
  g_rand15();
}

int g_rand15() {
  uint64_t& state = igm().rand_state;
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<int>((state >> 49) & 0x7FFF);
}

int16_t g_rand(int16_t n) { return scaled_draw<int16_t>(n); }

int32_t l_rand(int32_t n) { return scaled_draw<int32_t>(n); }
