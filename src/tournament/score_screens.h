// What the caller sees of the best-ten tables: the table after a game, one table, and the score menu.
#pragma once

#include <cstdint>

#include "tournament/scores.h"

// Enters the caller's score, congratulates on a new rank and shows the table.
void UpdateQarnAirScores(int16_t event, int16_t score);
// Shows one table and ends with a pause.
void ListEventScores(const EventTable& table, int event);
// The score menu: a table per event and the tournament ranking.
void QarnAirScores();
