// The 15-bit generator behind every random choice (a 64-bit linear congruential generator); its state
// is this file's alone, and a visit seeds it afresh.
#include "sdk/core/random.h"

#include <cmath>

namespace {

constexpr uint64_t kFreshState = 0x853c49e6748fea9bULL;
uint64_t rand_state = kFreshState;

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
  rand_state = seed;
  g_rand15();
}

void reset_random() { rand_state = kFreshState; }

int g_rand15() {
  rand_state = rand_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<int>((rand_state >> 49) & 0x7FFF);
}

int16_t g_rand(int16_t n) { return scaled_draw<int16_t>(n); }

int32_t l_rand(int32_t n) { return scaled_draw<int32_t>(n); }
