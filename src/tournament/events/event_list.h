// The list of the tournament's events: the one place that knows them all. The courtyard offers them by
// their keys, the score menu lists their tables, and the benchmark plays them, all from this list.
// Adding an event takes its own file (its EventFrame, see event_frame.h) and one line in event_list.cpp.
#pragma once

#include <span>

#include "tournament/events/event_frame.h"

// In the order the courtyard lists them (by key).
std::span<const Event> TournamentEvents();
// The event of `events` that keeps a table, or nullptr (the records no event writes).
const Event* EventOfTable(std::span<const Event> events, int table);
// The event that plays the games of a table (one with a frame), or nullptr.
const Event* EventKeeping(int table);
