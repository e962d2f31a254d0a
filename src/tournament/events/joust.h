// The joust: up to ten matches against knights of rising skill, the horse spurred with A and L in turn
// and the lance lowered with the spacebar inside a window that narrows from match to match; the series'
// total is recorded in the joust's table.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kJoust;
