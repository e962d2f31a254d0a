// The screens in art/ as the caller's terminal shows them: every name the module asks for exists, no
// screen writes the bottom-right cell or scrolls, the archive form shows what the file shows, and the
// event backgrounds leave the cells the games draw on as the games expect them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "sdk/screens/archive.h"

namespace {

namespace fs = std::filesystem;

fs::path ArtDir() { return QARNAIR_ART_DIR; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ScreenFiles(const char* extension) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(ArtDir())) {
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// Every screen name the menus, events and services show.
const char* const kScreenNames[] = {
    "QARNMAIN", "QARNINST", "QARNGAME", "QARNSCOR", "SCORLIST", "QARNJOUS", "JOUSINST", "JOUSBACK",
    "JOUSSTRT", "QARNHORS", "HORSINST", "HORSBACK", "QARNRIVR", "RIVRINST", "SIBL0001", "SIBL0030",
    "QARNWALL", "WALLINST", "WALLBACK", "QARNSBOW", "SBOWINST", "SBOWBACK", "QARNBOW",  "BOWINST",
    "BOWBACK",  "CROSSBOW", "CROSINST", "CROSBACK", "QARNAXE",  "AXEINST",  "SIBL0002", "SIBL0003",
    "SIBL0004", "ZEP_0005", "ZEP_0006", "ZEP_0007", "EMPTY",    "OBJS0001"};

TEST(ScreenArt, EveryScreenHasAnAnsiAndAPlainForm) {
  for (const char* name : kScreenNames) {
    EXPECT_TRUE(fs::exists(ArtDir() / (std::string(name) + ".ANS"))) << name;
    EXPECT_TRUE(fs::exists(ArtDir() / (std::string(name) + ".ASC"))) << name;
  }
  EXPECT_TRUE(fs::exists(ArtDir() / "ZEP_KEYS.RIP"));
}

class ShownScreen : public KitTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // The screen as a cleared terminal shows it, with a mark in the bottom-right cell that only a
  // write there or a scroll can move (placed after any clear the screen makes itself).
  void Show(const std::string& content) {
    EXPECT_FALSE(content.empty());
    od_clr_scr();
    size_t clear = content.rfind("\x1b[2J");
    size_t drawing = clear == std::string::npos ? 0 : clear + 4;
    if (clear == std::string::npos && content[0] == '\f') drawing = 1;  // a plain page's own clear
    od_disp_emu(content.substr(0, drawing).c_str(), true);
    door::kit().screen.cells[24][79].ch = '#';
    od_disp_emu(content.substr(drawing).c_str(), true);
  }
  static bool MarkStands() { return door::kit().screen.cells[24][79].ch == '#'; }
};

using AnsiScreen = ShownScreen;
using PlainScreen = ShownScreen;

TEST_P(AnsiScreen, NeverWritesTheBottomRightCellNorScrolls) {
  Show(ReadFile(ArtDir() / GetParam()));
  EXPECT_TRUE(MarkStands());
}

TEST_P(PlainScreen, NeverWritesTheBottomRightCellNorScrolls) {
  caller_plain();
  Show(ReadFile(ArtDir() / GetParam()));
  EXPECT_TRUE(MarkStands());
}

// What the archive reader hands to the screen, line by line, for one screen file.
std::vector<std::string> ArchiveLines(const std::string& file, const std::string& content, ArchiveText text) {
  std::string archive, error;
  std::string name = fs::path(file).stem().string();
  EXPECT_TRUE(PackArchiveEntry(name, content, text, archive, error)) << error;
  FILE* memory = fmemopen(archive.data(), archive.size(), "r");
  ArchiveReader reader(memory);
  std::vector<std::string> lines;
  EXPECT_TRUE(reader.find(name));
  std::string line;
  while (reader.next_line(line)) lines.push_back(line);
  std::fclose(memory);
  return lines;
}

door::ShadowScreen Snapshot() { return door::kit().screen; }

void ExpectSameScreen(const door::ShadowScreen& a, const door::ShadowScreen& b) {
  for (int r = 0; r < door::kRows; ++r) {
    for (int c = 0; c < door::kColumns; ++c) {
      ASSERT_EQ(a.cells[r][c].ch, b.cells[r][c].ch) << "row " << r + 1 << " column " << c + 1;
      ASSERT_EQ(a.cells[r][c].attrib, b.cells[r][c].attrib) << "row " << r + 1 << " column " << c + 1;
    }
  }
  EXPECT_EQ(std::make_pair(a.row, a.column), std::make_pair(b.row, b.column));
}

TEST_P(AnsiScreen, ArchiveEntryShowsWhatTheFileShows) {
  std::string content = ReadFile(ArtDir() / GetParam());
  od_clr_scr();
  od_disp_emu(content.c_str(), true);
  door::ShadowScreen from_file = Snapshot();
  od_clr_scr();
  for (const std::string& line : ArchiveLines(GetParam(), content, ArchiveText::kCoded)) {
    od_disp_emu(line.c_str(), true);
  }
  ExpectSameScreen(Snapshot(), from_file);
}

TEST_P(PlainScreen, ArchiveEntryShowsWhatTheFileShows) {
  caller_plain();
  std::string content = ReadFile(ArtDir() / GetParam());
  od_clr_scr();
  od_disp_emu(content.c_str(), true);
  door::ShadowScreen from_file = Snapshot();
  od_clr_scr();
  for (const std::string& line : ArchiveLines(GetParam(), content, ArchiveText::kPlain)) {
    od_disp_emu(line.c_str(), true);
    od_disp_str("\r\n");
  }
  ExpectSameScreen(Snapshot(), from_file);
}

INSTANTIATE_TEST_SUITE_P(Art, AnsiScreen, ::testing::ValuesIn(ScreenFiles(".ANS")), TestName);

// The tournament details and the instruction pages are shown over the menu or the introduction
// without a clear: nothing of what was there may show through.
class ShownWithoutAClear : public ShownScreen {};

TEST_P(ShownWithoutAClear, HidesWhatWasOnTheScreen) {
  od_clr_scr();
  for (int row = 1; row <= 24; ++row) {
    od_set_cursor(row, 1);
    od_printf("%s", std::string(79, 'X').c_str());
  }
  od_disp_emu(ReadFile(ArtDir() / GetParam()).c_str(), true);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(row_text(row).find('X'), std::string::npos) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Art, ShownWithoutAClear,
                         ::testing::Values("QARNINST.ANS", "JOUSINST.ANS", "HORSINST.ANS", "RIVRINST.ANS",
                                           "WALLINST.ANS", "SBOWINST.ANS", "BOWINST.ANS", "CROSINST.ANS",
                                           "AXEINST.ANS"),
                         TestName);

// The long range is sent again for every shot, over the last one: it paints every cell it may.
TEST_F(ShownWithoutAClear, TheLongRangeHidesTheLastShot) {
  od_clr_scr();
  for (int row = 1; row <= 25; ++row) {
    od_set_cursor(row, 1);
    od_printf("%s", std::string(row < 25 ? 79 : 78, 'X').c_str());
  }
  od_disp_emu(ReadFile(ArtDir() / "BOWBACK.ANS").c_str(), true);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(row).find('X'), std::string::npos) << "row " << row;
}

// A plain caller's pages clear with the form feed the plain terminal understands.
class PlainShownWithoutAClear : public ShownScreen {};

TEST_P(PlainShownWithoutAClear, HidesWhatWasOnTheScreen) {
  caller_plain();
  od_clr_scr();
  for (int row = 1; row <= 24; ++row) od_printf("%s\r\n", std::string(79, 'X').c_str());
  od_disp_emu(ReadFile(ArtDir() / GetParam()).c_str(), true);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(row_text(row).find('X'), std::string::npos) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Art, PlainShownWithoutAClear,
                         ::testing::Values("QARNINST.ASC", "JOUSINST.ASC", "HORSINST.ASC", "RIVRINST.ASC",
                                           "WALLINST.ASC", "SBOWINST.ASC", "BOWINST.ASC", "CROSINST.ASC",
                                           "AXEINST.ASC"),
                         TestName);
INSTANTIATE_TEST_SUITE_P(Art, PlainScreen, ::testing::ValuesIn(ScreenFiles(".ASC")), TestName);

// A middle box (rows 10 to 13, columns 5 to 75) can open over any of these pictures: a fee, a prompt,
// a closing score. What stays in sight beside it (columns 1 to 4 and 76 to 80) is picture, never the
// letters of a word cut in two.
TEST_P(AnsiScreen, LeavesNoLettersBesideAMiddleBox) {
  od_clr_scr();
  od_disp_emu(ReadFile(ArtDir() / GetParam()).c_str(), true);
  for (int row = 10; row <= 13; ++row) {
    for (int column : {1, 2, 3, 4, 76, 77, 78, 79, 80}) {
      unsigned char ch = door::kit().screen.cells[row - 1][column - 1].ch;
      EXPECT_FALSE(std::isalnum(ch) || (ch != 0 && std::strchr("()?!:;", ch) != nullptr))
          << "row " << row << " column " << column << ": '" << ch << "'";
    }
  }
}

// ---- what the games rely on

bool Rectangle(int top, int left, int bottom, int right, const std::function<bool(const door::Cell&)>& ok) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (!ok(door::kit().screen.cells[r - 1][c - 1])) return false;
    }
  }
  return true;
}

bool Blank(const door::Cell& c) { return c.ch == ' ' && (c.attrib & 0x70) == 0; }
bool BlankOn(const door::Cell& c, int background) { return c.ch == ' ' && ((c.attrib >> 4) & 7) == background; }
unsigned char Ch(int row, int column) { return door::kit().screen.cells[row - 1][column - 1].ch; }
uint8_t Attrib(int row, int column) { return door::kit().screen.cells[row - 1][column - 1].attrib; }
std::pair<int, int> Cursor() { return {door::kit().screen.row, door::kit().screen.column}; }

struct Contract {
  const char* name;
  const char* screen;
  std::function<bool()> holds;
  friend void PrintTo(const Contract& c, std::ostream* os) { *os << c.name; }
};

constexpr int kBlue = 1;

// The axe target from column 68 (where the last picture of a flight lodges): on each ring's rows the
// ring's colour across the board (5 white, 10 blue, 25 red, 50 yellow), on every other row of 1 to 21
// no ring at all.
bool RingsOn(const std::vector<std::pair<std::vector<int>, uint8_t>>& rings) {
  for (int row = 1; row <= 21; ++row) {
    for (int column = 68; column <= 72; ++column) {
      bool ring = false;
      for (const auto& [rows, attrib] : rings) {
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) continue;
        if (Attrib(row, column) != attrib || Ch(row, column) != 0xDB) return false;
        ring = true;
      }
      if (!ring && Ch(row, column) == 0xDB) return false;
    }
  }
  return true;
}

// Column 39 of rows 3 to 8 as the close view copies it one column left and two rows down: a post
// with no pennant, which the copy leaves whole beside itself.
bool TiltBarrier() {
  for (int row = 3; row <= 8; ++row)
    if (Blank(door::kit().screen.cells[row - 1][38]) || Ch(row, 39) == 0x10) return false;
  for (int row = 1; row <= 12; ++row)
    for (int column = 37; column <= 40; ++column)
      if (Ch(row, column) == 0x10) return false;
  return true;
}

// "1st", "2nd", "10th" and their like anywhere on the screen.
bool ShowsAPlacing() {
  static const std::regex placing(R"(\d+(st|nd|rd|th)\b)");
  for (int row = 1; row <= 25; ++row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += static_cast<char>(Ch(row, column));
    if (std::regex_search(text, placing)) return true;
  }
  return false;
}

// Between the two banks of a row (a '\\' or '/' each) every cell is on black.
bool RiverWaterIsBlack() {
  int rows_with_banks = 0;
  for (int row = 1; row <= 24; ++row) {
    std::vector<int> banks;
    for (int column = 1; column <= 80; ++column)
      if (Ch(row, column) == '\\' || Ch(row, column) == '/') banks.push_back(column);
    if (banks.size() != 2) continue;
    ++rows_with_banks;
    for (int column = banks[0] + 1; column < banks[1]; ++column)
      if ((Attrib(row, column) & 0x70) != 0) return false;
  }
  return rows_with_banks > 0;
}

class ScreenContract : public KitTest, public ::testing::WithParamInterface<Contract> {};

TEST_P(ScreenContract, Holds) {
  std::string content = ReadFile(ArtDir() / (std::string(GetParam().screen) + ".ANS"));
  ASSERT_FALSE(content.empty());
  od_clr_scr();
  od_disp_emu(content.c_str(), true);
  EXPECT_TRUE(GetParam().holds());
}

INSTANTIATE_TEST_SUITE_P(
    Art, ScreenContract,
    ::testing::Values(
        Contract{"MainMenuTextRowsAreFree", "QARNMAIN",
                 [] { return Rectangle(1, 1, 4, 80, Blank) && Rectangle(5, 1, 20, 40, Blank); }},
        Contract{"CourtyardTextRowsAreFree", "QARNGAME",
                 [] { return Rectangle(1, 1, 4, 72, Blank) && Rectangle(5, 1, 16, 40, Blank); }},
        Contract{"ScoreMenuTextRowsAreFree", "QARNSCOR",
                 [] { return Rectangle(1, 1, 3, 70, Blank) && Rectangle(4, 1, 19, 38, Blank); }},
        Contract{"ScoreListHeaderLeavesTheCursorOnRow6", "SCORLIST", [] { return Cursor() == std::make_pair(6, 1); }},
        Contract{"DetailsLeaveRow24ForThePause", "QARNINST",
                 [] { return Cursor() == std::make_pair(24, 1) && Rectangle(24, 1, 25, 80, Blank); }},
        Contract{"JoustRidersWhereTheGameMovesThem", "JOUSBACK",
                 [] {
                   return Ch(8, 69) == 0xB6 && Ch(9, 4) == '/' && Ch(9, 10) == '\\' && Ch(9, 65) == '/' &&
                          Ch(9, 71) == '\\' && Rectangle(3, 39, 8, 39, [](const door::Cell& c) { return !Blank(c); });
                 }},
        Contract{"JoustFieldBlockIsPlain", "JOUSBACK", [] { return Rectangle(13, 40, 15, 53, Blank); }},
        Contract{"JoustGaugeValuesAreFree", "JOUSBACK", [] { return Rectangle(20, 18, 22, 21, Blank); }},
        Contract{"JoustMatchColourCells", "JOUSSTRT", [] { return Ch(8, 69) == 0xB6 && Ch(5, 75) == 0x10; }},
        Contract{"HorseTrackIsClear", "HORSBACK",
                 [] { return Rectangle(8, 1, 9, 29, Blank) && Rectangle(8, 37, 9, 75, Blank); }},
        Contract{"RiverStartsAtTheBottomRow", "SIBL0001",
                 [] { return Cursor() == std::make_pair(25, 1) && Ch(24, 30) == '\\' && Ch(24, 54) == '\\' && Ch(24, 42) == 'V'; }},
        Contract{"TowerFaceIsGreyOnGrey", "WALLBACK",
                 [] {
                   return Rectangle(1, 34, 23, 44, [](const door::Cell& c) { return c.ch == ' ' && c.attrib == 0x77; }) &&
                          Rectangle(1, 1, 1, 30, Blank);
                 }},
        // A climb slides columns 31 to 47 down a row: with every row alike only rocks and windows change.
        Contract{"TowerIsAlikeOnEveryRow", "WALLBACK",
                 [] {
                   for (int row = 2; row <= 23; ++row)
                     for (int column = 31; column <= 47; ++column)
                       if (Ch(row, column) != Ch(1, column) || Attrib(row, column) != Attrib(1, column)) return false;
                   return true;
                 }},
        // The targets and their bursts (rows 2 to 6, columns 9 to 73), and each firing point with the
        // column its arrows rise through.
        Contract{"ShortBowFieldIsBlue", "SBOWBACK",
                 [] {
                   auto blue = [](const door::Cell& c) { return BlankOn(c, kBlue); };
                   return Rectangle(2, 9, 6, 73, blue) && Rectangle(2, 20, 20, 20, blue) && Rectangle(2, 40, 18, 40, blue) &&
                          Rectangle(2, 60, 20, 60, blue) && Rectangle(1, 1, 1, 45, Blank);
                 }},
        Contract{"LongBowFlightAndMeterAreClear", "BOWBACK",
                 [] {
                   return Rectangle(1, 1, 1, 45, Blank) && Rectangle(10, 2, 18, 71, Blank) && Rectangle(22, 1, 23, 75, Blank);
                 }},
        Contract{"CrossbowFieldIsBlue", "CROSBACK",
                 [] {
                   return Rectangle(2, 1, 19, 73, [](const door::Cell& c) { return BlankOn(c, kBlue); }) &&
                          Rectangle(1, 1, 1, 40, Blank);
                 }},
        Contract{"AxeRange25Feet", "SIBL0002",
                 [] {
                   return Rectangle(1, 1, 21, 67, Blank) &&
                          RingsOn({{{3, 4, 5, 17, 18, 19}, 0x0F}, {{6, 7, 8, 14, 15, 16}, 0x09},
                                   {{9, 10, 12, 13}, 0x0C}, {{11}, 0x0E}});
                 }},
        Contract{"AxeRange50Feet", "SIBL0003",
                 [] {
                   return Rectangle(1, 1, 21, 67, Blank) &&
                          RingsOn({{{5, 6, 16, 17}, 0x0F}, {{7, 8, 14, 15}, 0x09}, {{9, 10, 12, 13}, 0x0C}, {{11}, 0x0E}});
                 }},
        Contract{"AxeRange75Feet", "SIBL0004",
                 [] {
                   return Rectangle(1, 1, 21, 67, Blank) &&
                          RingsOn({{{8, 14}, 0x0F}, {{9, 13}, 0x09}, {{10, 12}, 0x0C}, {{11}, 0x0E}});
                 }},
        Contract{"SpellReagentColumnsAreFree", "ZEP_0007",
                 [] {
                   return Rectangle(3, 4, 17, 26, Blank) && Rectangle(3, 53, 17, 76, Blank) &&
                          Rectangle(19, 1, 24, 80, Blank);
                 }},
        // The pack's two opening lines reach column 74, its slots (two columns of 35) column 70.
        Contract{"PackTextRowsAreFree", "EMPTY",
                 [] { return Rectangle(1, 1, 2, 75, Blank) && Rectangle(3, 1, 22, 71, Blank); }},
        Contract{"ItemPromptRowIsFree", "OBJS0001", [] { return Rectangle(8, 25, 8, 53, Blank); }},
        // The close view copies column 39, rows 3 to 8, onto column 38, rows 5 to 10: a barrier post
        // there comes nearer; a pennant would be drawn twice.
        Contract{"JoustTiltBarrierCopiesCloser", "JOUSBACK", [] { return TiltBarrier(); }},
        Contract{"JoustStartTiltBarrierCopiesCloser", "JOUSSTRT", [] { return TiltBarrier(); }},
        // The score boards tell the caller's places only in the code's tables, never in the picture.
        Contract{"ScoreBoardsShowNoPlacings", "QARNSCOR", [] { return !ShowsAPlacing(); }},
        // The river's lines leave their water unpainted (black): the opening picture's river is the same.
        Contract{"RiverWaterIsTheColourOfThePlayedLines", "SIBL0001", [] { return RiverWaterIsBlack(); }},
        // The arrow lands at row 19, column 70, where the target stands; the band brings column 75 of
        // rows 4 to 7 in again and again (17 times a flight), so the land it joins is that column.
        Contract{"LongBowTargetWhereTheArrowLands", "BOWBACK",
                 [] { return Ch(19, 70) == 0xE9 && Attrib(19, 70) == 0x0C; }},
        Contract{"LongBowBandJoinsItsRepeatedColumn", "BOWBACK",
                 [] {
                   for (int row = 4; row <= 7; ++row)
                     for (int column = 75 - 17; column < 75; ++column)
                       if (Ch(row, column) != Ch(row, 75) || Attrib(row, column) != Attrib(row, 75)) return false;
                   return true;
                 }},
        Contract{"CourierTextRowsAreFree", "ZEP_0005",
                 [] { return Rectangle(1, 1, 2, 80, Blank) && Rectangle(3, 1, 21, 44, Blank) && Rectangle(13, 1, 21, 80, Blank); }}),
    [](const ::testing::TestParamInfo<Contract>& info) { return std::string(info.param.name); });


}  // namespace
