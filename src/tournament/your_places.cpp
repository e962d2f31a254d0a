/*
 * Loads all event tables in one go, prints a row for each table that one of the given events owns,
 * then a closing line with the caller's points and ranking. Both parts work from the same loaded
 * array and find the caller by account number, not by name. Places count from 1 throughout, and 0
 * means none.
 */
#include "tournament/your_places.h"

#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "tournament/ranking.h"
#include "tournament/score_list.h"
#include "tournament/scores.h"

namespace {

constexpr const char* kTitle = "  `bright green`Your places in the tournament, `bright white`%s\n\r";
// The list's heading takes "Rank", "Name" and "Score"; this one names its own columns.
constexpr const char* kHeading =
    "  `bright white`%.0s%.0sEvent                      `bright green`Place   `bright cyan`%s\n\r";
// Titles are padded and cut to 24 characters, so the place column lines up in both row formats.
constexpr const char* kPlaceLine = "   `bright white`%-24.24s`green` - `bright green`%-5s`green` - `bright cyan`%d\n\r";
constexpr const char* kNoPlaceLine = "   `bright white`%-24.24s`green` - `bright black`none\n\r";
constexpr const char* kRankedLine =
    "  `bright green`Tournament ranking: `bright white`%d`green` points, `bright white`%s`green` of the ten leaders\n\r";
constexpr const char* kUnrankedLine =
    "  `bright green`Tournament ranking: `bright white`%d`green` points, not among the ten leaders\n\r";

// Suits places 1 to 20: 3 gives "3rd", 4 falls back to index 0 and gives "4th".
std::string ordinal(int place) {
  static constexpr const char* kSuffix[] = {"th", "st", "nd", "rd"};
  return std::to_string(place) + kSuffix[place >= 1 && place <= 3 ? place : 0];
}

// The place (1 to 10) of the account in the table, 0 for none.
int place_of(const EventTable& table, int16_t account) {
  // A score of 0 marks an empty entry, so a matching account there is no place.
  for (int i = 0; i < kTableEntries; ++i)
    if (table.entry[i].score != 0 && table.entry[i].account == account) return i + 1;
  return 0;
}

// Points are summed here because the ranking lists only its leaders, and a caller outside it still
// sees a total.
void show_ranking_line(const EventTable (&tables)[kEventRecords], int16_t account) {
  int points = 0;
  for (const EventTable& table : tables) {
    if (int place = place_of(table, account)) points += PlacePoints(place);
  }
  TourneyRanking ranking = RankTourney(tables);
  for (int i = 0; i < kRankingPlaces; ++i) {
    if (ranking.place[i].points != 0 && ranking.place[i].account == account) {
      od_printf(kRankedLine, points, ordinal(i + 1).c_str());
      return;
    }
  }
  od_printf(kUnrankedLine, points);
}

}  // namespace

void ShowYourPlaces(std::span<const Event> events) {
  EventTable tables[kEventRecords];
  // Without the tables nothing is drawn; the pause keeps the error on screen.
  if (!GetAllEventInfo(tables)) {
    g_pause();
    return;
  }
  const PlayerRecord& caller = igm().player;
  std::string title = format_string(kTitle, caller.plain_name);
  BeginScoreList(title.c_str(), kHeading);
  for (int table = 0; table < kEventRecords; ++table) {
    const Event* keeper = nullptr;
    for (const Event& event : events)
      if (event.owns(table)) keeper = &event;
    // An unowned table gets no row, yet its points still count in the ranking line.
    if (!keeper) continue;
    if (int place = place_of(tables[table], caller.account)) {
      od_printf(kPlaceLine, keeper->title(table), ordinal(place).c_str(), tables[table].entry[place - 1].score);
    } else {
      od_printf(kNoPlaceLine, keeper->title(table));
    }
  }
  od_printf("\n\r");
  show_ranking_line(tables, caller.account);
  EndScoreList();
}
