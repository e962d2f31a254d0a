// Wall scaling: 60 seconds to climb the face of a tower with 8, moving sideways with 4 and 6, while
// rocks fall and windows slide by; five points a climb, until a rock or a window ends the climb.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kWallScaling;
