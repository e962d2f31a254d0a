// The event tables in QARNINFO.DAT: where a score goes, what the file then holds, what the caller is
// told and shown; files of the wrong size; another node in the way; the score menu.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <ostream>

#include "door/link.h"
#include "tournament/score_menu.h"
#include "tournament/score_screens.h"
#include "tournament/scores.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

constexpr int kEvent = EVENT_JOUST;
// The neighbouring records, which no update of the joust may touch.
const Entries kRiver = {{777, 5}, {300, 6}};

// Ten entries of 140 down to 50, accounts 1 to 10.
Entries full_table() {
  Entries entries;
  for (int k = 0; k < 10; ++k) entries.push_back({140 - 10 * k, k + 1});
  return entries;
}

Entries with_entry(Entries entries, size_t index, Entry entry) {
  entries[index] = entry;
  return entries;
}

struct UpdateCase {
  const char* name;
  std::optional<Entries> before;  // no value: the file does not exist yet
  int account;
  int score;
  Entries after;
  int congratulated_rank;  // 0: no congratulation
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

const UpdateCase kUpdates[] = {
    {"FirstScoreEverCreatesTheFile", std::nullopt, 0, 120, {{120, 0}}, 1},
    {"EqualScoreGoesAheadOfTheOlder", Entries{{100, 1}, {90, 2}, {80, 3}}, 0, 90,
     {{100, 1}, {90, 0}, {90, 2}, {80, 3}}, 2},
    {"LowerScoreKeepsTheBetterEntry", Entries{{95, 0}, {90, 1}}, 0, 80, {{95, 0}, {90, 1}}, 0},
    {"SameScoreAgainIsRankedAgain", Entries{{95, 0}, {90, 1}}, 0, 95, {{95, 0}, {90, 1}}, 1},
    {"BetterScoreMovesTheOwnEntryUp", Entries{{100, 1}, {90, 2}, {80, 0}}, 0, 95, {{100, 1}, {95, 0}, {90, 2}}, 2},
    {"FullTableLowerScoreStaysOut", full_table(), 11, 40, full_table(), 0},
    {"FullTableLowestScorePushesTheOldOneOut", full_table(), 11, 50, with_entry(full_table(), 9, {50, 11}), 10},
    {"OwnEntryAtTheBottomMovesToTheTop", full_table(), 10, 145,
     {{145, 10}, {140, 1}, {130, 2}, {120, 3}, {110, 4}, {100, 5}, {90, 6}, {80, 7}, {70, 8}, {60, 9}}, 1},
    {"ZeroIsNeverEntered", Entries{{100, 1}}, 0, 0, {{100, 1}}, 0},
    // Tables no node writes: the valid entries move up in score order, once per player.
    {"AForeignEntryIsLeftOutAndTheRestMoveUp", Entries{{999, 1}, {980, -7}, {960, 2}, {940, 3}}, 0, 958,
     {{999, 1}, {960, 2}, {958, 0}, {940, 3}}, 3},
    {"APlayerListedTwiceKeepsTheBetterEntry", Entries{{999, 1}, {960, 2}, {950, 1}, {940, 3}}, 0, 955,
     {{999, 1}, {960, 2}, {955, 0}, {940, 3}}, 3},
    {"AnUnsortedTableIsReadInScoreOrder", Entries{{900, 1}, {950, 2}}, 0, 920, {{950, 2}, {920, 0}, {900, 1}}, 2},
};

class ScoreUpdate : public TournamentFiles, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ScoreUpdate, FileBytesCongratulationAndTable) {
  const UpdateCase& c = GetParam();
  add_knights(12);
  caller_is(static_cast<int16_t>(c.account));
  if (c.before) write_scores({{kEvent, *c.before}, {EVENT_RIVER_RAPIDS, kRiver}});
  std::map<int, Entries> expected = {{kEvent, c.after}};
  if (c.before) expected[EVENT_RIVER_RAPIDS] = kRiver;

  type_keys("  ");  // the congratulation's key (when it comes) and the table's pause
  UpdateQarnAirScores(kEvent, static_cast<int16_t>(c.score), "Joust");

  EXPECT_EQ(scores(), file_bytes(expected));
  const std::string congratulation = "Congratulations!  You are now ranked #";
  if (c.congratulated_rank > 0) {
    EXPECT_EQ(times_sent(congratulation + std::to_string(c.congratulated_rank) + "!"), 1u);
    EXPECT_EQ(times_sent("Press any key to see rankings"), 1u);
  } else {
    EXPECT_EQ(times_sent(congratulation), 0u);
  }
  // The table as it now stands, then nine, eight... places without anyone.
  ASSERT_TRUE(screen_shows("Rankings for event: Joust"));
  int first = row_of(list_line(1, "", 0).substr(0, 10));
  ASSERT_GT(first, 0);
  for (int place = 1; place <= 10; ++place) {
    size_t i = static_cast<size_t>(place - 1);
    std::string line = i < c.after.size()
                           ? list_line(place, "Knight " + std::to_string(c.after[i].account), c.after[i].score)
                           : list_line(place, "No Participant", 0);
    EXPECT_EQ(row_text(first + place - 1), line);
  }
  EXPECT_EQ(od_get_key(false), 0) << "both keys were read";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreUpdate, ::testing::ValuesIn(kUpdates),
                         [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

TEST(PlaceScore, ThePlayerKeepsOneEntry) {
  // Every score of every player, in a shuffled order: after every placement the table runs from best to
  // worst, holds each player once, and a player it holds stands there with their best score so far.
  EventTable table;
  std::map<int16_t, int16_t> best;
  for (int round = 0; round < 50; ++round) {
    for (int16_t account = 0; account < 15; ++account) {
      auto score = static_cast<int16_t>((round * 37 + account * 11) % 200 + 1);
      best[account] = std::max(best[account], score);
      EventTable placed;
      PlaceScore(table, account, score, placed);
      table = placed;
      std::set<int16_t> held;
      for (int i = 0; i < 10; ++i) {
        const EventEntry& e = table.entry[i];
        if (i > 0) {
          EXPECT_GE(table.entry[i - 1].score, e.score) << "round " << round << ", place " << i;
        }
        if (e.account < 0) continue;
        EXPECT_TRUE(held.insert(e.account).second) << "account " << e.account << " twice, round " << round;
        EXPECT_EQ(e.score, best[e.account]) << "account " << e.account << ", round " << round;
      }
      ASSERT_FALSE(HasFailure());
    }
  }
}

class ScoreFile : public TournamentFiles {};

TEST_F(ScoreFile, AMissingFileIsCreatedWithFifteenEmptyTables) {
  EventTable table;
  ASSERT_TRUE(GetEventInfo(table, EVENT_HORSE_RACE));
  EXPECT_EQ(scores(), file_bytes({}));
  for (const EventEntry& entry : table.entry) {
    EXPECT_EQ(entry.score, 0);
    EXPECT_EQ(entry.account, -1);
  }
}

TEST_F(ScoreFile, AShortFileIsReadAsFarAsItHoldsWholeEntries) {
  // Record 0 whole, one whole entry of record 1 and one byte more.
  std::string bytes = file_bytes({{0, {{100, 1}, {90, 2}}}, {1, {{55, 3}, {44, 4}}}}).substr(0, 45);
  write_bytes(score_path(), bytes);
  EventTable tables[kEventRecords];
  ASSERT_TRUE(GetAllEventInfo(tables));
  EXPECT_EQ(tables[0].entry[1].score, 90);
  EXPECT_EQ(tables[1].entry[0].score, 55);
  EXPECT_EQ(tables[1].entry[1].score, 0) << "an entry cut short is empty";
  EXPECT_EQ(tables[1].entry[1].account, -1);
  EXPECT_EQ(tables[14].entry[0].score, 0);
  EXPECT_EQ(scores(), bytes) << "reading leaves the file as it was";
}

TEST_F(ScoreFile, AnUpdateMakesAShortFileWhole) {
  std::string bytes = file_bytes({{0, {{100, 1}, {90, 2}}}, {1, {{55, 3}, {44, 4}}}}).substr(0, 45);
  write_bytes(score_path(), bytes);
  ScoreEntry entry = EnterScore(EVENT_AXE_75, 2, 70);
  EXPECT_TRUE(entry.read);
  EXPECT_EQ(entry.rank, 1);
  EXPECT_EQ(scores(), file_bytes({{0, {{100, 1}, {90, 2}}}, {1, {{55, 3}}}, {EVENT_AXE_75, {{70, 2}}}}));
}

TEST_F(ScoreFile, ALongerFileKeepsWhatFollowsItsRecords) {
  std::string tail(100, 'x');
  write_bytes(score_path(), file_bytes({{kEvent, {{100, 1}}}}) + tail);
  EXPECT_EQ(EnterScore(kEvent, 2, 120).rank, 1);
  EXPECT_EQ(scores(), file_bytes({{kEvent, {{120, 2}, {100, 1}}}}) + tail);
}

TEST_F(ScoreFile, AccountsNoPlayerCanHoldAreLeftOutAndTheRestMoveUp) {
  // What the ranking counts too: the places of the entries that stand.
  write_scores({{kEvent, {{300, 150}, {200, -5}, {180, 3}, {150, 32767}, {100, 4}, {90, 3}}}});
  EventTable tables[kEventRecords];
  ASSERT_TRUE(GetAllEventInfo(tables));
  const EventTable& table = tables[kEvent];
  EXPECT_EQ(table.entry[0].score, 180);
  EXPECT_EQ(table.entry[0].account, 3);
  EXPECT_EQ(table.entry[1].score, 100);
  EXPECT_EQ(table.entry[1].account, 4);
  for (int k = 2; k < 10; ++k) EXPECT_EQ(table.entry[k].account, -1) << k;
}

TEST_F(ScoreFile, AFileThatCannotBeReadIsReportedAndNothingIsWritten) {
  const std::string before = file_bytes({{0, {{100, 1}}}, {kEvent, {{100, 2}}}});
  write_bytes(score_path(), before);
  // Every read of the file fails (a FIFO with nothing in it stands in for the file once it is open): an
  // I/O error is no end of file, and what was not read is no empty table.
  const std::string unreadable = module_dir + "unreadable";
  ASSERT_EQ(::mkfifo(unreadable.c_str(), 0600), 0);
  igm().seams.opened_for_writing = [unreadable](int fd, const std::string&) {
    int fifo = ::open(unreadable.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    ::dup2(fifo, fd);
    ::close(fifo);
  };
  ScoreEntry entry = EnterScore(kEvent, 3, 120);
  EXPECT_FALSE(entry.read);
  EXPECT_EQ(entry.rank, 0);
  EXPECT_FALSE(WriteEventInfo(EventTable{}, EVENT_HORSE_RACE));
  EXPECT_EQ(scores(), before);
  EXPECT_NE(shown().find("ERROR READING " + score_path()), std::string::npos);
  EXPECT_NE(log_text().find("ERROR Reading: " + score_path()), std::string::npos);
}

TEST_F(ScoreFile, EventNumbersOutsideTheFileReadNothing) {
  write_scores({{0, {{100, 1}}}});
  EventTable table;
  EXPECT_FALSE(GetEventInfo(table, -1));
  EXPECT_FALSE(GetEventInfo(table, kEventRecords));
  EXPECT_FALSE(EnterScore(kEventRecords, 1, 10).read);
  EXPECT_EQ(scores(), file_bytes({{0, {{100, 1}}}}));
}

// The other node holds the table past the deadline: the caller waits it out, then is told, and the log
// says which file and how long.
TEST_F(ScoreFile, AFileHeldByAnotherNodeIsReportedAndNothingIsWritten) {
  add_knights(2);
  caller_is(1);
  write_scores({{kEvent, {{100, 0}}}});
  igm().seams.share_lock = always_held;
  type_keys(" ", kSharedFileDeadlineMs);
  EXPECT_FALSE(UpdateQarnAirScores(kEvent, 150, "Joust"));
  EXPECT_EQ(waited_ms(), kSharedFileDeadlineMs) << "the whole wait, and the key was there by then";
  EXPECT_EQ(scores(), file_bytes({{kEvent, {{100, 0}}}}));
  EXPECT_NE(shown().find("OPEN COLLISION - File: " + score_path()), std::string::npos);
  EXPECT_NE(shown().find("GOPEN: ACCESS DENIED - " + score_path() + ": another node held it"), std::string::npos);
  EXPECT_NE(shown().find("ERROR OPENING " + score_path()), std::string::npos);
  EXPECT_NE(log_text().find("Gave up on " + score_path() + " after waiting 60 s"), std::string::npos) << log_text();
  EXPECT_NE(log_text().find("ERROR Opening: " + score_path()), std::string::npos);
  EXPECT_EQ(times_sent("Congratulations!"), 0u);
  EXPECT_FALSE(screen_shows("Rankings for event"));
  EXPECT_NE(shown().find("Press any key to continue"), std::string::npos) << "the error stays until a key";
}

// What a node shows its caller, passed on to a pipe: a test watches a node in another process. Like a
// caller's real connection it holds the bytes back until the kit flushes them (before it waits).
class PipedCaller final : public door::Link {
 public:
  explicit PipedCaller(int fd) : fd_(fd) {}
  void send(const char* data, size_t length) override { held_.append(data, length); }
  void flush() override {
    (void)!::write(fd_, held_.data(), held_.size());
    held_.clear();
  }
  int receive(char*, size_t, int) override {
    flush();
    return 0;
  }

 private:
  int fd_;
  std::string held_;
};

// A node ends its game while another holds the table for longer than the retries of an open used to
// last: its caller sees the collision notice while it waits, and it writes its score once the other
// lets go. Real processes on the real clock; the holder lets go when the waiting node's notice arrives.
TEST_F(ScoreFile, ANodeWaitingBehindALongHoldWritesItsScoreWhenLetGo) {
  write_scores({{kEvent, {{100, 0}}}});
  int holder = ::open(score_path().c_str(), O_RDWR);
  ASSERT_EQ(take_share_lock(holder, F_WRLCK, 0), 0);
  int shown_to_caller[2];
  ASSERT_EQ(::pipe(shown_to_caller), 0);
  pid_t node = ::fork();
  if (node == 0) {
    ::close(holder);  // the holder's open is the parent's, and its lock goes only when every copy is closed
    ::close(shown_to_caller[0]);
    ::alarm(120);  // a node that hangs must not hang the tests
    static door::RealClock real_clock;
    static PipedCaller caller(shown_to_caller[1]);
    door::kit_attach(&caller, &real_clock);
    ::_exit(EnterScore(kEvent, 1, 150).rank == 1 ? 0 : 1);
  }
  ::close(shown_to_caller[1]);
  std::string seen;
  char bytes[256];
  ssize_t got = 0;
  while (seen.find("OPEN COLLISION") == std::string::npos && (got = ::read(shown_to_caller[0], bytes, sizeof bytes)) > 0)
    seen.append(bytes, static_cast<size_t>(got));
  EXPECT_NE(seen.find("OPEN COLLISION - File: " + score_path()), std::string::npos) << seen;
  ::close(holder);  // the holder's update is done
  int status = 0;
  ASSERT_EQ(::waitpid(node, &status, 0), node);
  ::close(shown_to_caller[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the waiting node entered its score first";
  EXPECT_EQ(record_entries(scores(), kEvent), (Entries{{150, 1}, {100, 0}}));
}

TEST_F(ScoreFile, EveryListReadsTheNamesAfresh) {
  add_knights(2);
  write_scores({{kEvent, {{100, 1}}}});
  EventTable table;
  ASSERT_TRUE(GetEventInfo(table, kEvent));
  type_keys("  ");
  ListEventScores(table, "Joust");
  EXPECT_TRUE(screen_shows(list_line(1, "Knight 1", 100)));
  add_player(1, "Sir Renamed");
  ListEventScores(table, "Joust");
  EXPECT_TRUE(screen_shows(list_line(1, "Sir Renamed", 100)));
}

// An account LORD's player file no longer holds (LORD was reset, the tables were not): its place shows
// an empty name, on its own line like every other place.
TEST_F(ScoreFile, AnAccountLordNoLongerHoldsShowsAnEmptyName) {
  add_knights(2);
  write_scores({{kEvent, {{100, 1}, {90, 7}, {80, 0}}}});
  EventTable table;
  ASSERT_TRUE(GetEventInfo(table, kEvent));
  type_keys(" ");
  ListEventScores(table, "Joust");
  EXPECT_EQ(times_sent("Invalid Account Number"), 0u);
  int first = row_of(list_line(1, "Knight 1", 100));
  ASSERT_GT(first, 0);
  EXPECT_EQ(row_text(first + 1), list_line(2, "", 90));
  EXPECT_EQ(row_text(first + 2), list_line(3, "Knight 0", 80));
}

// The score menu: each key's table under its name.
struct MenuKeyCase {
  char key;
  const char* title;
};

const MenuKeyCase kMenuKeys[] = {
    {'A', "Horse Riding"},    {'B', "Axe Throwing (25 feet)"}, {'C', "Axe Throwing (50 feet)"},
    {'D', "Axe Throwing (75 feet)"}, {'E', "Crossbow Novice"}, {'F', "Crossbow Expert"},
    {'G', "Long Bow"},        {'H', "Short Bow"},              {'I', "Wall Scaling"},
    {'J', "River Rapids"},    {'K', "Joust"},                  {'L', "Ooops"},
    {'m', "Ooops"},           {'N', "Ooops"},                  {'o', "Ooops"},
};

class ScoreMenuKey : public TournamentFiles, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(ScoreMenuKey, ShowsItsTable) {
  add_knights(3);
  std::map<int, Entries> records;
  for (int event = 0; event <= 10; ++event) records[event] = {{100 + event, event % 3}};
  write_scores(records);
  type_keys(std::string(1, GetParam().key) + " ");
  link.type("q", 500);  // after the pause: the menu is drawn again
  QarnAirScores();
  EXPECT_EQ(times_sent(std::string("Rankings for event: ") + GetParam().title + "\n\r"), 1u);
  int event = (GetParam().key & ~0x20) - 'A';
  if (event <= 10) {
    EXPECT_EQ(times_sent(list_line(1, "Knight " + std::to_string(event % 3), 100 + event)), 1u);
  } else {
    EXPECT_EQ(times_sent("No Participant"), 10u);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ScoreMenuKey, ::testing::ValuesIn(kMenuKeys),
                         [](const ::testing::TestParamInfo<MenuKeyCase>& info) {
                           return std::string(1, info.param.key);
                         });

TEST_F(ScoreFile, TheScoreMenuLeavesOnQOrEnterAndShowsTheRanking) {
  type_keys("x\r");
  QarnAirScores();
  EXPECT_EQ(times_sent("T)ournament Rankings"), 2u) << "x only redraws";
  link.clear_sent();
  type_keys("t q");
  QarnAirScores();
  EXPECT_EQ(times_sent("  Tournament Rankings\n\r"), 1u);
  EXPECT_EQ(od_get_key(false), 0);
}

}  // namespace
