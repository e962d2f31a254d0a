// Random numbers: every random choice of the module goes through g_rand or l_rand.
#pragma once

#include <cstdint>

// Random integers from 0 to n inclusive.
int16_t g_rand(int16_t n);
int32_t l_rand(int32_t n);
// Seeds the 15-bit generator behind g_rand and l_rand (from the clock at the start of a visit).
void g_srand(uint32_t seed);
// The generator itself: 0 to 32767.
int g_rand15();
