// The list screen that an event's table and the tournament ranking share: the SCORLIST picture, a
// title, a heading, ten numbered places and a pause.
#pragma once

#include <cstdint>

// Clears the screen, shows SCORLIST, then the title line and the heading (both already in their
// colours; the heading a format taking "Rank", "Name" and "Score") and the rule under them.
void BeginScoreList(const char* title, const char* heading_format);
// One place: the player's name from LORD's player file and the value, or "No Participant" and 0 when
// the value is 0; a note (colour codes allowed), when given, after the value.
void ShowScoreListPlace(int place, int16_t account, int value, const char* note = nullptr);
// The blank line and the pause that end the list.
void EndScoreList();
