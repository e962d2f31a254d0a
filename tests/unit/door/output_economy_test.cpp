// What goes over the line: cursor moves by their shortest codes, colours only when they change, and game
// frames that send only the cells they changed. Checked by the caller's screen and the bytes counted.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "kit_fixture.h"

namespace {

using namespace std::string_literals;

// ---- Cursor moves ----

struct Move {
  const char* name;
  bool avatar;
  int from_row, from_column;
  int to_row, to_column;
  size_t bytes;  // the shortest way there
};

void PrintTo(const Move& m, std::ostream* os) { *os << m.name; }

const Move kMoves[] = {
    {"OneRight", false, 5, 5, 5, 6, 3},             // ESC[C
    {"FourRight", false, 5, 5, 5, 9, 4},            // ESC[4C
    {"OneLeftIsABackspace", false, 5, 5, 5, 4, 1},
    {"ThreeLeftAreBackspaces", false, 5, 9, 5, 6, 3},
    {"FarLeft", false, 5, 60, 5, 20, 5},            // ESC[40D
    {"FirstColumnIsACarriageReturn", false, 5, 40, 5, 1, 1},
    {"NearTheStartOfTheRow", false, 5, 40, 5, 3, 5},  // CR ESC[2C
    {"NearTheStartOfALongRow", false, 5, 79, 5, 2, 4},  // CR ESC[C
    {"NextRowStart", false, 5, 40, 6, 1, 2},        // CR LF
    {"NextRowLeftOfHere", false, 5, 40, 6, 3, 6},   // CR LF ESC[2C
    {"TwoUp", false, 10, 10, 8, 10, 4},             // ESC[2A
    {"OneDownSameColumn", false, 10, 10, 11, 10, 3},  // ESC[B
    {"Home", false, 10, 10, 1, 1, 3},               // ESC[H
    {"RowStartFarBelow", false, 3, 10, 15, 1, 5},   // ESC[15H
    {"FarAway", false, 2, 3, 20, 70, 8},            // ESC[20;70H
    {"BottomRowFromTheRowAbove", false, 24, 30, 25, 1, 2},
    {"AvatarOneRight", true, 5, 5, 5, 6, 2},        // ^V^F
    {"AvatarOneLeft", true, 5, 5, 5, 4, 1},
    {"AvatarFirstColumn", true, 5, 40, 5, 1, 1},
    {"AvatarFarAway", true, 2, 3, 20, 70, 4},       // ^V^H row column
    {"AvatarOneUp", true, 10, 10, 9, 10, 2},
};

class CursorMove : public KitTest, public ::testing::WithParamInterface<Move> {};

TEST_P(CursorMove, ArrivesByTheShortestCode) {
  const Move& m = GetParam();
  if (m.avatar) caller_avatar();
  od_clr_scr();
  od_set_cursor(m.from_row, m.from_column);
  link.clear_sent();
  od_set_cursor(m.to_row, m.to_column);
  EXPECT_EQ(cursor(), std::make_pair(m.to_row, m.to_column));
  EXPECT_EQ(link.sent().size(), m.bytes) << "sent " << link.sent();
  // Nothing on the screen moved with it.
  for (int row = 1; row <= door::kRows; ++row) EXPECT_EQ(row_text(row), "") << row;
}

INSTANTIATE_TEST_SUITE_P(Cases, CursorMove, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitTest, AfterAWrapOnlyAnAbsoluteMoveIsTrusted) {
  // Some terminals hold a wrap at column 80 back until the next character: a relative move would land
  // them elsewhere.
  od_clr_scr();
  od_set_cursor(5, 80);
  od_printf("x");
  ASSERT_EQ(cursor(), std::make_pair(6, 1));
  link.clear_sent();
  od_set_cursor(6, 3);
  EXPECT_EQ(link.sent(), "\x1b[6;3H");
}

TEST_F(KitTest, BeforeTheCursorIsKnownTheMoveIsAbsolute) {
  od_set_cursor(1, 2);
  EXPECT_EQ(link.sent(), "\x1b[1;2H");
}

// ---- Colours ----

TEST_F(KitTest, ColourIsSentOnlyWhenItChanges) {
  od_clr_scr();
  od_printf("`bright green`A`bright green`B`green`C");
  link.clear_sent();
  od_printf("`green`D`green`E");
  EXPECT_EQ(link.sent(), "DE");
  EXPECT_EQ(attrib_at(1, 5), 0x02);
}

// ---- Game frames ----

class Frame : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    od_clr_scr();
    mark();
  }
  // The bytes sent since the mark; the link keeps them all, so a terminal can be fed every byte.
  void mark() { mark_ = link.sent().size(); }
  std::string sent() const { return link.sent().substr(mark_); }
  // A strip of coloured signs, as the games draw their ground.
  static void strip(int row, int column, const std::string& signs) {
    static const char* const kColours[] = {"`green`", "`bright green`", "`brown`", "`white`"};
    od_set_cursor(row, column);
    for (char c : signs) od_printf("%s%c", kColours[static_cast<unsigned char>(c) % 4], c);
  }
  // What a terminal shows after all the bytes sent must be what the kit believes it shows.
  void expect_terminal_matches_shadow() {
    door::ShadowScreen terminal;
    door::Emulator emulator;
    door::interpret(terminal, emulator, link.sent().data(), link.sent().size(), od_control.user_avatar);
    for (int row = 0; row < door::kRows; ++row) {
      for (int column = 0; column < door::kColumns; ++column) {
        const door::Cell& shown = door::kit().screen.cells[row][column];
        ASSERT_EQ(terminal.cells[row][column].ch, shown.ch) << row + 1 << "," << column + 1;
        ASSERT_EQ(terminal.cells[row][column].attrib, shown.attrib) << row + 1 << "," << column + 1;
      }
    }
  }

 private:
  size_t mark_ = 0;
};

TEST_F(Frame, NothingIsSentBeforeTheFrameEnds) {
  od_frame_begin();
  strip(3, 1, "abcdabcd");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(row_text(3), "abcdabcd");  // the game reads back what it drew
  od_frame_end();
  EXPECT_EQ(row_text(3), "abcdabcd");
  EXPECT_EQ(attrib_at(3, 2), 0x06);
  expect_terminal_matches_shadow();
}

TEST_F(Frame, OnlyTheChangedCellsAreSent) {
  strip(3, 1, "abcdabcdabcdabcdabcd");
  mark();
  od_frame_begin();
  strip(3, 1, "abcdabcdabcdabXdabcd");
  od_frame_end();
  EXPECT_EQ(row_text(3), "abcdabcdabcdabXdabcd");
  EXPECT_LE(sent().size(), 14u) << sent();  // a cursor move, a colour and one character
  EXPECT_NE(sent().find('X'), std::string::npos);
  expect_terminal_matches_shadow();
}

TEST_F(Frame, DrawingThatEndsAsItBeganSendsNothing) {
  strip(7, 10, "abcd");
  mark();
  od_frame_begin();
  od_set_cursor(7, 10);
  od_printf("`white`    ");  // the rider is erased ...
  strip(7, 10, "abcd");      // ... and drawn again in the same place
  od_frame_end();
  EXPECT_EQ(sent(), "");
}

TEST_F(Frame, InvisibleTextIsSentEveryFrame) {
  for (int frame = 0; frame < 3; ++frame) {
    mark();
    od_frame_begin();
    od_set_cursor(21, 18);
    od_printf("`bright red`%3d`black on black`R", 120);
    od_frame_end();
    EXPECT_NE(sent().find('R'), std::string::npos) << "frame " << frame;
    EXPECT_EQ(sent().find("120"), frame == 0 ? sent().find("120") : std::string::npos);
  }
  EXPECT_EQ(row_text(21).substr(17), "120R");
  EXPECT_EQ(attrib_at(21, 21), 0x00);
}

TEST_F(Frame, BlanksOnTheSameBackgroundAreNotSentAgain) {
  od_set_cursor(9, 4);
  od_printf("`brown`//");
  od_set_cursor(9, 4);
  od_printf("`white`  ");
  mark();
  od_frame_begin();
  od_set_cursor(9, 4);
  od_printf("`green`  ");
  od_frame_end();
  EXPECT_EQ(sent(), "");
}

TEST_F(Frame, GapsOfUnchangedCellsAreCrossedTheCheapestWay) {
  strip(4, 1, "aaaaaaaaaaaaaaaaaaaa");  // all green
  mark();
  od_frame_begin();
  od_set_cursor(4, 1);
  od_printf("`green`Xaa`green`Y");  // two changes with two unchanged cells of the same colour between
  od_frame_end();
  EXPECT_EQ(row_text(4), "XaaYaaaaaaaaaaaaaaaa");
  // A cursor code to the row, then X, the two cells written again (cheaper than ESC[2C) and Y.
  EXPECT_EQ(sent().substr(sent().size() - 4), "XaaY");
  expect_terminal_matches_shadow();
}

TEST_F(Frame, AScrolledStripCostsLessThanDrawingIt) {
  std::mt19937 dice(7);
  std::string ground;
  for (int i = 0; i < 74; ++i) ground += static_cast<char>('a' + dice() % 4);
  strip(10, 1, ground);
  size_t drawn = 0, framed = 0;
  for (int frame = 0; frame < 50; ++frame) {
    ground = ground.substr(1) + static_cast<char>('a' + dice() % 4);
    // The same frame drawn straight ...
    mark();
    std::vector<unsigned char> before(4000);
    od_save_screen(before.data());
    strip(10, 1, ground);
    drawn += sent().size();
    od_restore_screen(before.data());
    // ... and as a frame.
    mark();
    od_frame_begin();
    strip(10, 1, ground);
    od_frame_end();
    framed += sent().size();
    EXPECT_EQ(row_text(10), ground);
  }
  EXPECT_LT(framed, drawn);
  expect_terminal_matches_shadow();
}

TEST_F(Frame, AWaitSendsWhatWasDrawnSoFar) {
  od_frame_begin();
  strip(2, 2, "ab");
  od_sleep(50);
  EXPECT_NE(sent().find('b'), std::string::npos);
  strip(2, 5, "cd");
  od_frame_end();
  EXPECT_EQ(row_text(2), " ab cd");
  expect_terminal_matches_shadow();
}

TEST_F(Frame, PlainCallersGetTheTextAsItIsDrawn) {
  caller_plain();
  od_frame_begin();
  od_printf("`green`ab");
  EXPECT_EQ(sent(), "ab");
  od_frame_end();
}

TEST_F(Frame, NestedFramesSendAtTheOutermostEnd) {
  od_frame_begin();
  od_frame_begin();
  strip(5, 5, "ab");
  od_frame_end();
  EXPECT_EQ(sent(), "");
  od_frame_end();
  EXPECT_EQ(row_text(5), "    ab");
}

TEST_F(Frame, RandomFramesLeaveTheTerminalShowingWhatWasDrawn) {
  std::mt19937 dice(42);
  for (int frame = 0; frame < 200; ++frame) {
    od_frame_begin();
    for (int step = 0; step < 6; ++step) {
      od_set_cursor(static_cast<int>(dice() % 24) + 1, static_cast<int>(dice() % 70) + 1);
      std::string signs;
      for (unsigned i = dice() % 9; i > 0; --i) signs += static_cast<char>('a' + dice() % 6);
      od_set_attrib(static_cast<int>(dice() % 256));
      od_printf("%s", signs.c_str());
      if (dice() % 4 == 0) {
        std::vector<unsigned char> block(10 * 3 * 2);
        od_gettext(3, 3, 12, 5, block.data());
        int left = static_cast<int>(dice() % 60) + 1, top = static_cast<int>(dice() % 20) + 1;
        od_puttext(left, top, left + 9, top + 2, block.data());
      }
    }
    std::vector<unsigned char> drawn(4000);
    od_save_screen(drawn.data());
    od_frame_end();
    for (int i = 0; i < 2000; ++i) {
      door::Cell want{drawn[i * 2], drawn[i * 2 + 1]};
      ASSERT_TRUE(door::looks_the_same(door::kit().screen.cells[i / 80][i % 80], want, true))
          << "frame " << frame << " cell " << i / 80 + 1 << "," << i % 80 + 1;
    }
    ASSERT_NO_FATAL_FAILURE(expect_terminal_matches_shadow());
  }
}

}  // namespace

// ---- Frames over a slow line ----

class SlowLine : public Frame {
 protected:
  void SetUp() override {
    Frame::SetUp();
    link.line_rate(1440);  // 14,400 bps: 1,440 characters a second
  }
  // A ground strip scrolled one column, as a frame, then the game's pause.
  void scroll_frame(std::mt19937& dice, std::string& ground, int pause_ms) {
    ground = ground.substr(1) + static_cast<char>('a' + dice() % 4);
    od_frame_begin();
    strip(10, 1, ground);
    od_set_cursor(21, 18);
    od_printf("`bright red`%3d`black on black`R", static_cast<int>(ground.size()));
    od_frame_end();
    od_sleep(pause_ms);
  }
};

TEST_F(SlowLine, FramesTheLineHasNoRoomForAreMergedIntoLaterOnes) {
  std::mt19937 dice(3);
  std::string ground(75, 'a');
  std::map<int64_t, size_t> sent_by_second;
  int64_t start = clock.monotonic_ms();
  size_t before = link.sent().size();
  for (int frame = 0; frame < 400; ++frame) {  // 10 seconds at 25 ms a frame
    scroll_frame(dice, ground, 25);
    sent_by_second[(clock.monotonic_ms() - start) / 1000] += link.sent().size() - before;
    before = link.sent().size();
  }
  size_t total = 0;
  for (const auto& [second, bytes] : sent_by_second) {
    total += bytes;
    EXPECT_LE(bytes, 1440u + 400u) << "second " << second;  // the line's rate, and one frame more at most
  }
  EXPECT_GT(total, 10u * 1000u);  // the line was kept busy
  // A key wait shows the caller the last frame.
  link.type("k");
  EXPECT_EQ(od_get_key(true), 'k');
  EXPECT_EQ(row_text(10), ground);
  expect_terminal_matches_shadow();
}

TEST_F(SlowLine, TextAfterAHeldFrameLandsWhereItWasMeant) {
  std::mt19937 dice(5);
  std::string ground(75, 'a');
  for (int frame = 0; frame < 50 && !door::kit().frame_held; ++frame) scroll_frame(dice, ground, 25);
  ASSERT_TRUE(door::kit().frame_held);
  od_set_cursor(3, 7);
  od_printf("`bright white`Your total score is 961");
  EXPECT_EQ(row_text(3), "      Your total score is 961");
  EXPECT_EQ(attrib_at(3, 7), 0x0F);
  EXPECT_EQ(row_text(10), ground);
  expect_terminal_matches_shadow();
}

TEST_F(SlowLine, ReadingTheScreenBackSeesTheHeldFrame) {
  std::mt19937 dice(9);
  std::string ground(75, 'a');
  for (int frame = 0; frame < 50 && !door::kit().frame_held; ++frame) scroll_frame(dice, ground, 25);
  ASSERT_TRUE(door::kit().frame_held);
  std::vector<unsigned char> row(75 * 2);
  od_gettext(1, 10, 75, 10, row.data());
  for (int i = 0; i < 75; ++i) ASSERT_EQ(row[static_cast<size_t>(i) * 2], static_cast<unsigned char>(ground[i]));
  expect_terminal_matches_shadow();
}

TEST_F(Frame, ALocalCallerGetsEveryFrame) {
  std::mt19937 dice(3);
  std::string ground(75, 'a');
  for (int frame = 0; frame < 50; ++frame) {
    ground = ground.substr(1) + static_cast<char>('a' + dice() % 4);
    mark();
    od_frame_begin();
    strip(10, 1, ground);
    od_frame_end();
    EXPECT_FALSE(sent().empty());
    EXPECT_EQ(row_text(10), ground);
    od_sleep(25);
  }
}

// ---- A game starts on a quiet line ----

TEST_F(SlowLine, TheFirstFrameWaitsUntilTheScreensBeforeItHaveArrived) {
  od_set_cursor(1, 1);
  od_disp_str(std::string(3000, '#').c_str());  // a background: two seconds of the line
  link.type("A", 500);                                    // typed meanwhile, for the game
  int64_t start = clock.monotonic_ms();
  od_wait_quiet_line();
  EXPECT_EQ(link.queued(), 0u);
  EXPECT_GE(clock.monotonic_ms() - start, 3000 * 1000 / 1440 - 100);
  EXPECT_LE(clock.monotonic_ms() - start, 3000 * 1000 / 1440 + 300);
  std::mt19937 dice(1);
  std::string ground(75, 'a');
  scroll_frame(dice, ground, 25);
  EXPECT_EQ(door::kit().frame_counts.first_sent, 1);
  EXPECT_EQ(od_get_key(false), 'A');
}

// A line that never empties (as far as the system can tell) holds the game back half a minute at most.
class NeverEmptyLine final : public door::Link {
 public:
  explicit NeverEmptyLine(door::VirtualClock& clock) : clock_(clock) {}
  void send(const char*, size_t) override {}
  int receive(char*, size_t, int timeout_ms) override {
    clock_.sleep_ms(timeout_ms < 0 ? 1000 : timeout_ms);
    return 0;
  }
  size_t queued() override { return 5000; }

 private:
  door::VirtualClock& clock_;
};

TEST_F(KitTest, AQuietLineIsWaitedForHalfAMinuteAtMost) {
  NeverEmptyLine line(clock);
  door::kit_attach(&line, &clock);
  od_control.user_ansi = true;
  int64_t start = clock.monotonic_ms();
  od_wait_quiet_line();
  EXPECT_EQ(clock.monotonic_ms() - start, 30'000);
}
