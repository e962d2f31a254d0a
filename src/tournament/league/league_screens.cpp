/*
 * Shows a caller the league's standings and plays back the games behind them. LeagueMenuLine
 * decides whether the league is offered at all, and LeagueScores then loops over a menu of events,
 * handing the chosen table to show_table. The tables come from ReadLeagueTables and are passed
 * down by reference, so nothing is kept here between calls.
 */
#include "tournament/league/league_screens.h"

#include <string>
#include <vector>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/screens/key_wait.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "tournament/events/replay_file.h"
#include "tournament/league/league.h"
#include "tournament/score_list.h"
#include "tournament/score_menu.h"

namespace {

constexpr const char* kMenuLine = "`bright green`S`Dark green`)tandings of the InterBBS League\n\r";
constexpr const char* kHeading = "`Dark green`The standings of the InterBBS league `bright white`%s`Dark green`: which event?\n\r\n\r";
constexpr const char* kTableLine = "`bright green`%c`Dark green`) %s\n\r";
constexpr const char* kQuit = "\n\r`bright green`Q`Dark green`)uit\n\r";
constexpr const char* kTitle = "  `bright green`League standings for: `bright white`%s\n\r";
constexpr const char* kListHeading =
    "  `bright green`%s`green`    `bright white`%-20.20s`green`    of BBS                 `bright cyan`%-6s`green` Played\n\r";
// The precision in %-20.20s and %-22.22s cuts long names as well as padding short ones, so the
// columns stay in line.
constexpr const char* kPlace =
    "   `bright green`%3d`green`) - `bright white`%-20.20s`green` of `bright magenta`%-22.22s`green` "
    "`bright cyan`%-6d`green` %04u-%02u-%02u\n\r";
constexpr const char* kOtherRules =
    "  `dark gray`%zu game(s) played under other rules than this BBS's are kept apart, not believed.\n\r";
constexpr const char* kNoEntries = "   `green`No league entries yet.\n\r";
constexpr const char* kWatchOffer =
    "`green`Press a place (`bright green`1`green`-`bright green`9`green`, `bright green`0`green` for the tenth) "
    "to watch its game\n\r";

// The letters of the tables: A for the first, as in the score menu.
char table_key(int table) { return static_cast<char>('A' + table); }

void show_menu(std::span<const Event> events, const std::string& league) {
  g_clr_scr();
  g_send_file("QARNSCOR");
  if (od_control.user_ansi) od_set_cursor(1, 1);
  od_printf(kHeading, league.c_str());
  // Tables form the outer loop so the letters come out in ascending order, whatever order the
  // events are in.
  for (int table = 0; table < kEventRecords; ++table)
    for (const Event& event : events)
      if (event.owns(table) && event.frame) od_printf(kTableLine, table_key(table), event.menu_name(table));
  od_printf("%s", kQuit);
}

// Turns a key into an index into the believed entries: '1' gives 0, '9' gives 8, '0' the last
// place of a full table, and other keys -1.
int place_of(char key) {
  if (key == '0') return kTableEntries - 1;
  return key >= '1' && key <= '9' ? key - '1' : -1;
}

// Loops so that the list is drawn again after a game has been watched.
void show_table(const Event& event, int table, const LeagueTable& standing) {
  for (;;) {
    std::string title = format_string(kTitle, event.title(table));
    BeginScoreList(title.c_str(), kListHeading);
    for (size_t i = 0; i < standing.believed.size(); ++i) {
      const LeagueEntry& entry = standing.believed[i];
      // The date is one decimal number, year first: 20240315 splits into 2024, 3 and 15.
      od_printf(kPlace, static_cast<int>(i + 1), entry.player.c_str(), entry.bbs.c_str(), entry.score,
                entry.date / 10000, entry.date / 100 % 100, entry.date % 100);
    }
    if (standing.believed.empty()) od_printf("%s", kNoEntries);
    if (!standing.other_rules.empty()) od_printf(kOtherRules, standing.other_rules.size());
    if (standing.believed.empty()) {
      EndScoreList();
      return;
    }
    od_printf("\n\r%s", kWatchOffer);
    int place = place_of(g_pause_key());
    // A place beyond the end of a short list leaves the screen, just as a key that names no place
    // does.
    if (place < 0 || static_cast<size_t>(place) >= standing.believed.size()) return;
    const LeagueEntry& entry = standing.believed[place];
    KeptReplay kept;
    if (DecodeReplay(entry.recording, kept) != ReplayState::kGood) return;
    WatchKeptGame(event, table, kept, entry.player + " of " + entry.bbs);
  }
}

}  // namespace

const char* LeagueMenuLine() {
  LeagueSettings settings = ReadLeagueSettings();
  std::vector<LeagueTable> tables;
  // The tables are read only to learn whether there are any; nullptr means there is no line to
  // show.
  return settings.on && ReadLeagueTables(settings, tables) ? kMenuLine : nullptr;
}

void LeagueScores(std::span<const Event> events) {
  LeagueSettings settings = ReadLeagueSettings();
  for (;;) {
    // Read afresh on each pass, so tables taken in meanwhile show up at the next menu.
    std::vector<LeagueTable> tables;
    if (!ReadLeagueTables(settings, tables)) return;
    show_menu(events, settings.name);
    char key = GetMenu();
    if (key == 'Q' || key == '\r') return;
    int table = key - 'A';
    // The key becomes an index, 'C' giving 2; anything outside the tables draws the menu again.
    if (table < 0 || table >= kEventRecords) continue;
    for (const Event& event : events)
      if (event.owns(table) && event.frame) show_table(event, table, tables[table]);
  }
}
