// What the caller sees of the best-ten tables: the table after a game, and one table shown (the score
// menu's, score_menu.h).
#pragma once

#include <cstdint>
#include <functional>

#include "tournament/scores.h"

// Enters the caller's score, congratulates on a new rank and shows the table under its name. False when
// the score could not be recorded (the caller has seen why).
bool UpdateQarnAirScores(int16_t event, int16_t score, const char* name);
// The same, with what goes with the table's change under its lock (EnterScore), and what is done when the
// score could not be recorded, before the caller is told or anything waits (a caller gone by then ends
// the visit at the first wait).
bool UpdateQarnAirScores(int16_t event, int16_t score, const char* name, const TableWritten& with_table,
                         const std::function<void()>& when_not_recorded = {});
// Shows one table under its name and ends with a pause.
void ListEventScores(const EventTable& table, const char* name);
// The same list with a note after each place that has one (nullptr: none), and no pause at its end.
void ShowEventScores(const EventTable& table, const char* name, const char* const (&notes)[kTableEntries]);
