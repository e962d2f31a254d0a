// What callers see of the InterBBS league: each table's league best ten, the BBS beside each name, and
// any entry's game watched as the local champions' games are.
#pragma once

#include <span>

#include "tournament/events/event_list.h"

// The score menu's line for the league, or nullptr when this system is in no league (or has no tables
// from it yet).
const char* LeagueMenuLine();
// The league's tables by event, until Q or Enter.
void LeagueScores(std::span<const Event> events);
