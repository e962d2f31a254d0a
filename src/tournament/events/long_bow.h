// The long bow: one practice shot and three that count, against a wind drawn for the game. The caller
// sets the bow's elevation, then stops a marker running along a coloured meter; the nearer the stop to
// the shot's aim value, the more the shot scores, and a stop right on it is a bullseye that pays gold.
#pragma once

#include <cstdint>

#include "tournament/events/event_frame.h"

extern const EventFrame kLongBow;

// The score of a shot stopped at meter position `position` against the aim value `aim`: 0, 10, 50, 100,
// or 250 for a bullseye (position = aim), which also pays its prize. The rings narrow as the aim value
// falls; an aim value of 0 or less scores nothing anywhere.
int16_t GetBowScore(int16_t position, int16_t aim);
