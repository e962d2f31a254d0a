#include "tournament/score_menu.h"

#include "door/door.h"
#include "sdk/screens/key_wait.h"
#include "sdk/screens/screens.h"
#include "tournament/ranking.h"
#include "tournament/scores.h"

namespace {

constexpr const char* kHeading[] = {
    "`Dark green`Your squire looks at you and ask which event you want to see \n\r",
    "`Dark green`scores for...\n\r\n\r",
};
constexpr const char* kTableLine = "`bright green`%c`Dark green`) %s\n\r";
constexpr const char* kFooter[] = {
    "\n\r`bright green`T`Dark green`)ournament Rankings\n\r",
    "\n\r`bright green`Q`Dark green`)uit\n\r",
};
constexpr const char* kNoEventName = "Ooops";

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
  for (const char* line : kFooter) od_printf("%s", line);
}

// A table that could not be read is not shown: the error stays on the screen until a key.
void show_table(std::span<const Event> events, int table) {
  EventTable entries;
  if (!GetEventInfo(entries, table)) {
    g_pause();
    return;
  }
  const Event* event = keeper(events, table);
  ListEventScores(entries, event ? event->title(table) : kNoEventName);
}

}  // namespace

void QarnAirScores(std::span<const Event> events) {
  for (;;) {
    NodeUpkeep();
    show_menu(events);
    char key = GetMenu();
    if (key == 'Q' || key == '\r') return;
    if (key == 'T') {
      ListTourneyScores(0);
    } else if (key >= 'A' && key < table_key(kEventRecords)) {
      show_table(events, key - 'A');
    }
  }
}
