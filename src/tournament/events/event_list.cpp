#include "tournament/events/event_list.h"

#include "tournament/events/horse_race.h"
#include "tournament/events/joust.h"
#include "tournament/events/river_rapids.h"

namespace {

constexpr TableName kAxeTables[] = {
    {.menu = "Axe Throwing (25 feet)"}, {.menu = "Axe Throwing (50 feet)"}, {.menu = "Axe Throwing (75 feet)"}};
constexpr TableName kCrossbowTables[] = {{.menu = "Crossbow Novice"}, {.menu = "Crossbow Expert"}};
constexpr TableName kHorseRaceTables[] = {{.menu = "Horse Race", .title = "Horse Riding"}};
constexpr TableName kWallTables[] = {{.menu = "Wall Scaling"}};

constexpr Event kEvents[] = {
    {.key = 'A', .number = EVENT_AXE_25, .name = "Axe Throwing (25, 50 or 75 feet)", .tables = kAxeTables},
    {.key = 'C', .number = EVENT_CROSSBOW_NOVICE, .name = "Crossbow (Novice or Expert)", .tables = kCrossbowTables},
    {.key = 'H', .number = EVENT_HORSE_RACE, .name = "Horse Race", .frame = &kHorseRace, .tables = kHorseRaceTables},
    {.key = 'J', .number = EVENT_JOUST, .name = "Joust", .frame = &kJoust},
    {.key = 'L', .number = EVENT_LONG_BOW, .name = "Long Bow"},
    {.key = 'R', .number = EVENT_RIVER_RAPIDS, .name = "River Rapids", .frame = &kRiverRapids},
    {.key = 'S', .number = EVENT_SHORT_BOW, .name = "Short Bow"},
    {.key = 'W', .number = EVENT_WALL_SCALING, .name = "Wall scaling", .tables = kWallTables},
};

}  // namespace

std::span<const Event> TournamentEvents() { return kEvents; }
