// The kit's terminal interpreter: bytes in, the screen a BBS caller's terminal shows out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/kit.h"

namespace {

// Feeds byte strings to door::interpret and compares the resulting cursor, characters and
// attributes with a table. A ShadowScreen holds what is shown, and a door::Emulator holds how far
// a sequence has been read, so both must be kept from one call to the next. Each table row runs
// twice, in one call and byte by byte, with the same expected screen. The remaining tests cover
// the value interpret returns and its behaviour on random input.
struct CellWant {
  int row, column;
  unsigned char ch;
  uint8_t attrib;
};

struct EmulatorCase {
  const char* name;
  // A std::string rather than a char pointer, since the bytes may include a zero. NulShowsNothing
  // needs the s suffix for that reason: a plain literal would end at the zero.
  std::string bytes;
  // Decides how some bytes are read. With false, \x16 and \x19 are shown as characters and a form
  // feed keeps the colour; with true the first two start commands and the form feed sets attribute
  // 0x03.
  bool avatar;
  int row, column;  // the cursor afterwards
  // Only the cells named here are compared. An empty list checks the cursor alone.
  std::vector<CellWant> cells;
};

using namespace std::string_literals;

// CursorPositionClamps is held to row 25, column 80; writing X there wraps and scrolls, so X ends
// up in row 24 and the cursor at row 25, column 1. AvatarMoves starts at 5,5, goes up two, left
// one, down one and right two, which puts X at 4,6. SgrCombined adds flashing 0x80, blue
// background 0x10, bright 0x08 and yellow 6 to 0x9E.
const EmulatorCase kEmulatorCases[] = {
    {"Column80WrapsAtOnce", "\x1b[1;80HAB", false, 2, 2, {{1, 80, 'A', 7}, {2, 1, 'B', 7}}},
    {"Column80OnRow25Scrolls", "TOP\x1b[25;80HZ", false, 25, 1, {{1, 1, ' ', 7}, {24, 80, 'Z', 7}, {25, 80, ' ', 7}}},
    {"LineFeedOnRow25Scrolls", "\x1b[25;1HX\n", false, 25, 2, {{24, 1, 'X', 7}, {25, 1, ' ', 7}}},
    {"ScrolledInLineIsGreyOnBlack", "\x1b[44m\x1b[25;1H\n", false, 25, 1, {{25, 1, ' ', 7}}},
    {"LineFeedKeepsTheColumn", "AB\nC", false, 2, 4, {{2, 3, 'C', 7}}},
    {"CarriageReturn", "ABC\rX", false, 1, 2, {{1, 1, 'X', 7}, {1, 2, 'B', 7}}},
    {"ClearScreenHomesAndUsesTheColour", "\x1b[10;10H\x1b[44mX\x1b[2J", false, 1, 1, {{10, 10, ' ', 0x17}}},
    {"SaveRestoreIsPositionOnly", "\x1b[5;6H\x1b[s\x1b[31m\x1b[10;10H\x1b[uX", false, 5, 7, {{5, 6, 'X', 0x04}}},
    {"RestoreWithoutSaveGoesHome", "\x1b[5;6H\x1b[uX", false, 1, 2, {{1, 1, 'X', 7}}},
    {"EraseToEndOfLine", "ABCDE\x1b[1;3H\x1b[K", false, 1, 3, {{1, 2, 'B', 7}, {1, 3, ' ', 7}, {1, 5, ' ', 7}}},
    {"EraseToStartOfLine", "ABCDE\x1b[1;3H\x1b[1K", false, 1, 3, {{1, 3, ' ', 7}, {1, 4, 'D', 7}}},
    {"EraseWholeLine", "ABCDE\x1b[1;3H\x1b[2K", false, 1, 3, {{1, 1, ' ', 7}, {1, 5, ' ', 7}}},
    {"EraseToEndOfScreen", "ABC\r\nDEF\x1b[1;2H\x1b[J", false, 1, 2, {{1, 1, 'A', 7}, {1, 2, ' ', 7}, {2, 1, ' ', 7}}},
    {"EraseToStartOfScreen", "ABC\r\nDEF\x1b[2;2H\x1b[1J", false, 2, 2, {{1, 3, ' ', 7}, {2, 2, ' ', 7}, {2, 3, 'F', 7}}},
    {"CursorPositionClamps", "\x1b[99;99HX", false, 25, 1, {{24, 80, 'X', 7}}},
    {"CursorPositionDefaults", "\x1b[5;5H\x1b[HX", false, 1, 2, {{1, 1, 'X', 7}}},
    {"HorizontalPositionForm", "\x1b[3;4fX", false, 3, 5, {{3, 4, 'X', 7}}},
    {"MovesStopAtTheEdges", "\x1b[5A\x1b[3D\x1b[2;2H\x1b[B\x1b[3C\x1b[90C", false, 3, 80, {}},
    {"ZeroCountMovesOne", "\x1b[5;5H\x1b[0A\x1b[0D", false, 4, 4, {}},
    {"BackspaceStopsAtColumnOne", "\b\bX\bY", false, 1, 2, {{1, 1, 'Y', 7}}},
    {"TabToNextStop", "AB\tX", false, 1, 10, {{1, 9, 'X', 7}}},
    {"TabStopsAtColumn80", "\x1b[1;75H\t", false, 1, 80, {}},
    {"BellShowsNothing", "A\aB", false, 1, 3, {{1, 2, 'B', 7}}},
    {"FormFeedClearsAndHomes", "\x1b[31mABC\x0c", false, 1, 1, {{1, 1, ' ', 0x04}}},
    {"ControlCharactersAreGlyphs", "\x05\x0b\x16\x19\x7f", false, 1, 6,
     {{1, 1, 0x05, 7}, {1, 2, 0x0B, 7}, {1, 3, 0x16, 7}, {1, 4, 0x19, 7}, {1, 5, 0x7F, 7}}},
    {"NulShowsNothing", "A\0B"s, false, 1, 3, {{1, 2, 'B', 7}}},
    {"SgrCombined", "\x1b[1;5;33;44mX", false, 1, 2, {{1, 1, 'X', 0x9E}}},
    {"SgrEmptyResets", "\x1b[1;31m\x1b[mX", false, 1, 2, {{1, 1, 'X', 0x07}}},
    {"SgrOffSwitches", "\x1b[1;5;31;42m\x1b[22;25mX", false, 1, 2, {{1, 1, 'X', 0x24}}},
    {"SgrDefaultColours", "\x1b[1;31;42m\x1b[39;49mX", false, 1, 2, {{1, 1, 'X', 0x0F}}},
    {"PrivateSequencesIgnored", "\x1b[?25l\x1b[?7hX", false, 1, 2, {{1, 1, 'X', 7}}},
    {"OtherEscapesIgnored", "\x1b" "7X", false, 1, 2, {{1, 1, 'X', 7}}},
    {"AvatarAttribute", "\x16\x01\x1cX", true, 1, 2, {{1, 1, 'X', 0x1C}}},
    {"AvatarCursor", "\x16\x08\x05\x0aX", true, 5, 11, {{5, 10, 'X', 7}}},
    {"AvatarRepeat", "\x19Z\x05", true, 1, 6, {{1, 1, 'Z', 7}, {1, 5, 'Z', 7}, {1, 6, ' ', 7}}},
    {"AvatarClearResetsToCyan", "\x16\x01\x4fX\x0cY", true, 1, 2, {{1, 1, 'Y', 0x03}, {1, 2, ' ', 0x03}}},
    {"AvatarClearToEndOfLine", "ABCD\x16\x08\x01\x02\x16\x07", true, 1, 2, {{1, 1, 'A', 7}, {1, 2, ' ', 7}}},
    {"AvatarMoves", "\x16\x08\x05\x05\x16\x03\x16\x03\x16\x05\x16\x04\x16\x06\x16\x06X", true, 4, 7, {{4, 6, 'X', 7}}},
    {"AvatarBlinkOn", "\x16\x01\x0c\x16\x02X", true, 1, 2, {{1, 1, 'X', 0x8C}}},
};

void PrintTo(const EmulatorCase& c, std::ostream* os) { *os << c.name; }

void expect_screen(const door::ShadowScreen& s, const EmulatorCase& c) {
  EXPECT_EQ(s.row, c.row);
  EXPECT_EQ(s.column, c.column);
  for (const CellWant& want : c.cells) {
    // The table counts rows and columns from 1 as terminals do, the array from 0.
    const door::Cell& got = s.cells[want.row - 1][want.column - 1];
    EXPECT_EQ(got.ch, want.ch) << "cell " << want.row << "," << want.column;
    EXPECT_EQ(got.attrib, want.attrib) << "cell " << want.row << "," << want.column;
  }
}

// Hides the name of the interpreter's own state type inside the tests, so that one has to be
// written as door::Emulator.
class Emulator : public ::testing::TestWithParam<EmulatorCase> {};

TEST_P(Emulator, ShowsWhatTheTerminalShows) {
  const EmulatorCase& c = GetParam();
  door::ShadowScreen screen;
  door::Emulator emulator;
  door::interpret(screen, emulator, c.bytes.data(), c.bytes.size(), c.avatar);
  expect_screen(screen, c);
  // Back in plain text, so the case left no sequence half read that would swallow the next
  // characters.
  EXPECT_EQ(emulator.state, door::Emulator::State::Text);
}

// Sequences split over several sends (one byte each) end the same.
TEST_P(Emulator, SameWhenSentByteByByte) {
  const EmulatorCase& c = GetParam();
  door::ShadowScreen screen;
  // Must stay outside the loop: after a lone escape byte it alone remembers that a sequence has
  // begun.
  door::Emulator emulator;
  for (char b : c.bytes) door::interpret(screen, emulator, &b, 1, c.avatar);
  expect_screen(screen, c);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Emulator, ::testing::ValuesIn(kEmulatorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorAttribute, ReportsWhetherTheBytesSetTheAttribute) {
  door::ShadowScreen screen;
  door::Emulator emulator;
  // Clearing the screen uses the current colour without setting one, so the answer is false. The
  // length of 7 is three letters and a four-byte sequence.
  EXPECT_FALSE(door::interpret(screen, emulator, "abc\x1b[2J", 7, false));
  EXPECT_TRUE(door::interpret(screen, emulator, "\x1b[31mx", 6, false));
  // An AVATAR form feed also resets the attribute, so it counts as setting it even without an
  // attribute command.
  EXPECT_TRUE(door::interpret(screen, emulator, "\x0c", 1, true));
}

// Screen files come from outside: any bytes at all keep the cursor on the screen.
TEST(EmulatorAttribute, AnyBytesKeepTheCursorOnTheScreen) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 engine(2024);
  // Made of the bytes that sequences consist of. Evenly spread random bytes would seldom form a
  // complete cursor movement.
  const std::string alphabet = "\x1b[;0123456789HfABCDJKmsu\x16\x19\x01\x08\x0c\r\n\b\tx";
  for (int run = 0; run < 200; ++run) {
    door::ShadowScreen screen;
    door::Emulator emulator;
    std::string bytes;
    for (int i = 0; i < 2000; ++i) {
      // About three bytes in four come from the alphabet, and the rest may have any value from 0
      // to 255.
      bytes += engine() % 4 ? alphabet[engine() % alphabet.size()] : static_cast<char>(engine() % 256);
    }
    // Even runs read the bytes with AVATAR commands, odd runs without, 100 runs each.
    door::interpret(screen, emulator, bytes.data(), bytes.size(), run % 2 == 0);
    // Row and column minus one serve as indexes into the cells, so a value outside these limits
    // would reach beyond the array.
    ASSERT_GE(screen.row, 1);
    ASSERT_LE(screen.row, door::kRows);
    ASSERT_GE(screen.column, 1);
    ASSERT_LE(screen.column, door::kColumns);
  }
}

}  // namespace
