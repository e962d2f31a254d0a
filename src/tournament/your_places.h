// The caller's own standing, from the score boards' menu: the place (or none) in every table the events
// keep, and the points and place in the tournament ranking.
#pragma once

#include <span>

#include "tournament/events/event_list.h"

// Shows the caller's places and ends with a pause. A score file that cannot be read shows its error.
void ShowYourPlaces(std::span<const Event> events = TournamentEvents());
