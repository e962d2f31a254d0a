#include "tournament/score_screens.h"

#include <cstdio>
#include <iterator>

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "tournament/ranking.h"
#include "tournament/score_list.h"
#include "tournament/scores.h"

namespace {

constexpr const char* kEventNames[] = {
    "Horse Riding",    "Axe Throwing (25 feet)", "Axe Throwing (50 feet)", "Axe Throwing (75 feet)",
    "Crossbow Novice", "Crossbow Expert",        "Long Bow",               "Short Bow",
    "Wall Scaling",    "River Rapids",           "Joust",
};
constexpr const char* kNoEventName = "Ooops";

constexpr const char* kScoreMenuLines[] = {
    "`Dark green`Your squire looks at you and ask which event you want to see \n\r",
    "`Dark green`scores for...\n\r\n\r",
    "`bright green`A`Dark green`) Horse Race\n\r",
    "`bright green`B`Dark green`) Axe Throwing (25 feet)\n\r",
    "`bright green`C`Dark green`) Axe Throwing (50 feet)\n\r",
    "`bright green`D`Dark green`) Axe Throwing (75 feet)\n\r",
    "`bright green`E`Dark green`) Crossbow Novice\n\r",
    "`bright green`F`Dark green`) Crossbow Expert\n\r",
    "`bright green`G`Dark green`) Long Bow\n\r",
    "`bright green`H`Dark green`) Short Bow\n\r",
    "`bright green`I`Dark green`) Wall Scaling\n\r",
    "`bright green`J`Dark green`) River Rapids\n\r",
    "`bright green`K`Dark green`) Joust\n\r",
    "\n\r`bright green`T`Dark green`)ournament Rankings\n\r",
    "\n\r`bright green`Q`Dark green`)uit\n\r",
};

constexpr const char* kEventHeading =
    "  `bright green`%s`green`    `bright white`%-20.20s`cyan`   `bright cyan`%s`cyan`\n\r";

const char* event_name(int event) {
  return event >= 0 && event < static_cast<int>(std::size(kEventNames)) ? kEventNames[event] : kNoEventName;
}

void show_score_menu() {
  g_clr_scr();
  g_send_file("QARNSCOR");
  if (od_control.user_ansi) od_set_cursor(1, 1);
  for (const char* line : kScoreMenuLines) od_printf("%s", line);
}

// A table that could not be read is not shown: the error stays on the screen until a key.
void show_event(int event) {
  EventTable table;
  if (GetEventInfo(table, event)) {
    ListEventScores(table, event);
  } else {
    g_pause();
  }
}

}  // namespace

void UpdateQarnAirScores(int16_t event, int16_t score) {
  ScoreEntry entry = EnterScore(event, igm().player.account, score);
  if (!entry.read) {
    g_pause();
    return;
  }
  if (entry.rank > 0) {
    std::snprintf(igm().prompt, sizeof igm().prompt, "Congratulations!  You are now ranked #%d!", entry.rank);
    PromptBox(igm().prompt, "Press any key to see rankings", "ANY", PROMPT_MIDDLE);
  }
  ListEventScores(entry.table, event);
}

void ListEventScores(const EventTable& table, int event) {
  char title[80];
  std::snprintf(title, sizeof title, "  `bright green`Rankings for event: `bright white`%s\n\r", event_name(event));
  BeginScoreList(title, kEventHeading);
  for (int i = 0; i < kTableEntries; ++i) ShowScoreListPlace(i + 1, table.entry[i].account, table.entry[i].score);
  EndScoreList();
}

void QarnAirScores() {
  for (;;) {
    NodeUpkeep();
    show_score_menu();
    char key = GetMenu();
    if (key == 'Q' || key == '\r') return;
    if (key == 'T') {
      ListTourneyScores(0);
    } else if (key >= 'A' && key < 'A' + kEventRecords) {
      show_event(key - 'A');
    }
  }
}
