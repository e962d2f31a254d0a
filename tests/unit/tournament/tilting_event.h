// A ninth event that only the tests know: tilting at the ring, a game of a few frames in which every
// spacebar is a ring taken. It shows what a new event takes: this file and one line of a list of events.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kTilting;
