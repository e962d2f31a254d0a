#include "tournament/score_menu.h"

#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/key_wait.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "tournament/events/replay_file.h"
#include "tournament/league/league_screens.h"
#include "tournament/ranking.h"
#include "tournament/score_list.h"
#include "tournament/score_screens.h"
#include "tournament/scores.h"
#include "tournament/your_places.h"

namespace {

constexpr const char* kHeading[] = {
    "`Dark green`Your squire looks at you and ask which event you want to see \n\r",
    "`Dark green`scores for...\n\r\n\r",
};
constexpr const char* kTableLine = "`bright green`%c`Dark green`) %s\n\r";
constexpr const char* kFooter[] = {
    "\n\r`bright green`T`Dark green`)ournament Rankings\n\r",
    "`bright green`Y`Dark green`)our places\n\r",
    "\n\r`bright green`Q`Dark green`)uit\n\r",
};
constexpr const char* kNoEventName = "Ooops";

// The list's replays.
constexpr const char* kNoReplay = "  no replay";
constexpr const char* kOlderRules = "  no replay (the rules changed since)";
// Above the list's usual pause, whose any other key goes on.
constexpr const char* kWatchOffer =
    "`green`Press a place (`bright green`1`green`-`bright green`9`green`, `bright green`0`green` for the tenth) "
    "to watch its game\n\r";
constexpr const char* kWatching = "The game of `bright white`%s`cyan` in %s, scored %d.";
constexpr const char* kWatchStart = "Any key stops it.  Press a key to begin";
constexpr const char* kWatchedEnd = "Press any key to go back to the list";
constexpr const char* kNeedsAnsi = "This game can only be watched with ANSI.";
// A game is watched as it was played, on a terminal of the same kind; %s names the graphics missing.
constexpr const char* kNeedsGraphics = "This game can only be watched with %s.";
constexpr const char* kRecordingEnded = "The recording ends before its game does.";
constexpr const char* kPressAnyKey = "Press any key";

char table_key(int table) { return static_cast<char>('A' + table); }

// The event that keeps a table, or nullptr.
const Event* keeper(std::span<const Event> events, int table) {
  for (const Event& event : events)
    if (event.owns(table)) return &event;
  return nullptr;
}

void show_menu(std::span<const Event> events) {
  g_clr_scr();
  g_send_file("QARNSCOR");
  if (od_control.user_ansi) od_set_cursor(1, 1);
  for (const char* line : kHeading) od_printf("%s", line);
  for (int table = 0; table < kEventRecords; ++table) {
    if (const Event* event = keeper(events, table)) od_printf(kTableLine, table_key(table), event->menu_name(table));
  }
  // The league's line takes the blank line's place above Q)uit: the picture beneath starts below.
  const char* league = LeagueMenuLine();
  od_printf("%s", kFooter[0]);
  od_printf("%s", kFooter[1]);
  if (league) od_printf("%s", league);
  od_printf("%s", league ? kFooter[2] + 2 : kFooter[2]);
}

// A kept game played again on the caller's screen at its own pace, as its player saw it: nothing is paid,
// nothing is recorded.
void watch(const Event& event, int table, const KeptReplay& kept) {
  const char* name = GetPlayerInfo(igm().opponent, kept.account, SOURCE_PLAYER) == 0 ? igm().opponent.plain_name : "";
  WatchKeptGame(event, table, kept, name);
}


// The place a key chooses: 1 to 9, and 0 for the tenth; -1 for any other key.
int place_of(char key) {
  if (key == '0') return kTableEntries - 1;
  return key >= '1' && key <= '9' ? key - '1' : -1;
}

// An event's table with its kept games: "no replay" beside an entry whose recording is missing or
// cannot be played, and a place's key plays its game. Again after each game watched.
void show_table_with_replays(const Event& event, int table) {
  for (;;) {
    EventTable entries;
    if (!GetEventInfo(entries, table)) {
      g_pause();
      return;
    }
    KeptReplay replays[kTableEntries];
    bool playable[kTableEntries] = {};
    const char* notes[kTableEntries] = {};
    bool any = false;
    for (int i = 0; i < kTableEntries; ++i) {
      if (entries.entry[i].score == 0) continue;
      ReplayState state = LoadReplay(event, table, entries.entry[i], replays[i]);
      playable[i] = state == ReplayState::kGood;
      if (!playable[i]) notes[i] = state == ReplayState::kRulesChanged ? kOlderRules : kNoReplay;
      any |= playable[i];
    }
    ShowEventScores(entries, event.title(table), notes);
    if (!any) {
      EndScoreList();
      return;
    }
    od_printf("\n\r");
    od_printf("%s", kWatchOffer);
    int place = place_of(g_pause_key());
    if (place < 0 || !playable[place]) return;
    watch(event, table, replays[place]);
  }
}

// A table that could not be read is not shown: the error stays on the screen until a key.
void show_table(std::span<const Event> events, int table) {
  const Event* event = keeper(events, table);
  if (event && event->frame) {
    show_table_with_replays(*event, table);
    return;
  }
  EventTable entries;
  if (!GetEventInfo(entries, table)) {
    g_pause();
    return;
  }
  ListEventScores(entries, event ? event->title(table) : kNoEventName);
}

}  // namespace

void WatchKeptGame(const Event& event, int table, const KeptReplay& kept, const std::string& whose_game) {
  const EventFrame& frame = *event.frame;
  if (frame.needs_ansi && !od_control.user_ansi) {
    PromptBox(kNeedsAnsi, kPressAnyKey, "ANY", PROMPT_MIDDLE);
    return;
  }
  if (const char* missing = GraphicsMissingFor(kept.game.terminal); *missing) {
    PromptBox(format_string(kNeedsGraphics, missing).c_str(), kPressAnyKey, "ANY", PROMPT_MIDDLE);
    return;
  }
  std::string whose = format_string(kWatching, whose_game.c_str(), event.title(table), kept.score);
  PromptBox(whose.c_str(), kWatchStart, "ANY", PROMPT_MIDDLE);
  bool stopped = false;
  GameResult result = WatchGame(frame.play, kept.game, stopped);
  od_clear_keybuffer();
  if (stopped) return;
  if (!result.record) {
    PromptBox(kRecordingEnded, kPressAnyKey, "ANY", PROMPT_MIDDLE);
    return;
  }
  if (frame.closing.wait_ms > 0) mswait(frame.closing.wait_ms);
  PromptBox(result.score_line.c_str(), kWatchedEnd, "ANY", PROMPT_MIDDLE);
}

void QarnAirScores(std::span<const Event> events) {
  for (;;) {
    NodeUpkeep();
    show_menu(events);
    char key = GetMenu();
    if (key == 'Q' || key == '\r') return;
    if (key == 'T') {
      ListTourneyScores(0);
    } else if (key == 'Y') {
      ShowYourPlaces(events);
    } else if (key == 'S') {
      LeagueScores(events);
    } else if (key >= 'A' && key < table_key(kEventRecords)) {
      show_table(events, key - 'A');
    }
  }
}
