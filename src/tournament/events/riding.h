// What the two riding games (the joust and the horse race) share: the ground signs that scroll past the
// horses, and the reminder of their start prompts.
#pragma once

inline constexpr const char* kRememberAandL = "Rember to use A and L to speed your horse up or Q to quit";

// One ground sign where the cursor stands, chosen by g_rand(3): a green, bright green or brown "^", or
// a blank in the colour in force.
void PrintGroundSign();
