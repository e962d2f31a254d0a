// The short bow: 60 seconds and 75 arrows against three pigeons of different worth that fly to and fro
// near the top of the field, shot straight up from three points with 4, 5 and 6; every hit makes the
// pigeons faster.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kShortBow;
