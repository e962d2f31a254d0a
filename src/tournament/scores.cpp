// QARNINFO.DAT: fifteen 40-byte records, one per event number, each ten entries of a score and an
// account (16 bits each, little-endian), best first. No header.
#include "tournament/scores.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "sdk/files/record_io.h"
#include "sdk/screens/screens.h"
#include "tournament/ranking.h"
#include "tournament/score_list.h"

namespace {

constexpr size_t kEntryBytes = 4;
constexpr size_t kFileBytes = kEventRecords * kEventRecordBytes;
constexpr size_t kFileEntries = kFileBytes / kEntryBytes;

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

std::string score_file() { return igm().doorpath + "QARNINFO.DAT"; }

bool known_event(int event) { return event >= 0 && event < kEventRecords; }

void report_open_failure(const std::string& path) {
  od_printf("`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
  od_log_write("ERROR Opening: QARNINFO.DAT file");
}

void report_read_failure(const std::string& path) {
  od_printf("`bright red`ERROR READING %s\n\r", path.c_str());
  log_line("ERROR Reading: %s", path.c_str());
}

void report_write_failure(const std::string& path) {
  od_printf("`bright red`ERROR WRITING %s\n\r", path.c_str());
  log_line("ERROR Writing: %s", path.c_str());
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

// Another node's update holds the file for microseconds, but a burst of them can outlast the retries of
// one open; rather than lose a score, the update tries a few rounds of them.
constexpr int kUpdateOpenRounds = 4;

SharedFile open_for_update(const std::string& path) {
  for (int round = 1;; ++round) {
    SharedFile file = gopen(path, G_BINARY, SH_DENYRD_WR);
    if (file || round == kUpdateOpenRounds || !file_exists(path)) return file;
  }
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

// Reads the whole file under a shared open; false after the error is reported.
bool read_file(unsigned char (&bytes)[kFileBytes], size_t& held) {
  std::string path = score_file();
  create_when_missing(path);
  SharedFile file = gopen(path, G_BINARY, SH_SHARED_READ);
  if (!file) {
    report_open_failure(path);
    return false;
  }
  std::optional<size_t> loaded = load_file(file.get(), bytes);
  if (!loaded) {
    report_read_failure(path);
    return false;
  }
  held = *loaded;
  return true;
}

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
  std::optional<size_t> held = load_file(file.get(), bytes);
  if (!held) {
    report_read_failure(path);
    return false;
  }
  complete_file(file.get(), *held);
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

ScoreEntry EnterScore(int event, int16_t account, int16_t score) {
  ScoreEntry result;
  if (!known_event(event)) return result;
  std::string path = score_file();
  SharedFile file = open_for_update(path);
  if (!file) {
    report_open_failure(path);
    return result;
  }
  unsigned char bytes[kFileBytes];
  std::optional<size_t> held = load_file(file.get(), bytes);
  if (!held) {
    report_read_failure(path);
    return result;
  }
  complete_file(file.get(), *held);
  EventTable old_table = table_from(bytes, *held, event);
  result.read = true;
  result.table = old_table;

  EventTable new_table;
  int rank = PlaceScore(old_table, account, score, new_table);
  if (rank == 0) return result;
  bool written = write_table(file.get(), new_table, event);
  if (!close_file(file) || !written) {
    report_write_failure(path);
    return result;
  }
  result.rank = rank;
  result.table = new_table;
  return result;
}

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
