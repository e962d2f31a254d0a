// The score menu: the best-ten table of every event that keeps one, by the list of events, and the
// tournament ranking.
#pragma once

#include <span>
#include <string>

#include "tournament/events/event_list.h"
#include "tournament/events/replay_file.h"

// Lists the tables of `events` (each under its key, A for table 0 on) and shows the one chosen, until Q or
// Enter. Keys of tables no event keeps show an empty table too.
void QarnAirScores(std::span<const Event> events = TournamentEvents());
// A kept game played again on the caller's screen at its own pace, as its player saw it (whose_game
// names the player in the box before it): nothing is paid, nothing is recorded.
void WatchKeptGame(const Event& event, int table, const KeptReplay& kept, const std::string& whose_game);
