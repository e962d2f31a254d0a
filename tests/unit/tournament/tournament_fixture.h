// The tournament's files for one test: LORD's directory with a few players, the module directory, and
// QARNINFO.DAT built byte by byte from its layout (fifteen records of ten (score, account) pairs).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "host_files_fixture.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "tournament/score_news.h"

namespace tournament_test {

using host_test::get16;
using host_test::put16;
using host_test::read_bytes;
using host_test::write_bytes;

struct Entry {
  int score;
  int account;
  bool operator==(const Entry&) const = default;
};
using Entries = std::vector<Entry>;  // best first; the rest of the ten are empty

constexpr int kRecordBytes = 40;
constexpr int kFileBytes = 15 * kRecordBytes;

// One 40-byte record: the entries, then empty ones (score 0, account -1).
inline std::string record_bytes(const Entries& entries) {
  std::string record;
  for (int k = 0; k < 10; ++k) {
    std::string entry(4, '\0');
    Entry e = k < static_cast<int>(entries.size()) ? entries[k] : Entry{0, -1};
    put16(entry, 0, e.score);
    put16(entry, 2, e.account);
    record += entry;
  }
  return record;
}

// The whole file: the records given, every other record empty.
inline std::string file_bytes(const std::map<int, Entries>& records) {
  std::string bytes;
  for (int event = 0; event < 15; ++event) {
    auto found = records.find(event);
    bytes += record_bytes(found == records.end() ? Entries{} : found->second);
  }
  return bytes;
}

// The entries of one record of a file's bytes, up to the first empty one.
inline Entries record_entries(const std::string& bytes, int event) {
  Entries entries;
  for (int k = 0; k < 10; ++k) {
    size_t at = static_cast<size_t>(event * kRecordBytes + k * 4);
    if (at + 4 > bytes.size() || get16(bytes, at) == 0) break;
    entries.push_back({get16(bytes, at), get16(bytes, at + 2)});
  }
  return entries;
}

class TournamentFiles : public host_test::HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    lord_player_file();
    g_srand(1);
    igm().polltime = 50;
    ForgetToldTables();  // each test is a visit of its own
  }

  std::string score_path() const { return module_dir + "QARNINFO.DAT"; }
  void write_scores(const std::map<int, Entries>& records) { write_bytes(score_path(), file_bytes(records)); }
  std::string scores() const { return read_bytes(score_path()); }

  // A player in LORD's PLAYER.DAT, written by the host game's own writer.
  void add_player(int16_t account, const char* name, int16_t level = 1) {
    PlayerRecord record;
    std::snprintf(record.name, sizeof record.name, "%s", name);
    std::snprintf(record.real_name, sizeof record.real_name, "Real %s", name);
    record.level = level;
    record.married_to = -1;
    ASSERT_TRUE(WritePlayerInfo(record, account, SOURCE_PLAYER));
  }
  // Players 0 to count - 1, named "Knight 0", "Knight 1", ...
  void add_knights(int count, int16_t level = 1) {
    for (int16_t account = 0; account < count; ++account)
      add_player(account, ("Knight " + std::to_string(account)).c_str(), level);
  }
  // The caller's record in memory, as the visit loaded it.
  void caller_is(int16_t account) { ASSERT_EQ(GetPlayerInfo(igm().player, account, SOURCE_PLAYER), 0); }

  // Each key arrives 100 ms after the one before, so prompts that drop typed-ahead keys see them all.
  void type_keys(const std::string& keys, int gap_ms = 100) {
    for (char key : keys) link.type(std::string(1, key), gap_ms);
  }

  bool screen_shows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row)
      if (row_text(row).find(text) != std::string::npos) return true;
    return false;
  }
  // The row a text first shows on, 0 when it is not on the screen.
  int row_of(const std::string& text) const {
    for (int row = 1; row <= 25; ++row)
      if (row_text(row).find(text) != std::string::npos) return row;
    return 0;
  }
  // What the caller was sent, without the colour and cursor sequences.
  std::string sent_text() const {
    std::string text;
    const std::string& sent = shown();
    for (size_t i = 0; i < sent.size(); ++i) {
      if (sent[i] != '\x1b') {
        text += sent[i];
        continue;
      }
      if (i + 1 < sent.size() && sent[i + 1] == '[') {
        i += 2;
        while (i < sent.size() && !std::isalpha(static_cast<unsigned char>(sent[i]))) ++i;
      }
    }
    return text;
  }
  size_t times_sent(const std::string& text) const {
    std::string sent = sent_text();
    size_t count = 0;
    for (size_t at = sent.find(text); at != std::string::npos; at = sent.find(text, at + 1)) ++count;
    return count;
  }
};

// Nodes at the same moment, round after round: node(n, round) runs in a process of its own for node n
// = 0 to count - 1, and every node starts a round together with the others once all have ended the
// round before and before_round(round) has run here. True when every node ended every round with 0.
template <class BeforeRound, class Node>
bool race_rounds(int count, int rounds, BeforeRound before_round, Node node) {
  std::vector<std::array<int, 2>> starts(static_cast<size_t>(rounds));
  int ended[2];
  if (::pipe(ended) != 0) return false;
  for (auto& start : starts)
    if (::pipe(start.data()) != 0) return false;
  std::vector<pid_t> nodes;
  for (int n = 0; n < count; ++n) {
    pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      ::alarm(120);  // a node that hangs must not hang the tests
      for (auto& start : starts) ::close(start[1]);
      ::close(ended[0]);
      for (int round = 0; round < rounds; ++round) {
        char go;
        (void)!::read(starts[static_cast<size_t>(round)][0], &go, 1);  // returns when the pipe closes
        char result = node(n, round) == 0 ? 0 : 1;
        (void)!::write(ended[1], &result, 1);
      }
      ::_exit(0);
    }
    nodes.push_back(pid);
  }
  for (auto& start : starts) ::close(start[0]);
  ::close(ended[1]);
  bool all_done = static_cast<int>(nodes.size()) == count;
  for (int round = 0; round < rounds && all_done; ++round) {
    before_round(round);
    ::close(starts[static_cast<size_t>(round)][1]);  // every node starts the round now
    starts[static_cast<size_t>(round)][1] = -1;
    for (int reported = 0; reported < count && all_done; ++reported) {
      char result = 1;
      all_done = ::read(ended[0], &result, 1) == 1 && result == 0;  // no more to read: a node died
    }
  }
  for (auto& start : starts)
    if (start[1] >= 0) ::close(start[1]);
  ::close(ended[0]);
  for (pid_t pid : nodes) {
    int status = 0;
    all_done = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all_done;
  }
  return all_done;
}

// Nodes at the same moment: node(n) runs in a process of its own for n = 0 to count - 1, all released
// together, each ending with node's result. True when every node ended with 0.
template <class Node>
bool race_nodes(int count, Node node) {
  return race_rounds(count, 1, [](int) {}, [&node](int n, int) { return node(n); });
}

// A place of a score list as the caller reads it.
inline std::string list_line(int place, const std::string& name, int value) {
  char line[80];
  std::snprintf(line, sizeof line, "   %3d) - %-20.20s - %d", place, name.c_str(), value);
  std::string text = line;
  return text.erase(text.find_last_not_of(' ') + 1);
}

using host_test::always_held;

}  // namespace tournament_test
