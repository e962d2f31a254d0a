// The tournament's main menu and the event courtyard.
#pragma once

#include <span>

#include "tournament/events/event_list.h"

void Title();
// Offers `events` by their keys until Q or Enter.
void CourtYard(std::span<const Event> events = TournamentEvents());
