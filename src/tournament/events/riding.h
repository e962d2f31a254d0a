// What the two riding games (the joust and the horse race) share: the ground signs that scroll past the
// horses, and the reminder of their start prompts.
#pragma once

#include <cstdint>

inline constexpr const char* kRememberAandL = "Rember to use A and L to speed your horse up or Q to quit";

// A horse is driven with A and L in turn. True when `key` (upper case) is the one the stride expects
// (A for stride 0, L for stride 1); the stride then turns.
bool InStride(int16_t& stride, char key);
// A stride in turn spurs the horse one faster, up to 20, as long as the last spur came less than `within`
// steps of distance ago; either way it counts as the last spur.
void Spur(int16_t& speed, int16_t& last_distance, int16_t distance, int within);

// One ground sign where the cursor stands, chosen by g_rand(3): a green, bright green or brown "^", or
// a blank in the colour in force.
void PrintGroundSign();
