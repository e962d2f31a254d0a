// The events' best-ten tables in QARNINFO.DAT, shared by all nodes: fifteen records of ten entries, and
// where a score goes when a game ends. What the caller sees of them is in score_screens.h.
#pragma once

#include <cstdint>
#include <functional>

// Event numbers: the index of an event's record in QARNINFO.DAT.
enum EventNumber : int16_t {
  EVENT_HORSE_RACE = 0,
  EVENT_AXE_25 = 1,
  EVENT_AXE_50 = 2,
  EVENT_AXE_75 = 3,
  EVENT_CROSSBOW_NOVICE = 4,
  EVENT_CROSSBOW_EXPERT = 5,
  EVENT_LONG_BOW = 6,
  EVENT_SHORT_BOW = 7,
  EVENT_WALL_SCALING = 8,
  EVENT_RIVER_RAPIDS = 9,
  EVENT_JOUST = 10,
};

constexpr int kEventRecords = 15;    // records 11 to 14 belong to no event and stay empty
constexpr int kTableEntries = 10;
constexpr int kEventRecordBytes = 40;
constexpr int kMaxAccounts = 150;    // LORD's player file holds at most 150 players

struct EventEntry {
  int16_t score = 0;     // 0: an empty entry
  int16_t account = -1;  // the player's record number in LORD's PLAYER.DAT
};

// Best first; among equal scores the later one first; at most one entry per player.
struct EventTable {
  EventEntry entry[kTableEntries];
};

// Reads one event's table. A missing file is created with fifteen empty tables. An entry whose account
// cannot be a player, and a player's second entry, are left out: the others move up in score order.
// False, after the error is shown and logged, when the file cannot be opened or read; the table is then
// empty.
bool GetEventInfo(EventTable& table, int event);
// All fifteen tables in one read, for the ranking; false as GetEventInfo.
bool GetAllEventInfo(EventTable (&tables)[kEventRecords]);
// Writes one event's table; false, after the error is shown and logged, when it was not written whole.
bool WriteEventInfo(const EventTable& table, int event);

// Where a score goes in a table: the new table, and the rank it took (0 when it was not entered).
// A score of 0 never enters; a player's better or equal score keeps it out; a player's own older entry
// is dropped when the new one enters.
int PlaceScore(const EventTable& old_table, int16_t account, int16_t score, EventTable& new_table);

// What one score update did to the file.
struct ScoreEntry {
  bool read = false;      // the table could be read
  bool recorded = false;  // and the score's place is in the file: written, or it took none
  int rank = 0;           // 0: not entered
  EventTable table;      // the table as it now stands
  EventTable before;     // the table as the update found it
};
// The update itself, one locked step: the exclusive open spans the read and the write, so two nodes
// ending a game at the same moment never lose a score. Shows only errors.
ScoreEntry EnterScore(int event, int16_t account, int16_t score);
// What goes with a table's change, done while the lock is still held: the files kept beside the table
// then never disagree with it.
using TableWritten = std::function<void(const EventTable& before, const EventTable& after)>;
ScoreEntry EnterScore(int event, int16_t account, int16_t score, const TableWritten& with_table);
