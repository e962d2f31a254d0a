// Rectangles, saved screens, windows and boxes: the caller's screen after each, and the bytes that got there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"

namespace {

constexpr int kRows = door::kRows;
constexpr int kColumns = door::kColumns;

// A full screen of distinct characters and colours.
std::vector<unsigned char> pattern() {
  // Laid out as the kit's screen blocks are: character and attribute for each cell, row by row,
  // 4000 bytes in all.
  std::vector<unsigned char> block;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Neighbouring cells differ in letter and colour, so a copy that is one row or column off is
      // noticed. Cell 1,1 holds 'I' with attribute 4.
      block.push_back(static_cast<unsigned char>('A' + (row * 7 + column) % 26));
      // Staying below 128 keeps the flashing bit, 0x80, out of the pattern.
      block.push_back(static_cast<unsigned char>((row * 3 + column) % 128));
    }
  }
  return block;
}

class ScreenBlock : public KitTest {
 protected:
  // What a terminal shows after everything sent so far must be what the shadow holds.
  void expect_link_matches_shadow() {
    // A new terminal replays everything on the link, so a test that uses this check must not call
    // clear_sent first: the replay would lack what was drawn earlier.
    door::ShadowScreen terminal;
    door::Emulator emulator;
    door::interpret(terminal, emulator, link.sent().data(), link.sent().size(), od_control.user_avatar);
    const door::ShadowScreen& shadow = door::kit().screen;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        ASSERT_EQ(terminal.cells[row][column].ch, shadow.cells[row][column].ch) << row + 1 << "," << column + 1;
        ASSERT_EQ(terminal.cells[row][column].attrib, shadow.cells[row][column].attrib) << row + 1 << "," << column + 1;
      }
    }
    // The cursor and colour matter as much as the cells, since the kit leaves out moves and colour
    // codes on the strength of what it believes is in force.
    EXPECT_EQ(terminal.row, shadow.row);
    EXPECT_EQ(terminal.column, shadow.column);
    EXPECT_EQ(terminal.attrib, shadow.attrib);
  }
  // A failed ASSERT in a helper leaves only the helper. The test goes on, with the failure
  // recorded.
  void fill_with_pattern() { ASSERT_TRUE(od_restore_screen(pattern().data())); }
};

// Columns and rows count from 1, and both ends belong to the rectangle: left 70 to right 80 is 11
// columns.
struct Rectangle {
  const char* name;
  int left, top, right, bottom;
};

void PrintTo(const Rectangle& r, std::ostream* os) { *os << r.name; }

// Every edge of the screen is touched, and the single cells have left equal to right and top equal
// to bottom. Four of the rectangles include row 25, column 80, which the kit does not draw.
const Rectangle kEdgeRectangles[] = {
    {"TopRow", 1, 1, 80, 1},          {"BottomRow", 1, 25, 80, 25},     {"LeftColumn", 1, 1, 1, 25},
    {"RightColumn", 80, 1, 80, 25},   {"BottomRightCorner", 79, 24, 80, 25}, {"WholeScreen", 1, 1, 80, 25},
    {"OneCell", 40, 12, 40, 12},      {"TopLeftCell", 1, 1, 1, 1},      {"RightEdgeBand", 70, 3, 80, 9},
};

class EdgeCopy : public ScreenBlock, public ::testing::WithParamInterface<Rectangle> {};

TEST_P(EdgeCopy, CopiesOutAndBackExactly) {
  const Rectangle& r = GetParam();
  fill_with_pattern();
  const std::vector<unsigned char> full = pattern();
  int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  // 0xEE is neither a capital letter nor an attribute below 128, so a byte that od_gettext fails
  // to fill cannot pass for pattern data.
  std::vector<unsigned char> block(static_cast<size_t>(width * height * 2), 0xEE);
  ASSERT_TRUE(od_gettext(r.left, r.top, r.right, r.bottom, block.data()));
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int column = r.left; column <= r.right; ++column) {
      if (row == kRows && column == kColumns) continue;  // never drawn
      // The block is packed to the rectangle's own width, while the full screen always steps by
      // 80. For RightEdgeBand, cell 4,71 is at byte (1 * 11 + 1) * 2 = 24 of the block and byte (3
      // * 80 + 70) * 2 = 620 of the screen.
      size_t in_block = static_cast<size_t>(((row - r.top) * width + (column - r.left)) * 2);
      size_t in_full = static_cast<size_t>(((row - 1) * kColumns + (column - 1)) * 2);
      ASSERT_EQ(block[in_block], full[in_full]) << row << "," << column;
      ASSERT_EQ(block[in_block + 1], full[in_full + 1]) << row << "," << column;
    }
  }

  od_set_attrib(0x07);
  od_clr_scr();
  // A cursor position and a colour that od_puttext has to leave as they were, although it moves
  // and changes colour while it draws.
  od_set_cursor(3, 3);
  od_set_attrib(0x1E);
  ASSERT_TRUE(od_puttext(r.left, r.top, r.right, r.bottom, block.data()));
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Cells outside the rectangle must keep the blank and the 0x07 of the clear, and so must the
      // bottom right cell even when the rectangle contains it.
      bool inside = row >= r.top && row <= r.bottom && column >= r.left && column <= r.right &&
                    !(row == kRows && column == kColumns);
      size_t in_full = static_cast<size_t>(((row - 1) * kColumns + (column - 1)) * 2);
      ASSERT_EQ(cell(row, column).ch, inside ? full[in_full] : ' ') << row << "," << column;
      ASSERT_EQ(cell(row, column).attrib, inside ? full[in_full + 1] : 0x07) << row << "," << column;
    }
  }
  EXPECT_EQ(cursor(), std::make_pair(3, 3));
  EXPECT_EQ(door::kit().screen.attrib, 0x1E);
  expect_link_matches_shadow();
}

INSTANTIATE_TEST_SUITE_P(Edges, EdgeCopy, ::testing::ValuesIn(kEdgeRectangles),
                         [](const auto& info) { return std::string(info.param.name); });

// Each entry breaks one rule: a side beyond columns 1-80 or rows 1-25, or an end that comes before
// its start.
const Rectangle kOffScreen[] = {
    {"LeftOfScreen", 0, 1, 5, 5},  {"AboveScreen", 1, 0, 5, 5},      {"RightOfScreen", 75, 1, 81, 5},
    {"BelowScreen", 1, 20, 5, 26}, {"LeftAfterRight", 10, 1, 9, 5}, {"TopAfterBottom", 1, 10, 5, 9},
};

class OffScreen : public ScreenBlock, public ::testing::WithParamInterface<Rectangle> {};

TEST_P(OffScreen, IsRefusedAndNothingIsDrawn) {
  const Rectangle& r = GetParam();
  // Large enough for any of these rectangles. The fill of 'Z' shows that a refused od_gettext
  // writes nothing, not even the part that would lie on the screen.
  std::vector<unsigned char> block(80 * 26 * 2, 'Z');
  EXPECT_FALSE(od_gettext(r.left, r.top, r.right, r.bottom, block.data()));
  EXPECT_EQ(block, std::vector<unsigned char>(80 * 26 * 2, 'Z'));
  EXPECT_FALSE(od_puttext(r.left, r.top, r.right, r.bottom, block.data()));
  EXPECT_EQ(od_control.od_error, ERR_PARAMETER);
  EXPECT_EQ(od_window_create(r.left, r.top, r.right, r.bottom, "x", 9, 11, 0, 0), nullptr);
  EXPECT_FALSE(od_draw_box(r.left, r.top, r.right, r.bottom));
  // Checked after all the refused calls, so none of them may have sent so much as a cursor move
  // before it looked at its bounds.
  EXPECT_EQ(link.sent(), "");
  EXPECT_EQ(row_text(1), "");
}

INSTANTIATE_TEST_SUITE_P(Rectangles, OffScreen, ::testing::ValuesIn(kOffScreen),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenBlock, BeforeTheFirstClearEveryCellAndMoveIsSent) {
  // The terminal may still show what was there before the visit.
  std::vector<unsigned char> blanks(4 * 2);
  for (size_t i = 0; i < blanks.size(); i += 2) {
    blanks[i] = ' ';
    blanks[i + 1] = 0x07;
  }
  // The kit starts with its cursor at 1,1, yet the move is sent in full, because nothing has put
  // the terminal's own cursor there.
  od_set_cursor(1, 1);
  EXPECT_EQ(link.sent(), "\x1b[1;1H");
  ASSERT_TRUE(od_puttext(1, 1, 4, 1, blanks.data()));
  EXPECT_NE(link.sent().find("    "), std::string::npos);
  // From the clear on, both screens are known to be blank with the cursor at 1,1, so the same two
  // calls have nothing left to send.
  od_clr_scr();
  link.clear_sent();
  ASSERT_TRUE(od_puttext(1, 1, 4, 1, blanks.data()));
  od_set_cursor(1, 1);
  EXPECT_EQ(link.sent(), "");
}

TEST_F(ScreenBlock, PuttextSendsOnlyCellsThatDiffer) {
  od_clr_scr();
  fill_with_pattern();
  std::vector<unsigned char> block(10 * 2);
  od_gettext(11, 5, 20, 5, block.data());
  // The count is taken after the pattern is drawn. An identical block must add nothing to it, not
  // even a cursor move.
  size_t before = link.sent().size();
  ASSERT_TRUE(od_puttext(11, 5, 20, 5, block.data()));
  EXPECT_EQ(link.sent().size(), before);
  // The fifth cell of a block that starts at column 11, which is column 15.
  block[4 * 2] = '*';
  ASSERT_TRUE(od_puttext(11, 5, 20, 5, block.data()));
  EXPECT_EQ(cell(5, 15).ch, '*');
  // One cell drawn: the star, with the moves and colours around it and nothing else visible.
  std::string drawn = link.sent().substr(before), glyphs;
  // Separates visible characters from escape sequences. The inner loop runs from ESC to the final
  // byte, between 0x40 and 0x7E; '[' is in that range too but only opens the sequence, so it is
  // passed over. In ESC[5;15H the loop stops at H, and the outer loop steps past it.
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] == '\x1b') {
      while (i < drawn.size() && !(drawn[i] >= 0x40 && drawn[i] <= 0x7E && drawn[i] != '[')) ++i;
      continue;
    }
    glyphs += drawn[i];
  }
  EXPECT_EQ(glyphs, "*");
  expect_link_matches_shadow();
}

// Sent as they are, CR and LF would move the cursor and ESC would start a sequence, so they become
// blanks. 0x05 has a glyph and stays. The fourth cell is blank as well, but row_text drops blanks
// at the end of a row.
TEST_F(ScreenBlock, ControlCharactersInABlockAreDrawnAsBlanks) {
  std::vector<unsigned char> block = {'\r', 7, '\x1b', 7, '\x05', 7, '\n', 7};
  ASSERT_TRUE(od_puttext(1, 1, 4, 1, block.data()));
  EXPECT_EQ(row_text(1), "  \x05");
  expect_link_matches_shadow();
}

TEST_F(ScreenBlock, PlainCallerCannotPutText) {
  caller_plain();
  std::vector<unsigned char> block = {'A', 7};
  EXPECT_FALSE(od_puttext(1, 1, 1, 1, block.data()));
  EXPECT_EQ(od_control.od_error, ERR_NOGRAPHICS);
  EXPECT_EQ(link.sent(), "");
}

TEST_F(ScreenBlock, SaveAndRestoreTheWholeScreen) {
  od_printf("`bright green`Title\r\n`red on blue`second line");
  od_set_cursor(20, 10);
  od_printf("`flashing yellow`low");
  // 80 columns by 25 rows at two bytes a cell.
  std::vector<unsigned char> saved(4000);
  ASSERT_TRUE(od_save_screen(saved.data()));
  od_clr_scr();
  od_printf("`white on red`something else entirely");
  ASSERT_TRUE(od_restore_screen(saved.data()));
  std::vector<unsigned char> now(4000);
  od_save_screen(now.data());
  for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], saved[i]) << "byte " << i;
  EXPECT_EQ(row_text(2), "second line");
  // Flashing is bit 0x80 on top of colour 6, and it has to survive both the save and the restore.
  EXPECT_EQ(attrib_at(20, 10), 0x86);
  expect_link_matches_shadow();
}

TEST_F(ScreenBlock, PlainCallerGetsTheSavedScreenBackAsText) {
  caller_plain();
  od_printf("first\r\n\r\nthird line\r\n");
  std::vector<unsigned char> saved(4000);
  ASSERT_TRUE(od_save_screen(saved.data()));
  od_printf("a prompt that goes away");
  link.clear_sent();
  ASSERT_TRUE(od_restore_screen(saved.data()));
  // The screen is cleared by a form feed and written as lines. The empty second row is kept so
  // that the third lands in its place, and no CR LF follows the last row that holds text.
  EXPECT_EQ(link.sent(), "\x0c" "first\r\n\r\nthird line");
  EXPECT_EQ(row_text(1), "first");
  EXPECT_EQ(row_text(3), "third line");
  EXPECT_EQ(row_text(4), "");
}

TEST_F(ScreenBlock, BottomRightCellIsNeverWritten) {
  std::vector<unsigned char> block(4000);
  for (size_t i = 0; i < block.size(); i += 2) {
    block[i] = 'X';
    block[i + 1] = 0x1F;
  }
  ASSERT_TRUE(od_restore_screen(block.data()));
  // A character in the last column of the last row can make a terminal wrap and scroll everything
  // up one row, so the kit leaves that cell blank even when the block has an X for it.
  EXPECT_EQ(cell(25, 80).ch, ' ');
  EXPECT_EQ(row_text(1), std::string(80, 'X'));  // nothing scrolled
  EXPECT_EQ(row_text(25), std::string(79, 'X'));
  expect_link_matches_shadow();
}

TEST_F(ScreenBlock, BlankBottomRightCellTakesItsColourByClearing) {
  std::vector<unsigned char> block(4000, 0);
  for (size_t i = 0; i < block.size(); i += 2) block[i] = ' ';
  // The last byte of the block is the attribute of row 25, column 80, the only cell with a colour
  // other than 0.
  block[3999] = 0x40;
  ASSERT_TRUE(od_restore_screen(block.data()));
  EXPECT_EQ(attrib_at(25, 80), 0x40);
  // The colour of the clear must not stay on the other cells: the neighbour still has to come out
  // as 0x00.
  EXPECT_EQ(attrib_at(25, 79), 0x00);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  expect_link_matches_shadow();
}

// ---- Windows and boxes ----

TEST_F(ScreenBlock, WindowIsFramedTitledAndFilled) {
  // With the pattern behind the window, an inside cell that is left unfilled shows up as a letter.
  fill_with_pattern();
  void* window = od_window_create(5, 10, 75, 13, "Make your choice", 0x09, 0x0B, 0x00, 0);
  ASSERT_NE(window, nullptr);
  // Corners and sides in the kit's order: upper-left, top, upper-right, left, lower-left, lower-right,
  // bottom, right.
  EXPECT_EQ(cell(10, 5).ch, 0xDA);
  EXPECT_EQ(cell(10, 6).ch, 0xC4);
  EXPECT_EQ(cell(10, 75).ch, 0xB7);
  EXPECT_EQ(cell(11, 5).ch, 0xB3);
  EXPECT_EQ(cell(13, 5).ch, 0xD4);
  EXPECT_EQ(cell(13, 75).ch, 0xBC);
  EXPECT_EQ(cell(13, 40).ch, 0xCD);
  EXPECT_EQ(cell(12, 75).ch, 0xBA);
  EXPECT_EQ(attrib_at(10, 5), 0x09);
  EXPECT_EQ(attrib_at(13, 75), 0x09);
  for (int row = 11; row <= 12; ++row) {
    for (int column = 6; column <= 74; ++column) {
      ASSERT_EQ(cell(row, column).ch, ' ');
      ASSERT_EQ(attrib_at(row, column), 0x00);
    }
  }
  // Columns 5 to 75 of the row, 71 characters, so index 0 is the upper left corner.
  std::string top = row_text(10).substr(4, 71);
  size_t at = top.find(" Make your choice ");
  ASSERT_NE(at, std::string::npos);
  // The title and the blank on either side take 18 of the 69 columns between the corners. The 51
  // that remain cannot be halved, so the two stretches of rule may differ by one.
  size_t left_rule = at - 1, right_rule = top.size() - 1 - (at + 18);
  EXPECT_LE(left_rule > right_rule ? left_rule - right_rule : right_rule - left_rule, 1u);  // centred
  // The blank before the title stands at column 5 + at, so the column checked is the title's first
  // letter.
  EXPECT_EQ(attrib_at(10, 5 + static_cast<int>(at) + 1), 0x0B);
  expect_link_matches_shadow();
}

TEST_F(ScreenBlock, RemovedWindowsGiveBackTheScreenCursorAndColour) {
  fill_with_pattern();
  od_set_cursor(3, 7);
  od_set_attrib(0x4E);
  std::vector<unsigned char> before(4000);
  od_save_screen(before.data());
  void* outer = od_window_create(5, 10, 75, 13, "Outer", 0x09, 0x0B, 0x00, 0);
  // The cursor and colour change while the window is open, so giving back the current ones would
  // not pass: removal has to return those from before the window.
  od_set_cursor(11, 7);
  od_set_attrib(0x03);
  od_printf("text inside");
  // Overlaps the outer window and reaches the bottom right corner of the screen, and its title is
  // longer than the 19 columns between its corners.
  void* inner = od_window_create(60, 12, 80, 25, "Inner, wider than it can show", 0x0C, 0x0E, 0x10, 0);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  // The windows go in the reverse of the order they came. Each gives back what it covered, so the
  // inner one has to be gone before the outer one restores the screen below both.
  EXPECT_TRUE(od_window_remove(inner));
  EXPECT_EQ(row_text(11).substr(6, 11), "text inside");
  EXPECT_TRUE(od_window_remove(outer));
  std::vector<unsigned char> after(4000);
  od_save_screen(after.data());
  EXPECT_EQ(after, before);
  EXPECT_EQ(cursor(), std::make_pair(3, 7));
  EXPECT_EQ(door::kit().screen.attrib, 0x4E);
  // A window that was already removed is refused, and so is a null one. Neither call may disturb
  // the screen, which is compared with the link once more below.
  EXPECT_FALSE(od_window_remove(outer));
  EXPECT_FALSE(od_window_remove(nullptr));
  expect_link_matches_shadow();
}

TEST_F(ScreenBlock, WindowTooSmallForAFrameIsRefused) {
  // One column wide, then one row high: the two sides of a frame would fall on the same cells.
  EXPECT_EQ(od_window_create(5, 5, 5, 10, "", 9, 11, 0, 0), nullptr);
  EXPECT_EQ(od_window_create(5, 5, 10, 5, "", 9, 11, 0, 0), nullptr);
  EXPECT_EQ(od_control.od_error, ERR_PARAMETER);
  // Two by two is the smallest window accepted. It consists of its four corners, and a title that
  // does not fit is no reason to refuse it.
  EXPECT_NE(od_window_create(5, 5, 6, 6, "no room for the title", 9, 11, 0, 0), nullptr);
  EXPECT_EQ(cell(5, 5).ch, 0xDA);
  EXPECT_EQ(cell(6, 6).ch, 0xBC);
}

TEST_F(ScreenBlock, PlainCallerGetsNoWindowAndNoBox) {
  caller_plain();
  EXPECT_EQ(od_window_create(5, 10, 75, 13, "Make your choice", 9, 11, 0, 0), nullptr);
  EXPECT_EQ(od_control.od_error, ERR_NOGRAPHICS);
  EXPECT_FALSE(od_draw_box(5, 10, 75, 13));
  EXPECT_EQ(link.sent(), "");
}

TEST_F(ScreenBlock, WindowUsesTheBorderCharactersOfTheControlBlock) {
  // The bottom and right characters differ from the top and left ones, so a mix-up in the order of
  // the eight entries shows in the rows below.
  const unsigned char ascii[8] = {'+', '-', '+', '|', '+', '+', '=', '!'};
  std::copy(std::begin(ascii), std::end(ascii), od_control.border_chars);
  // A null title is allowed and leaves the top rule unbroken.
  ASSERT_NE(od_window_create(1, 1, 4, 3, nullptr, 7, 7, 7, 0), nullptr);
  EXPECT_EQ(row_text(1), "+--+");
  EXPECT_EQ(row_text(2), "|  !");
  EXPECT_EQ(row_text(3), "+==+");
}

TEST_F(ScreenBlock, BoxIsDrawnInTheCurrentColourAroundWhatIsThere) {
  od_set_cursor(3, 3);
  od_printf("`bright cyan`inside");
  od_set_attrib(0x0E);
  // Unlike a window, a box draws only its edge. The text in columns 3-8 of row 3 keeps its letters
  // and its bright cyan between the two sides.
  ASSERT_TRUE(od_draw_box(1, 2, 10, 4));
  EXPECT_EQ(row_text(3), "\xB3 inside \xBA");
  EXPECT_EQ(attrib_at(3, 3), 0x0B);
  EXPECT_EQ(attrib_at(2, 1), 0x0E);
  EXPECT_EQ(cell(4, 10).ch, 0xBC);
  expect_link_matches_shadow();
}

TEST_F(ScreenBlock, AvatarCallerGetsWindowsToo) {
  caller_avatar();
  fill_with_pattern();
  void* window = od_window_create(20, 5, 60, 15, "Avatar", 0x09, 0x0B, 0x00, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(cell(5, 20).ch, 0xDA);
  EXPECT_TRUE(od_window_remove(window));
  // Opening and removing the window, and the full screen drawn before it, must all be done in
  // AVATAR codes, without one ANSI sequence.
  EXPECT_EQ(link.sent().find("\x1b["), std::string::npos);
  expect_link_matches_shadow();
}

}  // namespace
