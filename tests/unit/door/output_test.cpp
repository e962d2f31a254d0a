// The kit's output operations, checked by what the caller's screen shows and what reaches the link.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "kit_fixture.h"

namespace {

using namespace std::string_literals;

TEST_F(KitTest, CursorMoveToWhereTheCursorIsSendsNothing) {
  od_set_cursor(5, 5);
  std::string first = link.sent();
  EXPECT_FALSE(first.empty());
  // The same move again, then two letters that carry the cursor from column 5 to 7. The move to
  // 5,7 is therefore to where the cursor already stands, and the kit must know that from the text
  // it sent.
  od_set_cursor(5, 5);
  od_printf("AB");
  link.clear_sent();
  od_set_cursor(5, 7);
  EXPECT_EQ(link.sent(), "");
  od_set_cursor(12, 40);
  EXPECT_EQ(cursor(), std::make_pair(12, 40));
}

TEST_F(KitTest, CursorOffTheScreenIsRefused) {
  // Each pair is one step outside the 25 by 80 screen, on one side only.
  for (auto [row, column] : {std::pair{0, 5}, {26, 1}, {1, 81}, {1, 0}}) {
    // Reset each round, or the error of the first pair would pass for the later ones.
    od_control.od_error = ERR_NONE;
    od_set_cursor(row, column);
    EXPECT_EQ(od_control.od_error, ERR_PARAMETER) << row << "," << column;
  }
  EXPECT_EQ(link.sent(), "");
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(KitTest, AvatarCursorCommand) {
  caller_avatar();
  od_set_cursor(7, 33);
  // AVATAR takes the row and column as raw bytes after ^V^H: 7 is 0x07 and 33 is 0x21.
  EXPECT_EQ(link.sent(), "\x16\x08\x07\x21"s);
  EXPECT_EQ(cursor(), std::make_pair(7, 33));
}

TEST_F(KitTest, PlainCallerCannotPlaceTheCursor) {
  caller_plain();
  od_set_cursor(7, 33);
  EXPECT_EQ(link.sent(), "");
  EXPECT_EQ(od_control.od_error, ERR_NOGRAPHICS);
}

TEST_F(KitTest, ClearScreenClearsAndHomesForEveryCaller) {
  // Kind 0 is the fixture's default caller, 1 has AVATAR and 2 is plain.
  for (int kind = 0; kind < 3; ++kind) {
    restart();
    if (kind == 1) caller_avatar();
    if (kind == 2) caller_plain();
    od_printf("one\r\ntwo\r\nthree");
    od_clr_scr();
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(row_text(row), "") << "kind " << kind;
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    if (kind == 2) {
      // A plain caller's screen is cleared by a single form feed, with no escape code around it.
      EXPECT_EQ(link.sent(), "one\r\ntwo\r\nthree\x0c");
    }
  }
}

TEST_F(KitTest, AvatarClearLeavesCyanAndTheKitKnowsIt) {
  caller_avatar();
  od_set_attrib(0x1F);
  od_clr_scr();
  // The clear itself changes the colour from 0x1F to 0x03. If the kit still believed in 0x1F, it
  // would leave out a later change to 0x1F as needless, and the text would come out cyan.
  EXPECT_EQ(door::kit().screen.attrib, 0x03);
  link.clear_sent();
  od_set_attrib(0x03);
  EXPECT_EQ(link.sent(), "");
}

TEST_F(KitTest, ClearLineClearsToTheEndForEveryCaller) {
  for (int kind = 0; kind < 3; ++kind) {
    restart();
    if (kind == 1) caller_avatar();
    if (kind == 2) caller_plain();
    // Six letters put the cursor at column 7 and four backspaces bring it to column 3, so C to F
    // are what the clear has to remove. The cursor must stay there.
    od_printf("ABCDEF\b\b\b\b");
    od_clr_line();
    EXPECT_EQ(row_text(1), "AB") << "kind " << kind;
    EXPECT_EQ(cursor(), std::make_pair(1, 3)) << "kind " << kind;
  }
}

TEST_F(KitTest, RepeatShowsTheCharacterCountTimes) {
  for (bool avatar : {false, true}) {
    restart();
    if (avatar) caller_avatar();
    od_repeat('\xC4', 70);
    // A count of zero shows nothing and sends nothing; the exact bytes checked for AVATAR below
    // leave no room for it.
    od_repeat('x', 0);
    EXPECT_EQ(row_text(1), std::string(70, '\xC4'));
    EXPECT_EQ(cursor(), std::make_pair(1, 71));
    if (avatar) {
      // AVATAR's repeat is ^Y, the character and the count as one byte: 70 is 0x46, so three bytes
      // stand for seventy.
      EXPECT_EQ(link.sent(), "\x19\xC4\x46"s);
    }
  }
}

TEST_F(KitTest, PutchAndDispShowTheirBytes) {
  od_putch('\x05');
  od_disp_str("ab");
  // The count covers the whole string: c, d, the five bytes of ESC[31m, and e make 8. With echo on
  // the kit interprets the sequence, so e lands in column 6 in red, 0x04.
  od_disp("cd\x1b[31me", 8, true);
  od_emulate('f');
  EXPECT_EQ(row_text(1), "\x05" "abcdef");
  EXPECT_EQ(attrib_at(1, 6), 0x04);
}

// XON, XOFF, CAN and SUB never go out as glyphs, from text or from a screen file: a glyph that looks
// alike stands in, on the caller's screen and on the kit's. AVATAR's commands keep such bytes as their
// values (a blue-on-blue attribute is 0x11).
TEST_F(KitTest, FlowControlAndCancelBytesGoOutAsLookAlikeGlyphs) {
  for (int kind = 0; kind < 2; ++kind) {
    restart();
    if (kind == 1) caller_plain();
    // The literals are split because a hex escape takes in every hex digit after it: "\x11b" would
    // be one escape, not two characters. The last byte, 0x10, is not one of the four and passes
    // unchanged.
    od_printf("a\x11" "b\x13" "c\x18" "d\x1a" "e\x10");
    // Only the last ten bytes are compared, which leaves out whatever the kit sends ahead of the
    // text, such as a colour.
    EXPECT_EQ(link.sent().substr(link.sent().size() - 10), "a<b!c^d>e\x10") << "kind " << kind;
    EXPECT_EQ(row_text(1), "a<b!c^d>e\x10") << "kind " << kind;
  }
  restart();
  std::string path = std::filesystem::temp_directory_path() / ("stand_ins_" + std::to_string(getpid()) + ".ans");
  std::ofstream(path, std::ios::binary) << "\x1b[1;34;43m\x11\x1b[0m\x13\r\n\x18\x1a SAUCE";
  link.clear_sent();
  ASSERT_TRUE(od_send_file(path.c_str()));
  std::filesystem::remove(path);
  EXPECT_EQ(link.sent(), "\x1b[1;34;43m<\x1b[0m!\r\n^");
  EXPECT_EQ(cell(1, 1).ch, '<');
  EXPECT_EQ(attrib_at(1, 1), 0x69);  // bright blue on brown
  restart();
  caller_avatar();
  link.clear_sent();
  // Here 0x11 is the value of an AVATAR colour command, and replacing it would set another colour.
  od_set_attrib(0x11);
  EXPECT_EQ(link.sent(), "\x16\x01\x11"s);
}

TEST_F(KitTest, DispWithoutEchoLeavesTheShadowAlone) {
  // Without echo the bytes reach the link but are not drawn in the shadow, which suits data that
  // the terminal does not show as text.
  od_disp("!|RIP data", 10, false);
  EXPECT_EQ(link.sent(), "!|RIP data");
  EXPECT_EQ(row_text(1), "");
}

TEST_F(KitTest, DispEmuForTheLocalScreenOnlySendsNothing) {
  od_disp_emu("\x1b[1;32mlocal", false);
  EXPECT_EQ(link.sent(), "");
  EXPECT_EQ(row_text(1), "local");
  od_disp_emu("\x1b[5;5Hboth", true);
  EXPECT_EQ(row_text(5), "    both");
  EXPECT_EQ(link.sent(), "\x1b[5;5Hboth");
}

TEST_F(KitTest, PlainCallerGetsNoEscapeSequences) {
  caller_plain();
  od_disp_emu("\x1b[1;31mHi\x1b[2;5H", true);
  // The filter has to remember between calls that it is inside a sequence; otherwise the "0m" that
  // opens the next send would appear as text.
  od_disp_emu("\x1b[", true);  // a sequence split between two sends
  od_disp_emu("0mX\x1b" "7Y", true);
  EXPECT_EQ(link.sent(), "HiXY");
  EXPECT_EQ(row_text(1), "HiXY");
}

class SendFile : public KitTest {
 protected:
  // Removing a file that does not exist is no error here, so the test that writes none can share
  // this teardown.
  void TearDown() override {
    std::filesystem::remove(path_);
    KitTest::TearDown();
  }
  // The temporary stream closes at the end of its statement, so the file is complete on disk
  // before its path is returned.
  std::string write(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    return path_.string();
  }
  // The process id keeps test processes that run side by side from overwriting each other's file.
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("qarnair_sendfile_" + std::to_string(::getpid()) + ".ANS");
};

TEST_F(SendFile, ShowsTheFileUpToCtrlZ) {
  // ESC[1;31m gives bright red, 0x0C. ESC[44m then changes only the background, so "Blue" has
  // 0x1C.
  std::string art = "\x1b[2J\x1b[1;31mRed\x1b[3;10H\x1b[44mBlue\x1a" "SAUCE00 junk";
  ASSERT_TRUE(od_send_file(write(art).c_str()));
  EXPECT_EQ(row_text(1), "Red");
  EXPECT_EQ(attrib_at(1, 1), 0x0C);
  EXPECT_EQ(row_text(3), "         Blue");
  EXPECT_EQ(attrib_at(3, 10), 0x1C);
  EXPECT_EQ(link.sent().find("SAUCE"), std::string::npos);
  EXPECT_EQ(door::kit().sent_attrib, 0x1C);  // the file's colour is the colour in force
}

TEST_F(SendFile, LargeFileArrivesWhole) {
  std::string art;
  // The rows go round from 1 to 25. The last pass, i = 1999, falls on row 25 (1999 % 25 + 1), and
  // its text is at least as long as any before it on that row, so nothing old shows behind it.
  for (int i = 0; i < 2000; ++i) art += "\x1b[" + std::to_string(i % 25 + 1) + ";1Hline " + std::to_string(i);
  ASSERT_TRUE(od_send_file(write(art).c_str()));
  EXPECT_EQ(link.sent(), art);
  EXPECT_EQ(row_text(25), "line 1999");
}

TEST_F(SendFile, MissingFileIsReported) {
  EXPECT_FALSE(od_send_file("/nonexistent/qarnair/NOPE.ANS"));
  EXPECT_EQ(od_control.od_error, ERR_FILEOPEN);
  EXPECT_EQ(link.sent(), "");
}

}  // namespace
