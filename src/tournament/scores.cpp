// QARNINFO.DAT: fifteen 40-byte records, one per event number, each ten entries of a score and an
// account (16 bits each, little-endian), best first. No header.
#include "tournament/scores.h"

#include <algorithm>
#include <cstdio>
#include <optional>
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
  ReportFileError(FileError::kOpening, path);
}

void report_read_failure(const std::string& path) {
  ReportFileError(FileError::kReading, path);
}

void report_write_failure(const std::string& path) {
  ReportFileError(FileError::kWriting, path);
}

// The file as far as it goes, at most its fifteen records: how many bytes it held, or nothing when the
// read failed (an I/O error is no end of file: what was not read must never be taken for empty tables).
std::optional<size_t> load_file(FILE* file, unsigned char (&bytes)[kFileBytes]) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
  size_t held = std::fread(bytes, 1, sizeof bytes, file);
  if (std::ferror(file)) return std::nullopt;
  return held;
}

bool valid_entry(const EventEntry& entry) {
  return entry.score != 0 && entry.account >= 0 && entry.account < kMaxAccounts;
}

// One table out of the file's bytes. An entry the file does not hold whole, one whose account cannot be
// a LORD player and a player's second entry are left out, and the entries that stay move up in the
// order of their scores (equal scores as the file has them): a table's places are what the ranking
// counts and what a new score is placed among.
EventTable table_from(const unsigned char* bytes, size_t held, int event) {
  EventEntry read[kTableEntries];
  int count = 0;
  size_t offset = static_cast<size_t>(event) * kEventRecordBytes;
  for (int k = 0; k < kTableEntries && offset + kEntryBytes <= held; ++k, offset += kEntryBytes) {
    EventEntry entry;
    FieldReader reader(bytes + offset);
    reader.number(entry.score);
    reader.number(entry.account);
    if (valid_entry(entry)) read[count++] = entry;
  }
  std::stable_sort(read, read + count, [](const EventEntry& a, const EventEntry& b) { return a.score > b.score; });
  EventTable table;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    bool listed = std::any_of(table.entry, table.entry + kept,
                              [&](const EventEntry& entry) { return entry.account == read[i].account; });
    if (!listed) table.entry[kept++] = read[i];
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
  if (std::optional<size_t> held = load_file(file.get(), bytes)) complete_file(file.get(), *held);
}

// Opens the file in a sharing mode and reads what it holds; no file after the error is reported.
SharedFile open_and_load(const std::string& path, int sharing, unsigned char (&bytes)[kFileBytes], size_t& held) {
  SharedFile file = gopen(path, G_BINARY, sharing);
  if (!file) {
    report_open_failure(path);
    return file;
  }
  std::optional<size_t> loaded = load_file(file.get(), bytes);
  if (!loaded) {
    report_read_failure(path);
    return {};
  }
  held = *loaded;
  return file;
}

// Reads the whole file under a shared open; false after the error is reported.
bool read_file(unsigned char (&bytes)[kFileBytes], size_t& held) {
  std::string path = score_file();
  create_when_missing(path);
  return open_and_load(path, SH_SHARED_READ, bytes, held) != nullptr;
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
  unsigned char bytes[kFileBytes];
  size_t held = 0;
  SharedFile file = open_and_load(path, SH_DENYRD_WR, bytes, held);
  if (!file) return false;
  complete_file(file.get(), held);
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
  unsigned char bytes[kFileBytes];
  size_t held = 0;
  SharedFile file = open_and_load(path, SH_DENYRD_WR, bytes, held);
  if (!file) return result;
  complete_file(file.get(), held);
  EventTable old_table = table_from(bytes, held, event);
  result.read = true;
  result.table = old_table;
  result.before = old_table;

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
