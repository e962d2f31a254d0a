// The score menu: the best-ten table of every event that keeps one, by the list of events, and the
// tournament ranking.
#pragma once

#include <span>

#include "tournament/events/event_list.h"

// Lists the tables of `events` (each under its key, A for table 0 on) and shows the one chosen, until Q or
// Enter. Keys of tables no event keeps show an empty table too.
void QarnAirScores(std::span<const Event> events = TournamentEvents());
