#include "tournament/menus.h"

#include <cstddef>
#include <iterator>

#include "door/door.h"
#include "sdk/items/courier.h"
#include "sdk/items/pack_menu.h"
#include "sdk/core/module.h"
#include "sdk/screens/info.h"
#include "sdk/nodes/on_line.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "sdk/nodes/telegram.h"
#include "tournament/events/event_frame.h"
#include "tournament/live_watch.h"
#include "tournament/maintenance.h"
#include "tournament/ranking.h"
#include "tournament/score_menu.h"

namespace {

constexpr const char* kTitleLines[] = {
    "`Dark green`As you walk along the road to the `bright yellow`B`bright white`renwick `bright yellow`T`bright white`ournament`green`, you are greeted by a\n\r",
    "`Dark green`young man.  He tells you that he will be your squire for the tournament\r\n",
    "`Dark green`and waits for your instuctions.\n\r",
    "`Dark green`What do you do? \n\r\n\r",
    "`bright green`A`Dark green`)sk about current scores\n\r",
    "`bright green`D`Dark green`)etails about the Tournament\n\r\n\r",
    "`bright green`E`Dark green`)nter the Tournament Grounds\n\r\n\r",
    "`bright green`C`Dark green`)heck your inventory\n\r",
    "`bright green`L`Dark green`)ist other travelers\n\r",
    "`bright green`P`Dark green`)age courier\n\r",
    "`bright green`S`Dark green`)end a telegram\n\r",
    "`bright green`V`Dark green`)iew IGM information\n\r",
    "`bright green`Y`Dark green`)our information\n\r",
    "\n\r`bright green`J`Dark green`)ourney back\n\r",
};

// The watching of games played right now, on the blank line below E)nter; after the list without ANSI.
constexpr const char* kWatchLine = "`bright green`W`Dark green`)atch a game being played\n\r";
constexpr int kWatchRow = 10;

constexpr const char* kCourtYardHeading[] = {
    "`Dark green`Your squire leads you to the courtyard where all of the events\n\r",
    "`Dark green`are taking place.  He looks at you and asks...\n\r",
    "`Dark green`Which event do you want to participate in? \n\r\n\r",
};
// An event: its key, then its name from the key's letter on.
constexpr const char* kCourtYardEvent = "`bright green`%c`Dark green`)%s\n\r";
constexpr const char* kCourtYardQuit = "\n\r`bright green`Q`Dark green`)uit for the day\n\r";

// A key each menu hides: it costs the careless caller up to all of their hit points.
struct Mishap {
  const char* what_happened;
  const char* advice;
};
constexpr Mishap kEggMishap = {"Climbing the tree to steal an egg from that nest was a bad idea.",
                               "Next time watch what you are doing."};
constexpr Mishap kBetterLookMishap = {"Climbing the tree for a better look was a bad idea.",
                                      "Next time watch what you are doing."};

constexpr char kEnter = '\r';

// What a menu does with a key.
enum class Next { Stay, Leave };

struct MenuKey {
  char key;
  Next (*act)();
};

// One menu: its picture, its text, its keys. Keys not in the table only redraw it.
struct Menu {
  const char* screen_name;
  const char* const* lines;
  size_t line_count;
  const MenuKey* keys;
  size_t key_count;
  void (*draw_more)() = nullptr;  // what it shows besides its lines
};

void suffer(const Mishap& mishap) {
  igm().player.hit_points = static_cast<int16_t>(igm().player.hit_points - g_rand(igm().player.hit_points));
  PromptBox(mishap.what_happened, mishap.advice, "ANY", 0);
}

Next ask_about_scores() {
  QarnAirScores();
  return Next::Stay;
}

Next watch_games() {
  WatchGames();
  return Next::Stay;
}

Next show_details() {
  g_send_file("QARNINST");
  g_pause();
  return Next::Stay;
}

Next enter_courtyard() {
  CourtYard();
  return Next::Stay;
}

Next view_information() {
  Information();
  g_pause();
  return Next::Stay;
}

Next your_information() {
  PlayersInfo(igm().player);
  return Next::Stay;
}

Next check_inventory() {
  DropInventory(0, 0, 0);
  return Next::Stay;
}

Next list_travellers() {
  ListOnLine();
  g_pause();
  return Next::Stay;
}

Next page_courier() {
  Courier(0);
  return Next::Stay;
}

Next send_telegram() {
  SendTelegram();
  return Next::Stay;
}

Next leave() { return Next::Leave; }

// Enter leaves the main menu only when the host game started the module.
Next leave_if_host() { return igm().security == 1 ? Next::Leave : Next::Stay; }

Next steal_egg() {
  suffer(kEggMishap);
  return Next::Stay;
}

constexpr MenuKey kTitleKeys[] = {
    {'A', ask_about_scores}, {'C', check_inventory},  {'D', show_details},       {'E', enter_courtyard},
    {'L', list_travellers},  {'P', page_courier},     {'S', send_telegram},      {'V', view_information},
    {'Y', your_information}, {'J', leave},            {kEnter, leave_if_host},   {'!', steal_egg},
    {'W', watch_games},
};

void draw_watch_line() {
  if (!od_control.user_ansi) {
    od_printf("%s", kWatchLine);
    return;
  }
  od_disp_emu("\x1b[s", true);  // the cursor goes back below the list, where the caller's key echoes
  od_set_cursor(kWatchRow, 1);
  od_printf("%s", kWatchLine);
  od_disp_emu("\x1b[u", true);
}

constexpr Menu kTitleMenu = {"QARNMAIN",        kTitleLines, std::size(kTitleLines), kTitleKeys,
                             std::size(kTitleKeys), draw_watch_line};

// The picture, and the cursor at its top: the text is written over it.
void draw_picture(const char* screen_name) {
  g_clr_scr();
  g_send_file(screen_name);
  if (od_control.user_ansi) od_set_cursor(1, 1);
}

void draw(const Menu& menu) {
  draw_picture(menu.screen_name);
  for (size_t i = 0; i < menu.line_count; ++i) od_printf("%s", menu.lines[i]);
  if (menu.draw_more) menu.draw_more();
}

void draw_courtyard(std::span<const Event> events) {
  draw_picture("QARNGAME");
  for (const char* line : kCourtYardHeading) od_printf("%s", line);
  for (const Event& event : events) od_printf(kCourtYardEvent, event.key, event.name + 1);
  od_printf("%s", kCourtYardQuit);
}

// The event of a key; an event not open yet only redraws the courtyard.
void enter_event(std::span<const Event> events, char key) {
  for (const Event& event : events) {
    if (event.key == key && event.frame) PlayEvent(event);
  }
}

Next act(const Menu& menu, char key) {
  for (size_t i = 0; i < menu.key_count; ++i) {
    if (menu.keys[i].key == key) return menu.keys[i].act();
  }
  return Next::Stay;
}

// Poll the other nodes, redraw, one key, act; until the leave key.
void run(const Menu& menu) {
  for (;;) {
    NodeUpkeep();
    draw(menu);
    if (act(menu, GetMenu()) == Next::Leave) return;
  }
}

}  // namespace

void DailyMaintenance() {
  if (CheckMaintenance() != 1) return;
  od_printf("Please wait, running daily maintenance...\n\r");
  ListTourneyScores(1);
}

void Title() {
  DailyMaintenance();
  run(kTitleMenu);
}

void CourtYard(std::span<const Event> events) {
  for (;;) {
    NodeUpkeep();
    draw_courtyard(events);
    char key = GetMenu();
    if (key == 'Q' || key == kEnter) return;
    if (key == '1') {
      suffer(kBetterLookMishap);
    } else {
      enter_event(events, key);  // each event returns here when the caller is done with it
    }
  }
}
