// Every game plays again from its recording: a scripted caller plays a game while it is recorded (the
// seed, the keys with the frames they were read on, the clock readings), then a fresh kit on a fresh
// clock plays the recording: the caller is sent the same bytes and the game ends with the same score.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "event_fixture.h"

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

INSTANTIATE_TEST_SUITE_P(Events, Replay, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) { return info.param.name; });

}  // namespace
