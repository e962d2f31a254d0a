// The play toolkit the games share: text at a cell, rectangle copies, slots, and the 60-second clock of
// the timed games with its status line.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit_fixture.h"
#include "sdk/core/module.h"
#include "tournament/events/play.h"

namespace {

class PlayKit : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    igm() = Module{};
    od_clr_scr();
  }
  void TearDown() override {
    igm() = Module{};
    KitTest::TearDown();
  }
};

TEST_F(PlayKit, TextAtACellInItsColours) {
  PrintAt(3, 10, "`bright red`50%");
  FormatAt(4, 12, "`blue on blue`%c %d", '^', 42);
  EXPECT_EQ(row_text(3), std::string(9, ' ') + "50%");
  EXPECT_EQ(attrib_at(3, 10), 0x0C);
  EXPECT_EQ(row_text(4), std::string(11, ' ') + "^ 42");
  EXPECT_EQ(attrib_at(4, 12), 0x11);
}

TEST_F(PlayKit, CellsAreCopiedThroughABufferOfTheirOwn) {
  std::memset(igm().screen, 'S', sizeof igm().screen);
  PrintAt(2, 2, "`green`ab");
  PrintAt(3, 2, "`brown`cd");
  CopyCells(2, 2, 3, 3, 70, 20);
  EXPECT_EQ(row_text(20).substr(69), "ab");
  EXPECT_EQ(row_text(21).substr(69), "cd");
  EXPECT_EQ(attrib_at(21, 71), 0x06);
  EXPECT_EQ(row_text(2), " ab") << "the copy leaves the original";
  for (unsigned char byte : igm().screen) ASSERT_EQ(byte, 'S') << "the module's screen buffer is not scratch";
  CopyCells(2, 2, 3, 3, 80, 24);  // would leave the screen
  EXPECT_EQ(cell(24, 80).ch, ' ');
}

TEST(PlayKeys, UpperCaseLettersOnly) {
  const char keys[][2] = {{'a', 'A'}, {'z', 'Z'}, {'Q', 'Q'}, {'4', '4'}, {' ', ' '}, {'\r', '\r'}, {0, 0}};
  for (const auto& key : keys) EXPECT_EQ(UpperKey(key[0]), key[1]) << int(key[0]);
}

TEST(PlaySlot, RowZeroIsVacantAndStandsNowhere) {
  Slot slot;
  EXPECT_TRUE(slot.vacant());
  EXPECT_FALSE(slot.stands_at(0, 0));
  slot = {.row = 5, .column = 40};
  EXPECT_FALSE(slot.vacant());
  EXPECT_TRUE(slot.stands_at(5, 40));
  EXPECT_FALSE(slot.stands_at(5, 41));
  EXPECT_FALSE(slot.stands_at(4, 40));
  slot.vacate();
  EXPECT_TRUE(slot.vacant());
  EXPECT_EQ(slot.column, 0);
}

// Ticks of 20 ms, as the wall scaling makes them: the status line on the first tick and every tenth, 60
// less the whole seconds passed, and no tick once 60 whole seconds have passed.
TEST_F(PlayKit, SixtySecondsAndAStatusLineEveryTenthTick) {
  clock.advance_to((clock.monotonic_ms() / 1000 + 1) * 1000 + 400);  // 0.4 s into a second
  GameClock game;
  game.start();
  std::vector<int> status_ticks, seconds_shown;
  int ticks = 0;
  while (game.running()) {
    if (game.status_tick()) {
      status_ticks.push_back(ticks);
      seconds_shown.push_back(game.seconds_left());
      EXPECT_EQ(cursor(), std::make_pair(1, 1));
    }
    ++ticks;
    od_sleep(20);
  }
  // The whole seconds of the wall clock: 60 of them pass 59.6 s after the start.
  EXPECT_EQ(ticks, 59'600 / 20);
  ASSERT_EQ(status_ticks.size(), static_cast<size_t>((ticks + 9) / 10));
  for (size_t i = 0; i < status_ticks.size(); ++i) EXPECT_EQ(status_ticks[i], static_cast<int>(10 * i));
  EXPECT_EQ(seconds_shown.front(), 60);
  EXPECT_EQ(seconds_shown[2], 60) << "tick 20, 0.4 s in: still the first whole second";
  EXPECT_EQ(seconds_shown[3], 59) << "tick 30, 0.6 s in: the second has turned";
  EXPECT_EQ(seconds_shown.back(), 1);
}

}  // namespace
