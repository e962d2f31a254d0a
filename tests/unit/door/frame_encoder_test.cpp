// Game frames sent colour by colour and with row shifts: the caller's terminal ends each frame showing
// exactly what the game drew, by an independent reading of every byte sent, and the cheaper ways cost
// what they should.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kit_fixture.h"

namespace {

// The terminals a frame may be sent to.
enum class Terminal { AnsiSys, RowShifts, Avatar };

struct Case {
  const char* name;
  Terminal terminal;
  uint32_t seed;
};

class Frames : public KitTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (GetParam().terminal == Terminal::Avatar) caller_avatar();
    od_control.user_row_shifts = GetParam().terminal == Terminal::RowShifts;
    od_clr_scr();
  }

  // A terminal fed every byte sent so far, from the first: what the caller sees.
  door::ShadowScreen terminal() const {
    door::ShadowScreen screen;
    door::Emulator emulator;
    door::interpret(screen, emulator, link.sent().data(), link.sent().size(), od_control.user_avatar,
                    od_control.user_row_shifts);
    return screen;
  }

  // The caller's terminal shows what was drawn (a blank by its background), and the kit knows it.
  void expect_shown(const std::vector<door::Cell>& drawn, int frame) {
    door::ShadowScreen seen = terminal();
    for (int i = 0; i < door::kRows * door::kColumns; ++i) {
      const door::Cell& cell = seen.cells[i / door::kColumns][i % door::kColumns];
      const door::Cell& kit_cell = door::kit().screen.cells[i / door::kColumns][i % door::kColumns];
      ASSERT_TRUE(door::looks_the_same(cell, drawn[i], true))
          << "frame " << frame << " cell " << i / door::kColumns + 1 << "," << i % door::kColumns + 1;
      ASSERT_EQ(cell.ch, kit_cell.ch) << "frame " << frame << " cell " << i;
      ASSERT_EQ(cell.attrib, kit_cell.attrib) << "frame " << frame << " cell " << i;
    }
    ASSERT_EQ(door::kit().frame_counts.repairs, 0) << "frame " << frame;
  }

  static std::vector<door::Cell> picture() {
    std::vector<door::Cell> cells(door::kRows * door::kColumns);
    od_gettext(1, 1, door::kColumns, door::kRows, cells.data());
    return cells;
  }
};

// A ground sign as the games draw them: three colours and a blank in the colour in force.
void sign(std::mt19937& dice) {
  static const char* const kSigns[] = {"`green`^", "`bright green`^", "`brown`^", " "};
  od_printf("%s", kSigns[dice() % 4]);
}

// A strip of the row moved `by` columns (left when negative) by a rectangle copy, new signs coming in.
void scroll(std::mt19937& dice, int row, int left, int right, int by) {
  int n = by < 0 ? -by : by;
  std::vector<unsigned char> block(static_cast<size_t>(right - left + 1 - n) * 2);
  od_gettext(by < 0 ? left + n : left, row, by < 0 ? right : right - n, row, block.data());
  od_puttext(by < 0 ? left : left + n, row, by < 0 ? right - n : right, row, block.data());
  od_set_cursor(row, by < 0 ? right - n + 1 : left);
  for (int i = 0; i < n; ++i) sign(dice);
}

// Frames of random colours: strips that scroll either way, texts and blocks put anywhere, invisible
// letters, blanks on coloured backgrounds, the bottom row.
TEST_P(Frames, EveryFrameLeavesTheCallersScreenAsDrawn) {
  std::mt19937 dice(GetParam().seed);
  for (int row : {4, 10, 25}) {
    od_set_cursor(row, 1);
    for (int c = 1; c < 80; ++c) sign(dice);
  }
  for (int frame = 0; frame < 150; ++frame) {
    od_frame_begin();
    scroll(dice, 10, 1, 37, -static_cast<int>(dice() % 3 + 1));
    scroll(dice, 10, 39, 75, static_cast<int>(dice() % 3 + 1));
    if (frame % 3 == 0) scroll(dice, 4, 1, 79, -1);
    if (frame % 5 == 0) scroll(dice, 25, 2, 79, 1);
    for (int step = 0, steps = static_cast<int>(dice() % 4); step < steps; ++step) {
      od_set_cursor(static_cast<int>(dice() % 24) + 1, static_cast<int>(dice() % 70) + 1);
      od_set_attrib(static_cast<int>(dice() % 256));
      std::string text;
      for (unsigned i = dice() % 9; i > 0; --i) text += static_cast<char>(dice() % 3 ? 'a' + dice() % 6 : ' ');
      od_printf("%s", text.c_str());
    }
    od_set_cursor(21, 18);
    od_printf("`bright red`%3d`black on black`R", static_cast<int>(dice() % 200));
    std::vector<door::Cell> drawn = picture();
    od_frame_end();
    ASSERT_NO_FATAL_FAILURE(expect_shown(drawn, frame));
  }
}

// Frames drawn hidden (a watcher catching up with a game) send nothing; shown again, one picture brings the
// caller's terminal to the last of them, its cursor, its saved cursor and its colour too, and what is drawn
// next lands where it should.
TEST_P(Frames, HiddenFramesComeAsOnePictureWhenShown) {
  std::mt19937 dice(GetParam().seed);
  od_set_cursor(4, 1);
  for (int c = 1; c < 80; ++c) sign(dice);
  size_t before = link.sent().size();
  od_hide_drawing();
  for (int frame = 0; frame < 40; ++frame) {
    od_frame_begin();
    scroll(dice, 4, 1, 79, -1);
    scroll(dice, 12, 10, 60, 2);
    od_frame_end();
  }
  od_set_cursor(20, 30);
  od_disp_emu("\x1b[s", true);
  od_set_cursor(7, 9);
  od_printf("`bright yellow on red`");
  EXPECT_EQ(link.sent().size(), before) << "nothing reaches the caller while hidden";
  std::vector<door::Cell> drawn = picture();
  od_show_drawing();
  ASSERT_NO_FATAL_FAILURE(expect_shown(drawn, 0));
  od_printf("X");
  od_disp_emu("\x1b[u", true);
  od_printf("Y");
  door::ShadowScreen seen = terminal();
  EXPECT_EQ(seen.cells[6][8].ch, 'X');
  EXPECT_EQ(seen.cells[6][8].attrib, 0x4E);
  EXPECT_EQ(seen.cells[19][29].ch, 'Y');
}

INSTANTIATE_TEST_SUITE_P(Cases, Frames,
                         ::testing::Values(Case{"AnsiSys", Terminal::AnsiSys, 1}, Case{"AnsiSysAgain", Terminal::AnsiSys, 77},
                                           Case{"RowShifts", Terminal::RowShifts, 1},
                                           Case{"RowShiftsAgain", Terminal::RowShifts, 77},
                                           Case{"Avatar", Terminal::Avatar, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

class FrameCost : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    od_clr_scr();
  }
  // The bytes one frame sends.
  template <typename Draw>
  size_t frame_bytes(Draw draw) {
    size_t before = link.sent().size();
    od_frame_begin();
    draw();
    od_frame_end();
    return link.sent().size() - before;
  }
  static bool has_shift_code(const std::string& bytes) {
    for (size_t at = 0; (at = bytes.find("\x1b[", at)) != std::string::npos; ++at) {
      size_t end = bytes.find_first_not_of("0123456789", at + 2);
      if (end != std::string::npos && (bytes[end] == 'P' || bytes[end] == '@')) return true;
    }
    return false;
  }
};

// Forty cells in two colours taking turns: along the row each needs its colour; colour by colour each
// colour is sent once and the cursor skips the other's cells.
TEST_F(FrameCost, ColoursTakingTurnsGoColourByColour) {
  size_t bytes = frame_bytes([] {
    od_set_cursor(5, 1);
    for (int i = 0; i < 40; ++i) od_printf(i % 2 ? "`bright green`^" : "`green`v");
  });
  EXPECT_EQ(row_text(5).size(), 40u);
  // Along the row: 40 characters and 39 colour changes of 4 or 7 bytes, 196 at least. Colour by colour:
  // the first colour's pass writes the row (the other's cells are painted again later), the second's
  // skips 3 bytes before each of its 20 cells, and two colours are sent: some 135.
  EXPECT_LT(bytes, 150u) << link.sent();
}

// The horse race's track: 75 columns scrolled one to the left, a new sign at the end. ANSI.SYS has no
// code that shifts a row; a terminal that has one is sent it, and the rest of the row stays put.
TEST_F(FrameCost, AScrolledTrackIsShiftedOnlyOnATerminalThatHasRowShifts) {
  for (bool shifts : {false, true}) {
    restart();
    od_control.user_row_shifts = shifts;
    od_clr_scr();
    std::mt19937 dice(11);
    od_set_cursor(10, 1);
    for (int c = 1; c <= 75; ++c) sign(dice);
    od_printf("`bright white`|END");  // beyond the strip: must not move
    size_t total = 0;
    size_t before = link.sent().size();
    for (int frame = 0; frame < 20; ++frame) total += frame_bytes([&] { scroll(dice, 10, 1, 75, -1); });
    std::string sent = link.sent().substr(before);
    EXPECT_EQ(has_shift_code(sent), shifts);
    EXPECT_EQ(row_text(10).substr(75), "|END");
    if (shifts)
      EXPECT_LT(total, 20u * 20) << "a shift and one new sign a frame";
    else
      EXPECT_GT(total, 20u * 100) << "most cells of the track sent again";
  }
}

// The joust's two strips scroll towards each other with the tilt post between them: the codes that shift
// one strip put the rest of the row back.
TEST_F(FrameCost, TwoStripsShiftTheirOwnWayAndTheRestOfTheRowStays) {
  od_control.user_row_shifts = true;
  std::mt19937 dice(4);
  od_set_cursor(10, 1);
  for (int c = 1; c <= 37; ++c) sign(dice);
  od_printf("`brown`|");
  for (int c = 39; c <= 75; ++c) sign(dice);
  od_printf("`bright white`TREE");
  std::string before = row_text(10);
  size_t bytes = frame_bytes([&] {
    scroll(dice, 10, 1, 37, -2);
    scroll(dice, 10, 39, 75, 3);
  });
  EXPECT_EQ(row_text(10).substr(37, 1), "|");
  EXPECT_EQ(row_text(10).substr(75), "TREE");
  EXPECT_EQ(row_text(10).substr(0, 35), before.substr(2, 35));
  EXPECT_EQ(row_text(10).substr(41, 34), before.substr(38, 34));
  EXPECT_LT(bytes, 60u);
}

// Blanks a shift opens take the colour in force; with a coloured background in force the colour is
// changed first, so they are black like the strip's blanks on every terminal with the codes.
TEST_F(FrameCost, ShiftsOpenBlackBlanksWhateverColourWasInForce) {
  od_control.user_row_shifts = true;
  std::mt19937 dice(8);
  od_set_cursor(6, 1);
  for (int c = 1; c <= 79; ++c) sign(dice);
  od_set_cursor(1, 1);
  od_printf("`bright white on blue`title");  // the colour in force when the frame begins
  frame_bytes([&] { scroll(dice, 6, 1, 79, -1); });
  door::ShadowScreen seen;
  door::Emulator emulator;
  door::interpret(seen, emulator, link.sent().data(), link.sent().size(), false, true);
  for (int c = 0; c < door::kColumns; ++c)
    EXPECT_EQ(seen.cells[5][c].attrib & 0x70, 0) << "column " << c + 1;
}

}  // namespace
