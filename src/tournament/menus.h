// The tournament's main menu and the event courtyard.
#pragma once

#include <span>

#include "tournament/events/event_list.h"

void Title();
// The first caller of a new LORD day pays the day's leaders: on entering the main menu.
void DailyMaintenance();
// Offers `events` by their keys until Q or Enter.
void CourtYard(std::span<const Event> events = TournamentEvents());
