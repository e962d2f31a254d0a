// The river rapids: a raft steered with 4 and 6 down a river that narrows until the raft hits a bank;
// five points a foot. The only event that also plays in plain text.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kRiverRapids;

// The score of a run of so many feet: five points a foot, held to the score's 16-bit field.
int16_t RiverScore(int32_t feet);
