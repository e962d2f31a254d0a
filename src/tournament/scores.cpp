// QARNINFO.DAT: fifteen 40-byte records, one per event number, each ten entries of a score and an
// account (16 bits each, little-endian), best first. No header.
#include "tournament/scores.h"

#include <cstdio>
#include <string>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/files/record_io.h"

namespace {

constexpr size_t kEntryBytes = 4;
constexpr size_t kFileBytes = kEventRecords * kEventRecordBytes;
constexpr size_t kFileEntries = kFileBytes / kEntryBytes;

std::string score_file() { return igm().doorpath + "QARNINFO.DAT"; }

bool known_event(int event) { return event >= 0 && event < kEventRecords; }

void report_open_failure(const std::string& path) {
  od_printf("`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
  od_log_write("ERROR Opening: QARNINFO.DAT file");
}

void report_write_failure(const std::string& path) {
  od_printf("`bright red`ERROR WRITING %s\n\r", path.c_str());
  log_line("ERROR Writing: %s", path.c_str());
}

// The file as far as it goes, at most its fifteen records; how many bytes it held.
size_t load_file(FILE* file, unsigned char (&bytes)[kFileBytes]) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  return std::fread(bytes, 1, sizeof bytes, file);
}

// One table out of the file's bytes. Entries the file does not hold whole are empty, and so is an
// entry whose account cannot be a LORD player: nothing read from the file can point outside a table.
EventTable table_from(const unsigned char* bytes, size_t held, int event) {
  EventTable table;
  size_t offset = static_cast<size_t>(event) * kEventRecordBytes;
  for (EventEntry& entry : table.entry) {
    if (offset + kEntryBytes > held) break;
    EventEntry read;
    FieldReader reader(bytes + offset);
    reader.number(read.score);
    reader.number(read.account);
    if (read.score != 0 && read.account >= 0 && read.account < kMaxAccounts) entry = read;
    offset += kEntryBytes;
  }
  return table;
}

void entry_bytes(const EventEntry& entry, unsigned char* bytes) {
  FieldWriter writer(bytes);
  writer.number(entry.score);
  writer.number(entry.account);
}

// A file shorter than fifteen records (new, or cut short) is made whole with empty entries after the
// last entry it holds whole. Needs the exclusive open.
void complete_file(FILE* file, size_t held) {
  if (held >= kFileBytes) return;
  unsigned char empty[kEntryBytes];
  entry_bytes(EventEntry{}, empty);
  size_t first = held / kEntryBytes;
  if (std::fseek(file, static_cast<long>(first * kEntryBytes), SEEK_SET) != 0) return;
  for (size_t i = first; i < kFileEntries; ++i) std::fwrite(empty, 1, sizeof empty, file);
  std::fflush(file);
}

bool write_table(FILE* file, const EventTable& table, int event) {
  unsigned char bytes[kEventRecordBytes];
  for (int k = 0; k < kTableEntries; ++k) entry_bytes(table.entry[k], bytes + k * kEntryBytes);
  return write_record_at(file, event, bytes, sizeof bytes) && std::fflush(file) == 0;
}

// Creates a missing file with its fifteen empty tables, under the exclusive open: a node that finds the
// file made meanwhile leaves it as it is.
void create_when_missing(const std::string& path) {
  if (file_exists(path)) return;
  SharedFile file = gopen(path, G_BINARY, SH_DENYRD_WR);
  if (!file) return;  // the read that follows reports it
  unsigned char bytes[kFileBytes];
  complete_file(file.get(), load_file(file.get(), bytes));
}

// Reads the whole file under a shared open; false after the error is reported.
bool read_file(unsigned char (&bytes)[kFileBytes], size_t& held) {
  std::string path = score_file();
  create_when_missing(path);
  SharedFile file = gopen(path, G_BINARY, SH_SHARED_READ);
  if (!file) {
    report_open_failure(path);
    return false;
  }
  held = load_file(file.get(), bytes);
  return true;
}

}  // namespace

bool GetEventInfo(EventTable& table, int event) {
  table = EventTable{};
  unsigned char bytes[kFileBytes];
  size_t held = 0;
  if (!known_event(event) || !read_file(bytes, held)) return false;
  table = table_from(bytes, held, event);
  return true;
}

bool GetAllEventInfo(EventTable (&tables)[kEventRecords]) {
  for (EventTable& table : tables) table = EventTable{};
  unsigned char bytes[kFileBytes];
  size_t held = 0;
  if (!read_file(bytes, held)) return false;
  for (int event = 0; event < kEventRecords; ++event) tables[event] = table_from(bytes, held, event);
  return true;
}

bool WriteEventInfo(const EventTable& table, int event) {
  if (!known_event(event)) return false;
  std::string path = score_file();
  SharedFile file = gopen(path, G_BINARY, SH_DENYRD_WR);
  if (!file) {
    report_open_failure(path);
    return false;
  }
  unsigned char bytes[kFileBytes];
  complete_file(file.get(), load_file(file.get(), bytes));
  bool written = write_table(file.get(), table, event);
  if (close_file(file) && written) return true;
  report_write_failure(path);
  return false;
}

int PlaceScore(const EventTable& old_table, int16_t account, int16_t score, EventTable& new_table) {
  new_table = old_table;
  if (score == 0) return 0;
  for (int i = 0; i < kTableEntries; ++i) {
    const EventEntry& old_entry = old_table.entry[i];
    if (old_entry.score <= score) {
      new_table.entry[i] = {score, account};
      // Everything below moves down one place, but the player's own older entry goes.
      int to = i + 1;
      for (int from = i; from < kTableEntries && to < kTableEntries; ++from) {
        if (old_table.entry[from].account != account) new_table.entry[to++] = old_table.entry[from];
      }
      return i + 1;
    }
    // The player already holds a better score here.
    if (old_entry.account == account) return 0;
  }
  return 0;
}

ScoreEntry EnterScore(int event, int16_t account, int16_t score) { return EnterScore(event, account, score, {}); }

ScoreEntry EnterScore(int event, int16_t account, int16_t score, const TableWritten& with_table) {
  ScoreEntry result;
  if (!known_event(event)) return result;
  std::string path = score_file();
  SharedFile file = gopen(path, G_BINARY, SH_DENYRD_WR);
  if (!file) {
    report_open_failure(path);
    return result;
  }
  unsigned char bytes[kFileBytes];
  size_t held = load_file(file.get(), bytes);
  complete_file(file.get(), held);
  EventTable old_table = table_from(bytes, held, event);
  result.read = true;
  result.table = old_table;

  EventTable new_table;
  int rank = PlaceScore(old_table, account, score, new_table);
  result.recorded = rank == 0;
  if (rank == 0) return result;
  bool written = write_table(file.get(), new_table, event);
  if (written && with_table) with_table(old_table, new_table);
  if (!close_file(file) || !written) {
    report_write_failure(path);
    return result;
  }
  result.recorded = true;
  result.rank = rank;
  result.table = new_table;
  return result;
}
