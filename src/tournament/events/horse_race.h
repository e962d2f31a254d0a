// The horse race: 500 steps of track against the clock, the horse driven with A and L in turn; 1000
// points less three a second.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kHorseRace;
