// Every game plays again from its recording: a scripted caller plays a game while it is recorded (the
// seed, the keys with the frames they were read on, the clock readings), then a fresh kit on a fresh
// clock plays the recording: the caller is sent the same bytes and the game ends with the same score.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "event_fixture.h"
#include "tournament/events/replay_file.h"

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
        if (cell(row, 4).ch == 0x1A) crossbow = row;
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

 protected:
  // The game of a table played live by `player` from a cleared screen, and recorded; what it sent is
  // the link's.
  GameResult record_game(EventNumber table, Player player, GameRecord& record) {
    od_clr_scr();
    link.clear_sent();
    caller.decide(std::move(player));
    return RecordGame(event_of(table).frame->play, table, record);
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

INSTANTIATE_TEST_SUITE_P(Events, Replay, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) { return info.param.name; });

}  // namespace
