// Games watched live: W at the main menu lists the games callers on other nodes are playing right now
// (their live files, whose players' presence files are held), and plays the one chosen on the watcher's
// screen: caught up with unseen, then frame for frame as its player plays. Watching pays nothing, records
// nothing and takes no fee; any key stops it.
#pragma once

#include <span>

#include "tournament/events/event_list.h"

void WatchGames(std::span<const Event> events = TournamentEvents());
