// qarncheck: reads every file the nodes share and says which is not whole, for a sysop after a crash, a
// full disk or a node killed, and for the soak test.
//
//   qarncheck [MODULE_DIR [LORD_DIR]]
//
// The module directory defaults to the current one; LORD's directory to BBSDir in its KELMORA.CFG, and
// the module's files are looked for where its DoorDir says. One line per file: "ok", or what is wrong with
// it. Exit status 0 when everything is whole, 1 when something is not, 2 when the directories cannot be
// read. Nothing is changed: the files are only read (a presence file is asked whether a visit holds it,
// never locked).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/nodes/presence.h"
#include "tournament/events/replay_directory.h"

namespace {

// Main settles the two directories, then runs one check after another over the files in them. Each
// check reads a whole file into memory, tests its size and sometimes its contents, and prints
// through ok, note or wrong. Only wrong raises the shared count of problems, which decides the
// last line and the exit status. PLAYER.DAT is counted first because the score check compares its
// accounts with that count. The node check goes over its directory listing twice, since what a
// queue file means depends on whether its node has a live visit.
constexpr size_t kLordRecord = 236;
constexpr size_t kExtensionRecord = 720;
constexpr size_t kActionRecord = 392;
constexpr size_t kChatRecord = 360;
constexpr size_t kPresenceRecord = 63;
constexpr size_t kChatAlias = 21;
// Bytes skipped at the start of TREASURE.DAT and SPECIAL.DAT before their records are counted.
constexpr size_t kItemHeader = 2;
constexpr size_t kItemRecord = 701;
constexpr size_t kSibylFile = 62;
constexpr int kEventRecords = 15;
// Tables 0 to 10 may hold entries; 11 to 14 are in the file too but must be empty.
constexpr int kEventsInUse = 11;
constexpr int kTableEntries = 10;
constexpr int kMaxAccounts = 150;

// Raised by wrong alone, so a file that only earns a note leaves the exit status at 0.
int problems = 0;

void ok(const std::string& name, const std::string& what) { std::printf("ok         %-14s %s\n", name.c_str(), what.c_str()); }
void note(const std::string& name, const std::string& what) { std::printf("note       %-14s %s\n", name.c_str(), what.c_str()); }
void wrong(const std::string& name, const std::string& what) {
  std::printf("NOT WHOLE  %-14s %s\n", name.c_str(), what.c_str());
  ++problems;
}

// An empty name stays empty: adding the slash would turn it into the root directory.
std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Gives nullopt for a file that is missing or cannot be opened, but an empty string for an empty
// file, so callers can tell the two apart.
std::optional<std::string> read_all(const std::string& path) {
  if (!file_exists(path)) return std::nullopt;
  std::ifstream in(host_file(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first: the bytes 2C 01 give 300, and FF FF gives -1. The casts to uint8_t keep a byte
// above 7F from spreading its sign over the high byte. The caller must make sure that at + 1 lies
// inside the string.
int16_t get16(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// A file of fixed-size records after a header: whole records only. Returns how many it holds.
std::optional<size_t> records(const std::string& dir, const std::string& name, size_t header, size_t record,
                              bool needed) {
  std::optional<std::string> bytes = read_all(dir + name);
  if (!bytes) {
    if (needed) wrong(name, "missing");
    return std::nullopt;
  }
  // The header test comes first because the sizes are unsigned: a 1-byte file less a 2-byte header
  // would wrap to a huge number. With a 2-byte header and 701-byte records, 1404 bytes make 2
  // records, while 1403 leave a remainder and are reported.
  if (bytes->size() < header || (bytes->size() - header) % record != 0) {
    wrong(name, std::to_string(bytes->size()) + " bytes: not whole " + std::to_string(record) + "-byte records" +
                    " (a record cut short)");
    return std::nullopt;
  }
  size_t count = (bytes->size() - header) / record;
  ok(name, std::to_string(count) + " records");
  return count;
}

// One event's table: the entries best first, one per player, accounts LORD's file holds, empty ones last.
std::string table_fault(const std::string& bytes, int event, size_t players) {
  std::set<int> accounts;
  bool empty_seen = false;
  int previous = 0;
  for (int k = 0; k < kTableEntries; ++k) {
    // Tables lie one after another, 4 bytes an entry: event 2, fourth place (k = 3) starts at (2 *
    // 10 + 3) * 4 = 92, with the score at 92 and the account at 94.
    size_t at = static_cast<size_t>(event * kTableEntries + k) * 4;
    int score = get16(bytes, at), account = get16(bytes, at + 2);
    std::string place = "place " + std::to_string(k + 1) + " (" + std::to_string(score) + ", " +
                        std::to_string(account) + ")";
    // A score of 0 alone marks a place as empty; its account is not looked at.
    if (score == 0) {
      empty_seen = true;
      continue;
    }
    if (event >= kEventsInUse) return place + ": a table no event writes holds an entry";
    if (empty_seen) return place + ": an entry below an empty place";
    if (account < 0 || account >= kMaxAccounts) return place + ": an account no player can hold";
    if (!accounts.insert(account).second) return place + ": the player's second entry";
    // Equal scores pass. The first place is exempt because previous starts at 0 and a positive
    // score there would look out of order.
    if (k > 0 && score > previous) return place + ": not in score order";
    // Only a note, so the table still counts as whole. With 30 player records, accounts 0 to 29
    // are known and 30 is noted. A count of 0, from an empty or unusable PLAYER.DAT, skips the
    // comparison.
    if (players > 0 && static_cast<size_t>(account) >= players)
      note("QARNINFO.DAT", "table " + std::to_string(event) + " " + place + ": LORD's PLAYER.DAT holds no such account");
    previous = score;
  }
  return {};
}

void check_scores(const std::string& dir, size_t players) {
  std::optional<std::string> bytes = read_all(dir + "QARNINFO.DAT");
  if (!bytes) return note("QARNINFO.DAT", "none yet (made by the first game or score list)");
  // 15 * 10 * 4 = 600 bytes. A longer file is accepted and the bytes after these are not examined.
  const size_t whole = kEventRecords * kTableEntries * 4;
  if (bytes->size() < whole) return wrong("QARNINFO.DAT", std::to_string(bytes->size()) + " bytes of " + std::to_string(whole));
  bool all_whole = true;
  // Goes on after a faulty table, so one run reports every table that has a fault, though only the
  // first fault in each.
  for (int event = 0; event < kEventRecords; ++event) {
    std::string fault = table_fault(*bytes, event, players);
    if (fault.empty()) continue;
    wrong("QARNINFO.DAT", "table " + std::to_string(event) + " " + fault);
    all_whole = false;
  }
  if (all_whole) ok("QARNINFO.DAT", "15 tables, each best first with one entry per player");
}

void check_sibyl(const std::string& dir) {
  std::optional<std::string> bytes = read_all(dir + "SIBYL.DAT");
  if (!bytes) return;
  if (bytes->size() != kSibylFile) return wrong("SIBYL.DAT", std::to_string(bytes->size()) + " bytes of 62");
  ok("SIBYL.DAT", "the hoard");
}

void check_fairtime(const std::string& dir) {
  std::optional<std::string> text = read_all(dir + "FAIRTIME.DAT");
  if (!text) return;
  char* end = nullptr;
  std::strtol(text->c_str(), &end, 10);
  // strtol leaves end at the start when it finds no number, which tells such text from a real 0.
  // Text after the number is accepted: "12abc" passes as day 12.
  if (end == text->c_str()) return wrong("FAIRTIME.DAT", "holds no day number");
  ok("FAIRTIME.DAT", "day " + std::to_string(std::strtol(text->c_str(), nullptr, 10)));
}

// The node files: presence only for live visits, and ACTION, ACTTEMP and CHAT files of whole records.
void check_node_files(const std::string& dir) {
  struct Kind {
    const char* prefix;
    size_t record;
  };
  static const Kind kKinds[] = {{"ACTION.", kActionRecord}, {"ACTTEMP.", kActionRecord}, {"CHAT.", kChatRecord}};
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  // readdir promises no order; sorting makes two runs over the same files report alike.
  std::sort(names.begin(), names.end());
  std::map<std::string, bool> live;  // node -> a visit holds it
  // This pass must finish before the queue files are judged: ACTION.1 sorts ahead of ZEP_IGMS.1,
  // so a single pass would not yet know whether node 1 is live.
  for (const std::string& name : names) {
    if (name.rfind("ZEP_IGMS.", 0) != 0) continue;
    std::string node = name.substr(9);
    struct stat info {};
    // lstat looks at the name itself, so a link is reported instead of being followed. A file that
    // vanished since the listing is skipped.
    if (::lstat((dir + name).c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) {
      wrong(name, "not a regular file (a link or another kind): no visit can claim the node");
      continue;
    }
    live[node] = PresenceHeld(dir + name);
    if (!live[node]) {
      wrong(name, "left by a visit that was killed: nobody is on line there (the next start on node " + node +
                      " takes it over; it may be deleted)");
    } else if (static_cast<size_t>(info.st_size) != kPresenceRecord) {
      wrong(name, std::to_string(info.st_size) + " bytes of 63, held by a live visit");
    } else {
      ok(name, "a live visit");
    }
  }
  for (const std::string& name : names) {
    for (const Kind& kind : kKinds) {
      if (name.rfind(kind.prefix, 0) != 0) continue;
      std::optional<std::string> bytes = read_all(dir + name);
      if (!bytes) continue;
      std::string node = name.substr(std::string(kind.prefix).size());
      if (bytes->size() % kind.record != 0) {
        // A broken length is reported whether or not the node is live; only whole files go on to
        // the next test.
        wrong(name, std::to_string(bytes->size()) + " bytes: a record cut short");
      } else if (!live[node]) {
        note(name, std::to_string(bytes->size() / kind.record) + " records for node " + node +
                       ", where nobody is on line: the next start there removes them");
      } else {
        ok(name, std::to_string(bytes->size() / kind.record) + " records waiting");
      }
    }
    if (name.rfind("INCHAT.", 0) == 0) {
      std::optional<std::string> bytes = read_all(dir + name);
      // Only the upper limit is checked, and a file within it prints no line.
      if (bytes && bytes->size() > kChatAlias) wrong(name, std::to_string(bytes->size()) + " bytes of at most 21");
    }
  }
}

// REPLAYS/: nothing but recordings at recordings' names; a killed write's temporary is only noted.
void check_replay_directory(const std::string& dir) {
  bool any = false;
  for (const ReplayDirectoryFault& fault : ReplayDirectoryFaults(dir)) {
    // Set for noted temporaries too, so the ok line appears only when the directory has nothing to
    // report.
    any = true;
    std::string name = "REPLAYS/" + fault.name;
    if (fault.left_by_killed_write)
      note(name, fault.what + ", " + std::to_string(fault.age_seconds) + " s old (MAINTAIN removes it after " +
                     std::to_string(kOldTemporarySeconds) + " s)");
    else
      wrong(name, fault.what);
  }
  if (!any) ok("REPLAYS", "nothing but recordings at recordings' names");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 || (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
    std::printf("usage: qarncheck [MODULE_DIR [LORD_DIR]]\n"
                "Reads the files the nodes share and says which is not whole; exit status 1 when one is not.\n");
    return argc > 3 ? 2 : 0;
  }
  std::string module = with_slash(argc > 1 ? argv[1] : ".");
  // Set before the BBSDir and DoorDir lookups below, which depend on it.
  od_control.config_file = module + "KELMORA.CFG";
  std::string lord = argc > 2 ? with_slash(argv[2]) : od_config_value("BBSDir").value_or("");
  std::string data = with_slash(od_config_value("DoorDir").value_or(module));
  if (!file_exists(module + "KELMORA.CFG")) note("KELMORA.CFG", "none in " + module);
  if (lord.empty() || ::access(lord.c_str(), R_OK) != 0 || ::access(data.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "qarncheck: cannot read LORD's directory (%s) or the module's files (%s)\n", lord.c_str(),
                 data.c_str());
    return 2;
  }
  std::printf("LORD's directory %s, the module's files in %s\n", lord.c_str(), data.c_str());

  // A missing or cut PLAYER.DAT is reported here and becomes 0 players, so the remaining checks
  // still run. The other record files may be absent without a word.
  size_t players = records(lord, "PLAYER.DAT", 0, kLordRecord, true).value_or(0);
  records(data, "PLAYERS.INV", 0, kExtensionRecord, false);
  records(data, "NPC.DAT", 0, kLordRecord, false);
  records(data, "NPCS.INV", 0, kExtensionRecord, false);
  records(data, "TREASURE.DAT", kItemHeader, kItemRecord, false);
  records(data, "SPECIAL.DAT", kItemHeader, kItemRecord, false);
  check_scores(data, players);
  check_sibyl(data);
  check_fairtime(data);
  check_node_files(data);
  check_replay_directory(data);
  // The count is passed in both cases; printf ignores an argument its format does not use.
  std::printf(problems == 0 ? "everything is whole\n" : "%d not whole\n", problems);
  return problems == 0 ? 0 : 1;
}
