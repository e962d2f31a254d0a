// Games as they are played: the live file a game writes, read back as it grows (whole entries only, one
// cut short waits for its rest, a damaged one stops the reading), and a game followed from it on another
// kit to the player's very screen. The player's bytes are those of the same game without its live file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "event_fixture.h"
#include "tournament/events/live_file.h"

namespace {

// ---- The reader, on a small game of made-up keys and readings ----

const GameRecord::Key kKeys[] = {{0, 0, ' '}, {1, 0, 'A'}, {2, 0, 'L'}, {2, 1, 'x'}, {5, 0, 'q'}};
const int64_t kReadings[] = {1000, 1040, 1080};

LiveHeader small_header() {
  return LiveHeader{.rules = 2, .table = EVENT_JOUST, .account = 3, .terminal = {.ansi = true}, .seed = 77, .started = 1'700'000'000};
}

// The header, three entries, and the last one: the file of the small game, and where each entry ends.
struct SmallGame {
  std::string bytes;
  std::vector<size_t> entry_ends;
};

SmallGame small_game() {
  std::span<const GameRecord::Key> keys(kKeys);
  std::span<const int64_t> readings(kReadings);
  SmallGame game{.bytes = EncodeLiveHeader(small_header()), .entry_ends = {}};
  auto add = [&](const LiveEntry& entry) {
    game.bytes += EncodeLiveEntry(entry);
    game.entry_ends.push_back(game.bytes.size());
  };
  add({.frame = 0, .reads = 0});  // at the start prompt
  add({.frame = 0, .reads = 1, .keys = keys.subspan(0, 1)});
  add({.frame = 3, .reads = 0, .keys = keys.subspan(1, 3), .readings = readings.subspan(0, 2)});
  add({.last = true, .frame = 6, .reads = 1, .keys = keys.subspan(4), .readings = readings.subspan(2),
       .scored = true, .score = 120});
  return game;
}

// What a reader took: the entries, by what the game holds.
size_t keys_taken(const LiveReader& reader) { return reader.game().record.keys.size(); }

TEST(LiveReader, TakesTheWholeGame) {
  SmallGame game = small_game();
  LiveReader reader;
  EXPECT_EQ(reader.take(game.bytes), LiveState::kGood);
  ASSERT_TRUE(reader.has_header());
  EXPECT_EQ(reader.header().table, EVENT_JOUST);
  EXPECT_EQ(reader.header().account, 3);
  EXPECT_EQ(reader.header().rules, 2);
  EXPECT_EQ(reader.header().started, 1'700'000'000);
  const GameSoFar& so_far = reader.game();
  EXPECT_TRUE(so_far.ended);
  EXPECT_TRUE(reader.scored());
  EXPECT_EQ(reader.score(), 120);
  EXPECT_EQ(so_far.record.seed, 77u);
  EXPECT_EQ(so_far.record.frames, 6u);
  EXPECT_TRUE(std::equal(so_far.record.keys.begin(), so_far.record.keys.end(), std::begin(kKeys), std::end(kKeys)));
  EXPECT_EQ(so_far.record.clock, std::vector<int64_t>(std::begin(kReadings), std::end(kReadings)));
}

// A file cut anywhere (a writer in the middle of an entry, or killed there) gives the entries before the
// cut and no more; the rest, when it comes, gives the others. Byte by byte it is the same.
TEST(LiveReader, ACutFileGivesItsWholeEntriesAndWaitsForTheRest) {
  SmallGame game = small_game();
  for (size_t cut = 0; cut <= game.bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    LiveReader reader;
    ASSERT_EQ(reader.take(std::string_view(game.bytes).substr(0, cut)), LiveState::kGood);
    size_t whole = std::count_if(game.entry_ends.begin(), game.entry_ends.end(), [&](size_t end) { return end <= cut; });
    EXPECT_EQ(reader.has_header(), cut >= game.entry_ends.front() - EncodeLiveEntry({}).size());
    const size_t keys_after[] = {0, 1, 4, 5};
    EXPECT_EQ(keys_taken(reader), whole == 0 ? 0 : keys_after[whole - 1]);
    EXPECT_EQ(reader.game().ended, whole == game.entry_ends.size());
    ASSERT_EQ(reader.take(std::string_view(game.bytes).substr(cut)), LiveState::kGood);
    EXPECT_TRUE(reader.game().ended);
    EXPECT_EQ(keys_taken(reader), 5u);
  }
  LiveReader byte_by_byte;
  for (char byte : game.bytes) ASSERT_EQ(byte_by_byte.take(std::string_view(&byte, 1)), LiveState::kGood);
  EXPECT_TRUE(byte_by_byte.game().ended);
  EXPECT_EQ(byte_by_byte.waiting(), 0u);
}

struct DamageCase {
  const char* name;
  std::function<std::string()> bytes;
  LiveState state;
  size_t keys;  // what was taken before the damage
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::string with_byte_changed(size_t at) {
  std::string bytes = small_game().bytes;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  return bytes;
}

// The small game's header and first entry, then `entry`.
std::string then(const LiveEntry& entry) {
  SmallGame game = small_game();
  return game.bytes.substr(0, game.entry_ends[1]) + EncodeLiveEntry(entry);
}

const GameRecord::Key kLateKey[] = {{9, 0, 'A'}};
const GameRecord::Key kEarlyKey[] = {{0, 0, 'A'}};
const GameRecord::Key kTwoKeysBackwards[] = {{2, 1, 'A'}, {2, 0, 'L'}};

const DamageCase kDamage[] = {
    {"NoMagic", [] { return std::string("QRP\x1a") + small_game().bytes.substr(4); }, LiveState::kNotALiveFile, 0},
    {"HeaderChecksum", [] { return with_byte_changed(16); }, LiveState::kNotALiveFile, 0},
    {"OtherFormat", [] { return with_byte_changed(4); }, LiveState::kOtherFormat, 0},
    {"TableNoGameHas",
     [] {
       LiveHeader header = small_header();
       header.table = static_cast<EventNumber>(kEventRecords);
       return EncodeLiveHeader(header);
     },
     LiveState::kNotALiveFile, 0},
    {"EntryChecksum", [] { return with_byte_changed(small_game().entry_ends[1] + 8); }, LiveState::kDamaged, 1},
    {"AfterTheLastEntry", [] { return small_game().bytes + EncodeLiveEntry({.frame = 7}); }, LiveState::kDamaged, 5},
    {"PlayerGoesBack", [] { return then({.frame = 0, .reads = 0}); }, LiveState::kDamaged, 1},
    {"KeyPastThePlayer", [] { return then({.frame = 3, .reads = 0, .keys = kLateKey}); }, LiveState::kDamaged, 1},
    {"KeyBeforeTheEntryBefore", [] { return then({.frame = 3, .reads = 0, .keys = kEarlyKey}); }, LiveState::kDamaged, 1},
    {"KeysOutOfOrder", [] { return then({.frame = 3, .reads = 0, .keys = kTwoKeysBackwards}); }, LiveState::kDamaged, 1},
};

class LiveDamage : public ::testing::TestWithParam<DamageCase> {};

// Whatever follows a damaged entry is not taken: a watcher is told, and never plays on from a wrong key.
TEST_P(LiveDamage, StopsTheReadingWhereItIs) {
  const DamageCase& c = GetParam();
  LiveReader reader;
  EXPECT_EQ(reader.take(c.bytes()), c.state);
  EXPECT_EQ(keys_taken(reader), c.keys);
  EXPECT_EQ(reader.game().ended, c.keys == std::size(kKeys)) << "the last entry was whole";
  EXPECT_EQ(reader.take(small_game().bytes), c.state) << "nothing more is taken";
  EXPECT_EQ(keys_taken(reader), c.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveDamage, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// ---- A game written live and followed from its file ----

// The live file as its game wrote it, read through a descriptor the file's removal does not close.
class TappedRecording final : public GameTap {
 public:
  TappedRecording(uint16_t rules, int16_t account) : live_(rules, account) {}
  ~TappedRecording() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void started(const GameRecord& record) override {
    live_.started(record);
    fd_ = ::open(LivePath(igm().node).c_str(), O_RDONLY);
  }
  void reached(const GameRecord& record, uint32_t frame, uint16_t reads) override {
    live_.reached(record, frame, reads);
  }
  void ended(const GameRecord& record, const GameResult& result) override {
    live_.ended(record, result);
    removed = !std::filesystem::exists(LivePath(igm().node));
  }
  std::string bytes() const {
    std::string all;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n <= 0) return all;
      all.append(buffer, static_cast<size_t>(n));
      at += n;
    }
  }
  bool removed = false;

 private:
  LiveRecording live_;
  int fd_ = -1;
};

using Player = std::function<std::string()>;

class LiveGame : public EventTest {
 public:
  void SetUp() override {
    EventTest::SetUp();
    igm().node = "1";
  }

  // A joust ridden in rhythm, striking inside the window; every box answered, Q at the third match.
  Player jouster() {
    return [this, stride = 0]() mutable -> std::string {
      if (prompt_open()) return screen_shows("Prepare for match number 3") ? "q" : " ";
      std::string gauge = row_text(21).size() >= 20 ? row_text(21).substr(17, 3) : "";
      int distance = gauge.find_first_not_of(' ') == std::string::npos ? -1 : std::atoi(gauge.c_str());
      if (distance >= 0 && distance <= 20) return " ";
      stride = 1 - stride;
      return stride ? "A" : "L";
    };
  }
  // A horse race in rhythm, stopped with Q.
  Player rider() {
    return [this, frame = 0]() mutable -> std::string {
      if (prompt_open()) return " ";
      return ++frame == 150 ? "q" : frame % 2 ? "A" : "L";
    };
  }


 protected:
  // The game played from a fixed seed on a clock that starts at the same moment, with or without its
  // live file: what the caller was sent.
  std::string play(EventNumber table, Player player, GameTap* tap, GameResult& result) {
    door::VirtualClock at_noon(5'000'000, 1'700'000'000);
    door::FakeLink line(at_noon);
    door::kit_attach(&line, &at_noon);
    od_control.user_ansi = true;
    line.decide(std::move(player));
    g_srand(4242);
    od_clr_scr();
    GameRecord record;
    result = RecordGame(event_of(table).frame->play, table, record, tap);
    od_save_screen(screen_at_end);
    std::string sent = line.sent();
    door::kit_attach(&link, &clock);
    return sent;
  }
  unsigned char screen_at_end[4000] = {};
};

struct LiveCase {
  const char* name;
  EventNumber table;
  Player (LiveGame::*player)();
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

const LiveCase kLiveGames[] = {
    {"Joust", EVENT_JOUST, &LiveGame::jouster},
    {"HorseRace", EVENT_HORSE_RACE, &LiveGame::rider},
};

class LiveGames : public LiveGame, public ::testing::WithParamInterface<LiveCase> {};

// The player is sent the same bytes with the live file as without; the file is gone when the game ends.
// Another kit follows the game from the file as it comes, in pieces that cut its entries anywhere: unseen
// until it has caught up with half of it, then entry by entry. It ends on the player's screen, with the
// player's score, and the watcher's gold as it was.
TEST_P(LiveGames, FollowedToThePlayersScreen) {
  const LiveCase& c = GetParam();
  const Event& event = event_of(c.table);
  GameResult unwatched, watched;
  std::string plain = play(c.table, (this->*c.player)(), nullptr, unwatched);
  TappedRecording tap(event.frame->rules, kCaller);
  std::string live = play(c.table, (this->*c.player)(), &tap, watched);
  ASSERT_TRUE(watched.record);
  EXPECT_EQ(watched.score, unwatched.score);
  EXPECT_TRUE(live == plain) << "the live file changed what the player was sent";
  EXPECT_TRUE(tap.removed);
  const unsigned char* players_screen = screen_at_end;

  std::string file = tap.bytes();
  ASSERT_GT(file.size(), 100u);
  door::VirtualClock later(9'000'000, 1'800'000'000);
  door::FakeLink watcher(later);
  door::kit_attach(&watcher, &later);
  od_control.user_ansi = true;
  watcher.decide([] { return std::string(); });
  int32_t gold = igm().player.gold;

  LiveReader reader;
  size_t given = 0;
  ASSERT_EQ(reader.take(std::string_view(file).substr(0, 30)), LiveState::kGood);
  given = 30;
  od_hide_drawing();
  bool shown = false;
  auto more = [&]() -> bool {
    if (given >= file.size()) return false;
    if (given >= file.size() / 2 && !shown) {
      od_show_drawing();
      shown = true;
    }
    size_t piece = shown ? 11 : file.size() / 2;
    reader.take(std::string_view(file).substr(given, piece));
    given += piece;
    return true;
  };
  bool stopped = false;
  GameResult followed = FollowGame(event.frame->play, reader.game(), more, stopped);
  od_show_drawing();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(followed.record);
  EXPECT_EQ(followed.score, watched.score);
  EXPECT_EQ(followed.score_line, watched.score_line);
  // The game may be over on the watcher's screen before the last entry has come whole.
  if (given < file.size()) reader.take(std::string_view(file).substr(given));
  EXPECT_TRUE(reader.game().ended);
  EXPECT_EQ(reader.score(), watched.score);
  unsigned char watchers_screen[4000];
  od_save_screen(watchers_screen);
  for (int cell = 0; cell < 2000; ++cell) {
    unsigned char ch = players_screen[2 * cell], attrib = players_screen[2 * cell + 1];
    // A blank shows its background alone.
    unsigned char shown = ch == ' ' ? 0x70 : 0xFF;
    ASSERT_EQ(watchers_screen[2 * cell], ch) << "row " << cell / 80 + 1 << ", column " << cell % 80 + 1;
    ASSERT_EQ(watchers_screen[2 * cell + 1] & shown, attrib & shown) << "row " << cell / 80 + 1 << ", column " << cell % 80 + 1;
  }
  EXPECT_EQ(igm().player.gold, gold);
  door::kit_attach(&link, &clock);
}

INSTANTIATE_TEST_SUITE_P(Events, LiveGames, ::testing::ValuesIn(kLiveGames),
                         [](const ::testing::TestParamInfo<LiveCase>& info) { return info.param.name; });

}  // namespace
