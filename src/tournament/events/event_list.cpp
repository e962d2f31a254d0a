/*
 * Holds the fixed list of events and finds which of them a table number belongs to. Each row ties
 * a key and a first table number to a frame and its table names. Lookups ask the rows in order and
 * stop at the first owner, so table ranges must not overlap.
 */
#include "tournament/events/event_list.h"

#include "tournament/events/axe_throwing.h"
#include "tournament/events/crossbow.h"
#include "tournament/events/horse_race.h"
#include "tournament/events/joust.h"
#include "tournament/events/long_bow.h"
#include "tournament/events/river_rapids.h"
#include "tournament/events/short_bow.h"
#include "tournament/events/wall_scaling.h"

namespace {

// Entry i names table EVENT_AXE_25 + i, so the order here must follow the event numbers.
constexpr TableName kAxeTables[] = {
    {.menu = "Axe Throwing (25 feet)"}, {.menu = "Axe Throwing (50 feet)"}, {.menu = "Axe Throwing (75 feet)"}};
constexpr TableName kCrossbowTables[] = {{.menu = "Crossbow Novice"}, {.menu = "Crossbow Expert"}};
// With a title set, the list's heading differs from the menu; without one, the menu name serves
// for both.
constexpr TableName kHorseRaceTables[] = {{.menu = "Horse Race", .title = "Horse Riding"}};
constexpr TableName kWallTables[] = {{.menu = "Wall Scaling"}};

constexpr Event kEvents[] = {
    {.key = 'A', .number = EVENT_AXE_25, .name = "Axe Throwing (25, 50 or 75 feet)", .frame = &kAxeThrowing,
     .tables = kAxeTables},
    {.key = 'C', .number = EVENT_CROSSBOW_NOVICE, .name = "Crossbow (Novice or Expert)", .frame = &kCrossbow,
     .tables = kCrossbowTables},
    {.key = 'H', .number = EVENT_HORSE_RACE, .name = "Horse Race", .frame = &kHorseRace, .tables = kHorseRaceTables},
    {.key = 'J', .number = EVENT_JOUST, .name = "Joust", .frame = &kJoust},
    {.key = 'L', .number = EVENT_LONG_BOW, .name = "Long Bow", .frame = &kLongBow},
    {.key = 'R', .number = EVENT_RIVER_RAPIDS, .name = "River Rapids", .frame = &kRiverRapids},
    {.key = 'S', .number = EVENT_SHORT_BOW, .name = "Short Bow", .frame = &kShortBow},
    {.key = 'W', .number = EVENT_WALL_SCALING, .name = "Wall scaling", .frame = &kWallScaling, .tables = kWallTables},
};

}  // namespace

std::span<const Event> TournamentEvents() { return kEvents; }

const Event* EventOfTable(std::span<const Event> events, int table) {
  for (const Event& event : events)
    if (event.owns(table)) return &event;
  return nullptr;
}

const Event* EventKeeping(int table) {
  const Event* event = EventOfTable(kEvents, table);
  // An event listed without a frame gives nullptr too, like a table that no event owns.
  return event && event->frame ? event : nullptr;
}
