// What a score that takes a place tells the realm: a line in LORD's daily news for a new first place
// (one a table a visit), LORD mail to each player it dethroned, and the bulletins written again.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/core/types.h"
#include "tournament/scores.h"

// Whether the score of `account` made `after` a new first place: a new holder, or a higher score than
// the first place had. The same player's same score again is nothing new.
bool IsNewFirstPlace(const EventTable& before, const EventTable& after, int16_t account);

struct Dethroned {
  int16_t account;
  bool lost_first;  // true: first place taken; false: pushed out of the table
};
// The players the score of `account` took something from, as the two tables show it: the holder of the
// first place it took, and each player it pushed out of the table. Never the scorer.
std::vector<Dethroned> DethronedBy(const EventTable& before, const EventTable& after, int16_t account);

// Tells of the scorer's new place in a table (its title as the score boards show it), after the table
// is written and its lock let go: the news line and the bulletins for a new first place, the mail to
// the dethroned, each as KELMORA.CFG allows. A mail goes to an account LORD's player file still holds.
void TellOfNewPlace(int table, const char* title, const ScoreEntry& entry, const PlayerRecord& scorer);
// A new visit: every table may be in the news again (the visit's process starts so).
void ForgetToldTables();
