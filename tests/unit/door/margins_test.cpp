// A cterm's margins: the shadow screen scrolls and shifts inside them, ESC[s sets them only in mode 69,
// and the kit's scroll inside margins sends nothing to a terminal without them.
#include <gtest/gtest.h>

#include <string>

#include "door/kit.h"
#include "kit_fixture.h"

namespace {

// Rows 1-4 hold "0123456789" in a row's own letter: A..., B..., C..., D...
door::ShadowScreen lettered() {
  door::ShadowScreen s;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 10; ++c) s.cells[r][c] = door::Cell{static_cast<unsigned char>('A' + r), 7};
  // Row 1 trades its letters for digits, so a sideways shift shows which column each character
  // came from; rows 2-4 stay one letter each and show vertical moves.
  for (int c = 0; c < 10; ++c) s.cells[0][c].ch = static_cast<unsigned char>('0' + c);
  return s;
}

// Takes a 1-based row, while cells counts from 0. The ten columns come back untrimmed, so the
// blanks a scroll leaves can be compared too.
std::string row_of(const door::ShadowScreen& s, int row) {
  std::string text;
  for (int c = 0; c < 10; ++c) text += static_cast<char>(s.cells[row - 1][c].ch);
  return text;
}

struct MarginCase {
  const char* name;
  std::string bytes;
  bool margins;  // the terminal has them
  const char* rows[4];
  // The cursor after the last byte, counted from 1. Setting or resetting the row margins homes it,
  // which is why the line feed case ends at 1,1.
  int row, column;
};

// In the first case columns 3-6 and rows 1-3 scroll up one: row 1 takes BBBB between "01" and
// "6789", row 3 is left with four blanks, and row 4 lies outside and keeps its letters.
const MarginCase kCases[] = {
    {"ScrollUpInsideAllMargins", "\x1b[?69h\x1b[3;6s\x1b[1;3r\x1b[S\x1b[r\x1b[?69l", true,
     {"01BBBB6789", "BBCCCCBBBB", "CC    CCCC", "DDDDDDDDDD"}, 1, 1},
    {"ScrollDownTwo", "\x1b[?69h\x1b[2;4s\x1b[2T\x1b[?69l", true,
     {"0   456789", "B   BBBBBB", "C123CCCCCC", "DBBBDDDDDD"}, 1, 1},
    {"InsertStopsAtTheRightMargin", "\x1b[?69h\x1b[1;5s\x1b[1;2H\x1b[@\x1b[?69l", true,
     {"0 12356789", "BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, 1, 2},
    {"DeleteStopsAtTheRightMargin", "\x1b[?69h\x1b[1;5s\x1b[1;2H\x1b[2P\x1b[?69l", true,
     {"034  56789", "BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, 1, 2},
    {"LineFeedOnTheBottomMarginScrollsInside", "\x1b[?69h\x1b[1;3s\x1b[1;2r\x1b[2;2H\n\x1b[r\x1b[?69l", true,
     {"BBB3456789", "   BBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, 1, 1},
    {"WithoutMode69EscSSavesTheCursor", "\x1b[2;3H\x1b[4;6s\x1b[1;1H\x1b[uX", true,
     {"0123456789", "BBXBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, 2, 4},
    {"AnsiSysIgnoresThemAll", "\x1b[?69h\x1b[3;6s\x1b[1;3r\x1b[S\x1b[2T\x1b[uX", false,
     {"X123456789", "BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, 1, 2},
};

void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

class Margins : public ::testing::TestWithParam<MarginCase> {};

TEST_P(Margins, ShadowScreenActsAsACterm) {
  const MarginCase& c = GetParam();
  door::ShadowScreen s = lettered();
  door::Emulator e;
  door::interpret(s, e, c.bytes.data(), c.bytes.size(), false, true, c.margins);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(row_of(s, r), c.rows[r - 1]) << "row " << r;
  EXPECT_EQ(s.row, c.row);
  EXPECT_EQ(s.column, c.column);
  // Holds for every case: those that turn mode 69 on end by turning it off, and the others never
  // enter it.
  EXPECT_FALSE(s.margin_mode);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Margins, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ScrollWithinMargins : public KitTest {};

TEST_F(ScrollWithinMargins, SendsNothingToATerminalWithoutMargins) {
  // The unary plus turns each lambda into a plain function pointer, the type the braces need to
  // share with the fixture's functions.
  for (auto caller : {+[] {}, +[] { od_control.user_row_shifts = true; }, &KitTest::caller_avatar,
                      &KitTest::caller_plain}) {
    restart();
    caller();
    EXPECT_FALSE(door::scroll_within_margins(1, 1, 75, 25, 0, 1));
    EXPECT_EQ(link.sent(), "");
  }
}

TEST_F(ScrollWithinMargins, ScrollsAndLeavesTheModeOff) {
  od_control.user_margins = true;
  od_clr_scr();
  od_set_cursor(3, 1);
  od_disp_str("abc");
  link.clear_sent();
  ASSERT_TRUE(door::scroll_within_margins(1, 2, 75, 10, 1, 1));
  // Rows 2-10 scroll up one, then each of them is visited to insert one blank at column 1, with
  // column 75 as the limit. So "abc" from row 3, column 1 ends on row 2, column 2.
  EXPECT_EQ(link.sent(), "\x1b[?69h\x1b[1;75s\x1b[2;10r\x1b[1S\x1b[2;1H\x1b[1@\x1b[3;1H\x1b[1@\x1b[4;1H\x1b[1@"
                         "\x1b[5;1H\x1b[1@\x1b[6;1H\x1b[1@\x1b[7;1H\x1b[1@\x1b[8;1H\x1b[1@\x1b[9;1H\x1b[1@"
                         "\x1b[10;1H\x1b[1@\x1b[r\x1b[?69l");
  EXPECT_EQ(row_text(2), " abc");
  EXPECT_FALSE(door::kit().screen.margin_mode);
}

}  // namespace
