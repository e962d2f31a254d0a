// The tournament ranking: points by place summed over every event table; the ten leaders shown to the
// caller, or, once a LORD day, the first three paid a bonus by LORD mail and posted to LORD's news.
#pragma once

#include <cstdint>

#include "tournament/scores.h"

constexpr int kRankingPlaces = 10;

struct TourneyPlace {
  int16_t points = 0;    // 0: nobody holds the place
  int16_t account = -1;
};

// Most points first; among equal points the lower account first.
struct TourneyRanking {
  TourneyPlace place[kRankingPlaces];
};

// Place p (1 to 10) of a table earns 12 - p points.
int PlacePoints(int place);
// Accounts with no points are not ranked.
TourneyRanking RankTourney(const EventTable (&tables)[kEventRecords]);

// maintenance 0: shows the ranking. 1: pays the first three their daily bonus, appends the leaders
// to LORD's LOGNOW.TXT and writes the bulletins (bulletins.h), showing only errors. Nothing is paid or posted when the tables cannot be read.
void ListTourneyScores(int maintenance);
