// The crossbow: sixty seconds at the butts, the crossbow moved up and down the left edge with 8 and 2
// and fired with the spacebar at three targets worth 100, 50 and 10; novice targets jump to new places,
// expert targets wander. Each category keeps a table of its own.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kCrossbow;
