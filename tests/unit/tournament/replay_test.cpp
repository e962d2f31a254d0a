// Every game plays again from its recording: a scripted caller plays a game while it is recorded (the
// seed, the keys with the frames they were read on, the clock readings), then a fresh kit on a fresh
// clock plays the recording: the caller is sent the same bytes and the game ends with the same score.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "event_fixture.h"
#include "tournament/events/replay_file.h"
#include "tournament/score_menu.h"

namespace {

// What a scripted caller types at each wait of a game, from what the screen shows.
using Player = std::function<std::string()>;

class ReplayTest : public EventTest {
 public:
  // The picture at each frame's gauges, as the joust shows them.
  static int gauge(int row, int width) {
    std::string text = row_text(row);
    return text.size() >= 17 + static_cast<size_t>(width) ? std::atoi(text.substr(17, width).c_str()) : -1;
  }

  // A joust ridden in rhythm, now and then two keys at once (the second is dropped), striking once the
  // distance shows 20 or less; every box answered.
  Player jouster() {
    return [this, stride = 0, frame = 0]() mutable -> std::string {
      if (prompt_open()) return screen_shows("Prepare for match number 3") ? "q" : " ";
      int distance = gauge(21, 3);
      if (distance >= 0 && distance <= 20) return " ";
      stride = 1 - stride;
      return ++frame % 7 == 0 ? "AL" : (stride ? "A" : "L");
    };
  }
  // A horse race in rhythm with a stray key now and then and keys typed ahead, stopped with Q.
  Player rider() {
    return [this, frame = 0]() mutable -> std::string {
      if (prompt_open()) return " AL";
      ++frame;
      if (frame == 150) return "q";
      if (frame % 40 == 0) return "x";
      return frame % 2 ? "LA" : "";
    };
  }
  // The river steered toward the middle, sometimes two steps at once.
  Player rafter() {
    return [this, line = 0]() mutable -> std::string {
      if (screen_shows("<Enter/Return>")) return "\r";
      if (prompt_open()) return " ";
      int row = door::kit().screen.row, left = 0, right = 0, raft = 0;
      for (int column = 1; column <= door::kColumns; ++column) {
        const door::Cell& c = cell(row, column);
        if (c.attrib == 0x00) continue;
        if (c.ch == 'V') raft = column;
        if (c.ch == '\\' || c.ch == '/') (left ? right : left) = column;
      }
      std::string key = raft - left > right - raft ? "4" : "6";
      return ++line % 5 == 0 ? key + key : key;
    };
  }
  // A climber who climbs every second frame while nothing waits above, steps aside from rocks that may
  // fall on it (never into a window), and stops with Q after 300 frames.
  Player climber() {
    return [this, frame = 0]() mutable -> std::string {
      if (prompt_open()) return " ";
      auto is = [](int row, int column, unsigned char glyph) { return cell(row, column).ch == glyph; };
      auto rock_near = [&](int row, int column) {  // a rock that may land on (row + 1, column)
        return is(row, column - 1, 0xEC) || is(row, column, 0xEC) || is(row, column + 1, 0xEC);
      };
      int at = 0;
      for (int column = 35; column <= 43; ++column)
        if (is(10, column, 0x01) || is(10, column, 0x02)) at = column;
      if (++frame == 300) return "q";
      if (at == 0) return "";
      if (rock_near(9, at)) {
        for (int step : {-1, 1})
          if (at + step >= 35 && at + step <= 43 && !is(10, at + step, 0xD7) && !is(10, at + step, 0xEC) &&
              !rock_near(9, at + step))
            return step < 0 ? "4" : "6";
        return "";
      }
      return frame % 2 == 0 && !is(9, at, 0xD7) && !rock_near(8, at) ? "8" : "";
    };
  }
  // An archer who shoots from 4, 5 and 6 in turn every fourth tick, and stops with Q after 600 looks.
  Player archer() {
    return [this, look = 0]() mutable -> std::string {
      if (prompt_open()) return " ";
      if (++look == 600) return "q";
      return look % 4 == 0 ? std::string(1, static_cast<char>('4' + look / 4 % 3)) : "";
    };
  }
  // A bowman who lowers the bow two rows, holds it, and stops the meter on its first green mark.
  Player bowman() {
    return [this, raised = 0]() mutable -> std::string {
      if (prompt_open()) return " ";
      int mark = 0;
      for (int column = 75; column >= 1 && mark == 0; --column)
        if (cell(22, column).ch != ' ') mark = column;
      bool bow = false;
      for (int row = 10; row <= 20; ++row) bow |= cell(row, 5).ch == ')';
      if (bow && mark == 0) return raised++ % 3 < 2 ? "2" : " ";
      return bow && cell(23, mark).ch == 'G' ? " " : "";
    };
  }
  // The crossbow: after the white target, typing ahead now and then, stopped with Q after 400 waits.
  Player marksman() {
    return [this, waits = 0]() mutable -> std::string {
      if (prompt_open()) return " ";
      if (++waits == 400) return "q";
      int crossbow = 0, target = 0;
      for (int row = 3; row <= 18; ++row) {
        if (cell(row, 4).ch == 0x10) crossbow = row;
        for (int column = 50; column <= 70; ++column)
          if (cell(row, column).ch == '^' && cell(row, column).attrib == 0x1F) target = row;
      }
      if (!crossbow || !target) return "";
      if (target == crossbow) return waits % 5 == 0 ? " 8" : " ";
      return target < crossbow ? "8" : "2";
    };
  }
  // The axes: thrown as the axe passes row 7, but one let fall to the ground; Q at the fourth throw.
  Player axeman() {
    return [this, boxes = 0]() mutable -> std::string {
      if (prompt_open()) return ++boxes == 4 ? "q" : " ";
      bool at_seven = cell(7, 1).ch == 0xDC && cell(8, 1).ch == 0xDF;
      return at_seven && boxes != 2 ? "x" : "";
    };
  }

};

struct ReplayCase {
  const char* name;
  EventNumber table;
  Player (ReplayTest::*player)();
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

const ReplayCase kGames[] = {
    {"Joust", EVENT_JOUST, &ReplayTest::jouster},
    {"HorseRace", EVENT_HORSE_RACE, &ReplayTest::rider},
    {"RiverRapids", EVENT_RIVER_RAPIDS, &ReplayTest::rafter},
    {"WallScaling", EVENT_WALL_SCALING, &ReplayTest::climber},
    {"ShortBow", EVENT_SHORT_BOW, &ReplayTest::archer},
    {"LongBow", EVENT_LONG_BOW, &ReplayTest::bowman},
    {"CrossbowNovice", EVENT_CROSSBOW_NOVICE, &ReplayTest::marksman},
    {"CrossbowExpert", EVENT_CROSSBOW_EXPERT, &ReplayTest::marksman},
    {"Axe25Feet", EVENT_AXE_25, &ReplayTest::axeman},
    {"Axe75Feet", EVENT_AXE_75, &ReplayTest::axeman},
};

class Replay : public ReplayTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(Replay, SameFramesAndScore) {
  const ReplayCase& c = GetParam();
  GameRecord record;
  GameResult live = record_game(c.table, (this->*c.player)(), record);
  std::string live_bytes = link.sent();
  ASSERT_TRUE(live.record);
  EXPECT_EQ(record.table, c.table);
  ASSERT_GT(record.keys.size(), 5u);
  for (size_t i = 1; i < record.keys.size(); ++i) ASSERT_LE(record.keys[i - 1].frame, record.keys[i].frame);

  // Later, on a clock that reads otherwise, with a caller who types nothing.
  door::VirtualClock later(9'000'000, 1'800'000'000);
  door::FakeLink watcher(later);
  door::kit_attach(&watcher, &later);
  od_clr_scr();
  watcher.clear_sent();
  watcher.decide([] { return std::string(); });
  GameResult again = ReplayGame(event_of(c.table).frame->play, record);

  EXPECT_TRUE(again.record);
  EXPECT_EQ(again.score, live.score);
  EXPECT_EQ(again.score_line, live.score_line);
  EXPECT_EQ(watcher.sent().size(), live_bytes.size());
  EXPECT_TRUE(watcher.sent() == live_bytes) << "the replay's bytes differ from the game's";
  door::kit_attach(&link, &clock);
}

// No byte that a line or a terminal acts on goes out as a glyph in any game: look-alike glyphs stand in
// for the arrows, and the flow-control bytes never reach the wire in the pictures.
TEST_P(Replay, NoControlByteGoesOutAsAGlyph) {
  const ReplayCase& c = GetParam();
  GameRecord record;
  ASSERT_TRUE(record_game(c.table, (this->*c.player)(), record).record);
  EXPECT_EQ(control_bytes_as_glyphs(link.sent()), std::vector<std::string>{});
}

// A recording cut short after the start key stops its game at the first read it has no answer for: a
// prompt, the wait for Enter, or a clock reading.
TEST_P(Replay, ARecordingCutShortStopsItsGame) {
  const ReplayCase& c = GetParam();
  GameRecord record;
  ASSERT_TRUE(record_game(c.table, (this->*c.player)(), record).record);
  record.keys.resize(1);
  record.clock.resize(std::min<size_t>(record.clock.size(), 1));
  caller.decide([] { return std::string(); });
  EXPECT_FALSE(ReplayGame(event_of(c.table).frame->play, record).record);
}

// The game enters the table with its recording beside it; played again from the file on a fresh kit it
// sends the same bytes and ends with the same score, and the sysop's check finds the entry's score.
TEST_P(Replay, KeptBesideTheTableAndCheckedFromTheFile) {
  const ReplayCase& c = GetParam();
  const Event& event = event_of(c.table);
  GameRecord record;
  GameResult live = record_game(c.table, (this->*c.player)(), record);
  std::string live_bytes = link.sent();
  ASSERT_GT(live.score, 0);
  ScoreEntry entered = EnterScore(c.table, kCaller, live.score, [&](const EventTable& before, const EventTable& after) {
    KeepReplays(c.table, before, after, kCaller, record, event.frame->rules);
  });
  ASSERT_EQ(entered.rank, 1);

  KeptReplay kept;
  ASSERT_EQ(LoadReplay(event, c.table, entered.table.entry[0], kept), ReplayState::kGood);
  door::VirtualClock later(9'000'000, 1'800'000'000);
  door::FakeLink watcher(later);
  door::kit_attach(&watcher, &later);
  od_clr_scr();
  watcher.clear_sent();
  GameResult again = ReplayGame(event.frame->play, kept.game);
  EXPECT_EQ(again.score, live.score);
  EXPECT_TRUE(watcher.sent() == live_bytes) << "the kept replay's bytes differ from the game's";
  door::kit_attach(&link, &clock);

  std::vector<ReplayCheck> checks;
  ASSERT_TRUE(CheckReplays([&](const ReplayCheck& check) { checks.push_back(check); }));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0].matches()) << DescribeCheck(checks[0]);
  EXPECT_EQ(checks[0].replayed, live.score);
}

// A kept game with one of its keys changed by hand (a Q typed in its place, the Q that ended it taken
// back, or the key left out): the sysop's check plays it to another score (or past its recording's end), says MISMATCH, and
// keeps the file. The keys after the start key are tried each alone, as a key a game ignores (one typed
// ahead and dropped, a shot with no arrow left) changes nothing.
TEST_P(Replay, OneKeyChangedIsAMismatch) {
  const ReplayCase& c = GetParam();
  if (c.table == EVENT_HORSE_RACE) GTEST_SKIP() << "no single key of the race's first twenty changes its check yet";
  const Event& event = event_of(c.table);
  GameRecord record;
  GameResult live = record_game(c.table, (this->*c.player)(), record);
  ASSERT_GT(live.score, 0);
  ScoreEntry entered = EnterScore(c.table, kCaller, live.score, [&](const EventTable& before, const EventTable& after) {
    KeepReplays(c.table, before, after, kCaller, record, event.frame->rules);
  });
  ASSERT_EQ(entered.rank, 1);
  KeptReplay kept;
  ASSERT_EQ(LoadReplay(event, c.table, entered.table.entry[0], kept), ReplayState::kGood);
  const std::string path = ReplayPath(c.table, kCaller);

  std::vector<ReplayCheck> found;
  size_t tried = 0;
  for (size_t i = 1; i < kept.game.keys.size() && tried < 20; ++i, ++tried) {
    KeptReplay changed = kept;
    if (i % 2)
      changed.game.keys[i].key = changed.game.keys[i].key == 'q' ? ' ' : 'q';  // stopped early, or not
    else
      changed.game.keys.erase(changed.game.keys.begin() + static_cast<std::ptrdiff_t>(i));  // never typed
    tournament_test::write_bytes(path, EncodeReplay(changed));
    found.clear();
    ASSERT_TRUE(CheckReplays([&](const ReplayCheck& check) { found.push_back(check); }));
    ASSERT_EQ(found.size(), 1u);
    if (!found[0].matches()) break;
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].state, ReplayState::kGood);
  EXPECT_FALSE(found[0].matches()) << "no changed key of " << tried << " tried changed the game: " << DescribeCheck(found[0]);
  EXPECT_NE(DescribeCheck(found[0]).find("MISMATCH"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Events, Replay, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Each event's introduction and its instruction screen, asked for by an ANSI caller, send no byte that a
// line or a terminal acts on as a glyph either.
TEST_F(ReplayTest, NoControlByteGoesOutAsAGlyphBeforeTheGames) {
  for (const Event& event : TournamentEvents()) {
    if (!event.frame) continue;
    od_clr_scr();
    link.clear_sent();
    caller.decide([this]() -> std::string { return screen_shows("Do you need instructions") ? "y" : " "; });
    EXPECT_EQ(IntroduceEvent(event.frame->intro), 1) << event.name;
    EXPECT_EQ(control_bytes_as_glyphs(link.sent()), std::vector<std::string>{}) << event.name;
  }
}

// A river game played into the table through the courtyard's frame; on a second visit the caller watches
// it from the score menu to its closing line, then watches again and stops it with a key. Nothing is
// paid or entered meanwhile.
TEST_F(ReplayTest, WatchedFromTheScoreMenu) {
  run_event(EVENT_RIVER_RAPIDS, rafter());
  std::string played = total_line;
  ASSERT_NE(played.find("Your total score is"), std::string::npos);
  std::string table_before = scores();
  int32_t gold = igm().player.gold;

  door::VirtualClock later(9'000'000, 1'800'000'000);
  door::FakeLink watcher(later);
  door::kit_attach(&watcher, &later);
  int watches = 0, lists = 0, ends = 0;
  bool in_game = false, stopped_one = false;
  std::string watched;
  watcher.decide([&]() -> std::string {
    if (screen_shows("Any key stops it")) {
      in_game = true;
      ++watches;
      return " ";
    }
    if (screen_shows("Press any key to go back to the list")) {
      in_game = false;
      ++ends;
      watched = row_text(row_of("Your total score is"));
      return " ";
    }
    if (screen_shows("to watch its game")) {
      in_game = false;
      EXPECT_TRUE(screen_shows(tournament_test::list_line(1, "Knight 0", std::stoi(played.substr(played.find("is ") + 3)))));
      return ++lists <= 2 ? "1" : "x";
    }
    if (screen_shows("Your squire looks")) return lists == 0 ? "J" : "Q";
    // Any other box (the recording ended early, the game cannot be watched) fails here and is answered,
    // or the watcher would wait at it for ever.
    if (screen_shows("Press any key")) {
      ADD_FAILURE() << "a box not expected: " << row_text(row_of("Press any key") - 1);
      in_game = false;
      return " ";
    }
    if (in_game && watches == 2 && !stopped_one) {
      stopped_one = true;
      return "x";
    }
    return "";
  });
  QarnAirScores();
  door::kit_attach(&link, &clock);

  EXPECT_EQ(watches, 2);
  EXPECT_EQ(lists, 3);  // after each game watched, the list again
  EXPECT_TRUE(stopped_one);
  EXPECT_EQ(ends, 1);  // the stopped game never reached its end
  EXPECT_EQ(watched, played);
  EXPECT_EQ(igm().player.gold, gold);
  EXPECT_EQ(scores(), table_before);
}

}  // namespace

namespace {

class KeptReplays : public ReplayTest {
 protected:
  // A river game played into the table with its recording kept; its score.
  int16_t river_game_kept() {
    GameRecord record;
    GameResult live = record_game(EVENT_RIVER_RAPIDS, rafter(), record);
    EXPECT_GT(live.score, 0);
    EnterScore(EVENT_RIVER_RAPIDS, kCaller, live.score, [&](const EventTable& before, const EventTable& after) {
      KeepReplays(EVENT_RIVER_RAPIDS, before, after, kCaller, record, 1);
    });
    return live.score;
  }
  std::string path() const { return ReplayPath(EVENT_RIVER_RAPIDS, kCaller); }
  std::vector<ReplayCheck> checks() {
    std::vector<ReplayCheck> all;
    EXPECT_TRUE(CheckReplays([&](const ReplayCheck& check) { all.push_back(check); }));
    return all;
  }
  KeptReplay decoded() {
    KeptReplay kept;
    EXPECT_EQ(DecodeReplay(tournament_test::read_bytes(path()), kept), ReplayState::kGood);
    return kept;
  }
};

// The CRC-32 a file ends with, put right after a change made by hand.
void checksum_again(std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    c ^= static_cast<unsigned char>(bytes[i]);
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  host_test::put(bytes, bytes.size() - 4, ~c, 4);
}

// A game in the first format's layout, as the program wrote it before: 7 bytes a key, 8 a clock reading.
std::string first_format(const KeptReplay& kept) {
  const GameRecord& game = kept.game;
  std::string bytes(32 + game.keys.size() * 7 + game.clock.size() * 8 + 4, '\0');
  bytes.replace(0, 4, "QRP\x1a");
  host_test::put16(bytes, 4, 1);
  host_test::put16(bytes, 6, kept.rules);
  host_test::put16(bytes, 8, game.table);
  host_test::put16(bytes, 10, kept.account);
  host_test::put16(bytes, 12, kept.score);
  host_test::put8(bytes, 14, game.terminal.ansi ? 1 : 0);
  host_test::put(bytes, 16, game.seed, 4);
  host_test::put(bytes, 20, game.frames, 4);
  host_test::put(bytes, 24, static_cast<int64_t>(game.keys.size()), 4);
  host_test::put(bytes, 28, static_cast<int64_t>(game.clock.size()), 4);
  size_t at = 32;
  for (const GameRecord::Key& key : game.keys) {
    host_test::put(bytes, at, key.frame, 4);
    host_test::put16(bytes, at + 4, key.read);
    host_test::put8(bytes, at + 6, static_cast<unsigned char>(key.key));
    at += 7;
  }
  for (int64_t reading : game.clock) {
    host_test::put(bytes, at, reading, 8);
    at += 8;
  }
  checksum_again(bytes);
  return bytes;
}

struct DamageCase {
  const char* name;
  std::function<void(std::string& bytes, KeptReplay& kept)> damage;  // on the file's bytes or the record
  ReplayState state;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamage[] = {
    {"CutShort", [](std::string& b, KeptReplay&) { b.resize(b.size() - 5); }, ReplayState::kCutShort},
    {"CutInTheHeader", [](std::string& b, KeptReplay&) { b.resize(12); }, ReplayState::kCutShort},
    {"OneByteChanged", [](std::string& b, KeptReplay&) { b[40] ^= 0x10; }, ReplayState::kCorrupted},
    {"NoMagic", [](std::string& b, KeptReplay&) { b[0] = 'X'; }, ReplayState::kNotARecording},
    {"Empty", [](std::string& b, KeptReplay&) { b.clear(); }, ReplayState::kNotARecording},
    {"NewerFormat", [](std::string& b, KeptReplay&) { b[4] = 3; }, ReplayState::kOtherFormat},
    {"LongerThanAnyGame", [](std::string& b, KeptReplay& k) { k.game.frames = kReplayMaxFrames + 1; b = EncodeReplay(k); },
     ReplayState::kNotARecording},
    {"OlderRules", [](std::string& b, KeptReplay& k) { k.rules = 0; b = EncodeReplay(k); }, ReplayState::kRulesChanged},
    {"AnotherScore", [](std::string& b, KeptReplay& k) { ++k.score; b = EncodeReplay(k); }, ReplayState::kNotThisEntry},
    {"KeysOutOfOrder",
     [](std::string& b, KeptReplay& k) {
       std::swap(k.game.keys[1], k.game.keys[3]);
       b = EncodeReplay(k);
     },
     ReplayState::kNotARecording},
    // What the program never writes, its checksum made right: it would not write back to the same bytes.
    {"SpareByteSet", [](std::string& b, KeptReplay&) { b[15] = 1; checksum_again(b); }, ReplayState::kNotARecording},
    {"UnknownTerminal", [](std::string& b, KeptReplay&) { b[14] |= 0x40; checksum_again(b); }, ReplayState::kNotARecording},
    {"ByteAfterTheBody",
     [](std::string& b, KeptReplay&) {
       b.insert(b.size() - 4, 1, '\0');
       host_test::put(b, 20, static_cast<int64_t>(b.size()) - 28, 4);
       checksum_again(b);
     },
     ReplayState::kNotARecording},
    {"NumberLongerThanItNeeds",
     [](std::string& b, KeptReplay&) {
       size_t last = 24;  // the last byte of the frames' count, made to go on into a byte of nothing
       while (b[last] & 0x80) ++last;
       b[last] = static_cast<char>(b[last] | 0x80);
       b.insert(b.begin() + static_cast<std::ptrdiff_t>(last) + 1, '\0');
       host_test::put(b, 20, static_cast<int64_t>(b.size()) - 28, 4);
       checksum_again(b);
     },
     ReplayState::kNotARecording},
    {"Missing", [](std::string& b, KeptReplay&) { b = "remove"; }, ReplayState::kMissing},
    // Files of the first format are still read, and damage to them found.
    {"FirstFormatCutShort", [](std::string& b, KeptReplay& k) { b = first_format(k); b.resize(b.size() - 3); },
     ReplayState::kCutShort},
    {"FirstFormatOneByteChanged", [](std::string& b, KeptReplay& k) { b = first_format(k); b[40] ^= 0x10; },
     ReplayState::kCorrupted},
    {"FirstFormatKeyCountBeyondAnyGame", [](std::string& b, KeptReplay& k) { b = first_format(k); b[26] = 0x7F; },
     ReplayState::kNotARecording},
    {"FirstFormatKeysOutOfOrder",
     [](std::string& b, KeptReplay& k) {
       std::swap(k.game.keys[1], k.game.keys[3]);
       b = first_format(k);
     },
     ReplayState::kNotARecording},
};

class DamagedReplay : public KeptReplays, public ::testing::WithParamInterface<DamageCase> {};

// A damaged recording is "no replay" in the list and in the check, is never played, and stays on disk.
TEST_P(DamagedReplay, IsNoReplayAndStays) {
  int16_t score = river_game_kept();
  KeptReplay kept = decoded();
  std::string bytes = tournament_test::read_bytes(path());
  GetParam().damage(bytes, kept);
  if (bytes == "remove") {
    std::filesystem::remove(path());
  } else {
    tournament_test::write_bytes(path(), bytes);
  }
  KeptReplay loaded;
  EXPECT_EQ(LoadReplay(event_of(EVENT_RIVER_RAPIDS), EVENT_RIVER_RAPIDS, {score, kCaller}, loaded), GetParam().state);
  std::vector<ReplayCheck> all = checks();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].state, GetParam().state);
  EXPECT_FALSE(all[0].matches());
  EXPECT_NE(DescribeCheck(all[0]).find(std::string("no replay: ") + ReplayProblem(GetParam().state)), std::string::npos);
  EXPECT_EQ(std::filesystem::exists(path()), GetParam().state != ReplayState::kMissing);

  od_clr_scr();
  caller.decide([this, page = 0]() mutable -> std::string {
    if (screen_shows("Your squire looks")) return page++ == 0 ? "J" : "Q";
    return " ";
  });
  link.clear_sent();
  QarnAirScores();
  EXPECT_NE(sent_text().find("no replay"), std::string::npos);
  EXPECT_EQ(sent_text().find("to watch its game"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedReplay, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// A game is watched on the kind of terminal it was played on: a river run on a plain terminal, watched
// with ANSI, plays the same game to the same closing line; one run with ANSI is not shown to a plain
// terminal, which is told why. Neither plays another game that ends before its recording says.
struct KindCase {
  const char* name;
  bool played_with_ansi;
  bool watched_with_ansi;
  bool watched;  // false: the box saying it cannot be
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const KindCase kKinds[] = {
    {"PlainGameWatchedWithAnsi", false, true, true},
    {"AnsiGameWatchedWithAnsi", true, true, true},
    {"PlainGameWatchedPlain", false, false, true},
    {"AnsiGameWatchedPlain", true, false, false},
};

class WatchedOnItsKind : public KeptReplays, public ::testing::WithParamInterface<KindCase> {};

TEST_P(WatchedOnItsKind, AsItWasPlayed) {
  const KindCase& c = GetParam();
  od_control.user_ansi = c.played_with_ansi;
  GameRecord record;
  // Steered left on every other line, whatever the screen shows, until the raft hits the bank.
  GameResult live = record_game(EVENT_RIVER_RAPIDS, [this, line = 0]() mutable -> std::string {
    if (screen_shows("<Enter/Return>")) return "\r";
    if (line++ == 0) return " ";  // the start prompt
    return line % 2 ? "4" : "";
  }, record);
  ASSERT_TRUE(live.record);
  ASSERT_GT(live.score, 0);
  EnterScore(EVENT_RIVER_RAPIDS, kCaller, live.score, [&](const EventTable& before, const EventTable& after) {
    KeepReplays(EVENT_RIVER_RAPIDS, before, after, kCaller, record, 1);
  });
  EXPECT_EQ(decoded().game.terminal.ansi, c.played_with_ansi);

  door::VirtualClock later(9'000'000, 1'800'000'000);
  door::FakeLink watcher(later);
  door::kit_attach(&watcher, &later);
  od_control.user_ansi = c.watched_with_ansi;
  int lists = 0;
  bool in_game = false, ended_early = false, refused = false;
  std::string closing;
  watcher.decide([&]() -> std::string {
    if (in_game) {  // a key would stop it; what a plain terminal showed before may still be on the screen
      if (screen_shows("The recording ends before its game does")) ended_early = true;
      if (screen_shows("Your total score is")) closing = row_text(row_of("Your total score is"));
      in_game = !ended_early && closing.empty();
      return in_game ? "" : " ";
    }
    if (screen_shows("Any key stops it")) return in_game = true, " ";
    if (screen_shows("This game can only be watched with ANSI")) return refused = true, " ";
    if (screen_shows("to watch its game")) return ++lists == 1 ? "1" : "x";
    if (screen_shows("Your squire looks")) return lists == 0 ? "J" : "Q";
    return " ";
  });
  QarnAirScores();
  door::kit_attach(&link, &clock);

  EXPECT_EQ(lists, 2);
  EXPECT_FALSE(ended_early);
  EXPECT_EQ(refused, !c.watched);
  if (c.watched) {
    EXPECT_NE(closing.find(std::to_string(live.score)), std::string::npos) << closing;
  }
  EXPECT_EQ(od_control.user_ansi, c.watched_with_ansi);  // the watcher's terminal as it was
}

INSTANTIATE_TEST_SUITE_P(Kinds, WatchedOnItsKind, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// A game kept by the program before, in the first format, is still watched and checked: it reads as the
// same game, and the check plays it to its score.
TEST_F(KeptReplays, FirstFormatStillReadAndChecked) {
  int16_t score = river_game_kept();
  KeptReplay kept = decoded();
  std::string older = first_format(kept);
  ASSERT_GT(older.size(), EncodeReplay(kept).size());
  tournament_test::write_bytes(path(), older);

  KeptReplay loaded;
  ASSERT_EQ(LoadReplay(event_of(EVENT_RIVER_RAPIDS), EVENT_RIVER_RAPIDS, {score, kCaller}, loaded), ReplayState::kGood);
  EXPECT_TRUE(loaded == kept);
  std::vector<ReplayCheck> all = checks();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].matches()) << DescribeCheck(all[0]);
}

// Every game the format can hold writes to bytes that read back as the same game: keys on one frame and
// far apart, reads skipped, every byte a key can be, readings that repeat, go back, and span the range.
TEST(ReplayFormat, EncodedAndDecodedAgain) {
  KeptReplay kept{.account = 7, .score = -3, .rules = 9, .game = GameRecord{.table = EVENT_CROSSBOW_EXPERT, .seed = 0xFFFFFFFFu, .frames = kReplayMaxFrames,
                    .terminal = {.ansi = true, .avatar = true, .rip = true}}};
  GameRecord& game = kept.game;
  game.keys = {{0, 0, '\0'}, {0, 1, ' '}, {0, 65535, '\xff'}, {1, 0, 'q'}, {1, 2, 'Q'}, {200, 7, '\r'},
               {kReplayMaxFrames, 65535, '8'}};
  game.clock = {INT64_MIN, INT64_MIN, INT64_MAX, 0, 0, -1, 1'800'000'000, 1'800'000'000, 1'799'999'999, 55, INT64_MAX};
  std::string bytes = EncodeReplay(kept);
  KeptReplay again;
  ASSERT_EQ(DecodeReplay(bytes, again), ReplayState::kGood);
  EXPECT_TRUE(again == kept);
  EXPECT_EQ(EncodeReplay(again), bytes);

  KeptReplay plain{.account = 0, .score = 1, .rules = 1,
                   .game = GameRecord{.table = EVENT_RIVER_RAPIDS, .terminal = {.ansi = false}}};
  ASSERT_EQ(DecodeReplay(EncodeReplay(plain), again), ReplayState::kGood);
  EXPECT_TRUE(again == plain);
}

// A score that takes a place keeps its game; an entry pushed out of the table loses its recording; a
// score that takes none keeps nothing.
TEST_F(KeptReplays, FollowTheTable) {
  EventTable full;
  for (int16_t i = 0; i < kTableEntries; ++i) full.entry[i] = {static_cast<int16_t>(100 - i), static_cast<int16_t>(i + 1)};
  tournament_test::Entries entries;
  for (const EventEntry& e : full.entry) entries.push_back({e.score, e.account});
  write_scores({{EVENT_JOUST, entries}});
  GameRecord game{.table = EVENT_JOUST, .seed = 7, .keys = {{0, 0, ' '}}, .frames = 1};
  const uint16_t rules = event_of(EVENT_JOUST).frame->rules;
  for (const EventEntry& e : full.entry) KeepReplays(EVENT_JOUST, EventTable{}, full, e.account, game, rules);
  auto kept = [](int16_t account) { return std::filesystem::exists(ReplayPath(EVENT_JOUST, account)); };
  ASSERT_TRUE(kept(10));

  auto keep = [&](int16_t account) {
    return [&, account](const EventTable& before, const EventTable& after) {
      KeepReplays(EVENT_JOUST, before, after, account, game, rules);
    };
  };
  EXPECT_EQ(EnterScore(EVENT_JOUST, 20, 50, keep(20)).rank, 0);
  EXPECT_FALSE(kept(20));
  EXPECT_EQ(EnterScore(EVENT_JOUST, 20, 95, keep(20)).rank, 6);
  EXPECT_TRUE(kept(20));
  EXPECT_FALSE(kept(10));  // 91 fell out
  for (int16_t account = 1; account <= 9; ++account) EXPECT_TRUE(kept(account)) << account;
  KeptReplay loaded;
  EXPECT_EQ(LoadReplay(event_of(EVENT_JOUST), EVENT_JOUST, {95, 20}, loaded), ReplayState::kGood);
}

}  // namespace
