// The frame every event runs in: the introduction (with the horse rent for the riding games), the entry
// fee for each game, the table a game goes to when the event has several, the ANSI check, the game, the
// closing box and the score's way into the event's table.
//
// An event is one file whose header exports one EventFrame and nothing else:
//
//   extern const EventFrame kJoust;                          // joust.h
//
//   const EventFrame kJoust = {                              // joust.cpp
//       .intro = {.screen = "QARNJOUS", .instruction_screen = "JOUSINST", .text = kIntroText,
//                 .horse_needed = true, .text_row = 8, .text_row_after_rent = 10},
//       .play = Play,
//   };
//
// and one line in the list of events (event_list.cpp), which gives it its courtyard key, its table and
// its name. The file reads as the event's rules: its texts at the top, a small state struct, `Frame`
// (one frame of the game, each step in the rules' order), and `Play`, the game: the start prompt
// (StartPrompt, play.h), the frames, and the GameResult with the total-score line. Everything the game
// draws goes through the kit's output and play.h; every key, pause and clock reading through replay.h.
//
// What differs between events is said here, not in code of their own:
//   - an event with several tables (the crossbow's categories, the axe's distances) sets choose_table,
//     asked after each fee and before the ANSI check, and names its tables in its line of the list;
//   - a closing box with other texts and keys, or a wait before it, is set in `closing`: the long bow's
//     ("...continue or q)uit", keys "\n\rQ ", 1000 ms; its Q leaves without recording), the axe's (1000 ms);
//   - a game whose Q at a start prompt goes to its finish instead of leaving (the long bow, the axe)
//     returns record = true with the total so far; record = false is for a caller who left at the start.
#pragma once

#include <cstdint>
#include <span>

#include "tournament/events/replay.h"
#include "tournament/scores.h"

// The question most events ask after their introduction.
inline constexpr const char* kMarshallAsks =
    "`green`The marshall asks, \"Do you need instructions (`bright green`y`green`/`bright green`N`green`) or "
    "`bright green`q`green`)uit?";
// What a caller without ANSI or RIP reads on asking for instructions, unless the event says more.
inline constexpr const char* kRequiresAnsi[] = {"This game requires ANSI\n\r"};
// The closing box's usual second line.
inline constexpr const char* kPressSpaceToContinue = "Press the spacebar to continue";

struct EventIntro {
  const char* screen = nullptr;              // the introduction picture
  const char* instruction_screen = nullptr;  // shown for Y
  const char* text = "";                     // the introduction text, before the question
  const char* question = kMarshallAsks;      // y for instructions, N for none, q to quit
  bool horse_needed = false;                 // rent one to a caller who has none
  int text_row = 1;                          // ANSI callers: the row the text starts on (before the rent)
  int text_row_after_rent = 0;               // the row after the rent (0: the cursor is not placed again)
  std::span<const char* const> plain_instructions = kRequiresAnsi;
  bool instructions_for_everyone = false;    // the instruction screen also for callers without ANSI
  bool blank_line_after_answer = false;      // a line feed after the question's key
};

// The box after a game, over its last picture: the game's score line, then `prompt`.
struct ClosingBox {
  const char* prompt = kPressSpaceToContinue;
  const char* keys = "\n\r ";  // when Q is among them, Q leaves the event and records nothing
  uint16_t wait_ms = 0;        // a wait (mswait) before the box
};

struct EventFrame {
  EventIntro intro;
  // Asked after each fee, before the ANSI check, by an event with several tables: the table of this game.
  // nullptr: the event's one table.
  EventNumber (*choose_table)() = nullptr;
  bool needs_ansi = true;  // false: the game also plays in plain text
  Game play = nullptr;
  ClosingBox closing = {};
  // Raised whenever what a game does with its keys, clock or random numbers changes: kept recordings of
  // games played under older rules are refused, not played to another score.
  uint16_t rules = 1;
};

// A best-ten table's names: in the score menu, and above the table's list when that differs.
struct TableName {
  const char* menu = nullptr;
  const char* title = nullptr;  // nullptr: as in the menu
};

// One event of the tournament: a line of the list of events (event_list.h).
struct Event {
  char key = 0;                   // the courtyard's key
  EventNumber number = EVENT_HORSE_RACE;  // its best-ten table; an event with several has the next ones too
  const char* name = nullptr;     // as the courtyard lists it, from its key's letter on
  const EventFrame* frame = nullptr;      // nullptr: not open yet (the courtyard lists it, its key does nothing)
  std::span<const TableName> tables = {};  // its tables' names; none: one table, named as the event

  int table_count() const { return tables.empty() ? 1 : static_cast<int>(tables.size()); }
  bool owns(int table) const { return table >= number && table < number + table_count(); }
  // The names of one of its tables (owns(table)).
  const char* menu_name(int table) const { return tables.empty() ? name : tables[table - number].menu; }
  const char* title(int table) const {
    if (tables.empty()) return name;
    const TableName& names = tables[table - number];
    return names.title ? names.title : names.menu;
  }
};

// The introduction: 1 to go on to the fee, 0 when the caller quits or cannot rent the horse.
int IntroduceEvent(const EventIntro& intro);
// The event from its introduction until the caller leaves it: fee, table, game, closing box, score, again.
void PlayEvent(const Event& event);

// 10 x 2^(level - 1) gold, for every game.
int32_t EntryFee(int16_t level);
// (level - 1) exclusive-or 200: the price of a horse for one entry.
int32_t HorseRent(int16_t level);
// Asks for the fee and takes it from the caller's gold: 1 paid, 0 declined or not enough gold.
int QarnAirEntryFee();
