// QARNINFO.DAT as any file may hold it, and a score entered into it: every table read is whole (valid
// accounts, best first, one entry per player, the empty ones last), and a score that was entered stands
// at the rank it was given, in the file as read back.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "tournament/scores.h"

namespace {

void check(const EventTable& table) {
  bool empty_seen = false;
  for (int i = 0; i < kTableEntries; ++i) {
    const EventEntry& entry = table.entry[i];
    if (entry.score == 0) {
      if (entry.account != -1) fuzz::broken("an empty entry has no account");
      empty_seen = true;
      continue;
    }
    if (empty_seen) fuzz::broken("the empty entries come last");
    if (entry.account < 0 || entry.account >= kMaxAccounts) fuzz::broken("accounts a player can hold");
    for (int j = 0; j < i; ++j) {
      if (table.entry[j].account == entry.account) fuzz::broken("one entry per player");
      if (table.entry[j].score < entry.score) fuzz::broken("best first");
    }
  }
}

void check_all(EventTable (&tables)[kEventRecords]) {
  for (const EventTable& table : tables) check(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::Input input(data, size);
  int event = input.byte() % kEventRecords;
  int16_t account = static_cast<int16_t>(input.byte() % kMaxAccounts);
  int16_t score = input.int16();
  fuzz::write_file(w.module + "QARNINFO.DAT", input.rest().substr(0, 2 * kEventRecords * kEventRecordBytes));

  EventTable tables[kEventRecords];
  if (GetAllEventInfo(tables)) check_all(tables);
  ScoreEntry entered = EnterScore(event, account, score);
  if (!entered.read) return 0;
  check(entered.table);
  if (!GetAllEventInfo(tables)) fuzz::broken("the file is read again");
  check_all(tables);
  if (entered.rank > 0) {
    const EventEntry& placed = tables[event].entry[entered.rank - 1];
    if (placed.score != score || placed.account != account) fuzz::broken("the score stands at its rank");
  }
  for (int i = 0; i < kTableEntries; ++i) {
    if (tables[event].entry[i].score != entered.table.entry[i].score ||
        tables[event].entry[i].account != entered.table.entry[i].account)
      fuzz::broken("the file holds the table the update reported");
  }
  return 0;
}
