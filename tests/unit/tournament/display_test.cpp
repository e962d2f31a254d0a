// The art compiled into the program: the four forms DisplayImbedded picks from, and the axe frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "sdk/screens/screens.h"
#include "tournament/events/axe_art.h"

namespace {

// Four forms of one picture, each recognisable on the link and on the screen.
constexpr const char* kPlain = "plain";
constexpr const char* kAnsi = "\x1b[1mansi";
constexpr const char* kAvatar = "\x16\x01\x0e" "avatar";
constexpr const char* kRip = "!|rip";

struct PickCase {
  const char* name;
  bool rip, ansi, avatar;                                 // the caller's terminal
  const char *plain_form, *ansi_form, *avatar_form, *rip_form;  // the forms given
  const char* sent;                                       // the form the caller receives, or ""
  const char* shown;                                      // row 1 of the local screen
  friend void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayImbeddedPicks : public KitTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(DisplayImbeddedPicks, TheFormForTheCaller) {
  const PickCase& c = GetParam();
  od_control.user_rip = c.rip;
  od_control.user_ansi = c.ansi;
  od_control.user_avatar = c.avatar;
  DisplayImbedded(c.plain_form, c.ansi_form, c.avatar_form, c.rip_form);
  std::string sent = link.sent();
  EXPECT_EQ(row_text(1), c.shown);
  if (*c.sent == '\0') {
    EXPECT_EQ(sent, "");
    return;
  }
  EXPECT_NE(sent.find(c.sent), std::string::npos) << sent;
  for (const char* other : {"plain", "ansi", "avatar", "!|rip"}) {
    if (std::string(c.sent).find(other) == std::string::npos) {
      EXPECT_EQ(sent.find(other), std::string::npos) << other << " reached the caller";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Display, DisplayImbeddedPicks,
    ::testing::Values(
        // The axe passes only the ANSI form: an AVATAR caller without ANSI sees no axe.
        PickCase{"AnsiOnlyForAvatarWithoutAnsi", false, false, true, nullptr, kAnsi, nullptr, nullptr, "", ""},
        PickCase{"AnsiOnlyForPlainCaller", false, false, false, nullptr, kAnsi, nullptr, nullptr, "", ""},
        PickCase{"AnsiOnlyForAnsiCaller", false, true, false, nullptr, kAnsi, nullptr, nullptr, "ansi", "ansi"},
        PickCase{"AvatarBeforeAnsi", false, true, true, kPlain, kAnsi, kAvatar, nullptr, "avatar", "avatar"},
        PickCase{"AnsiBeforePlain", false, true, false, kPlain, kAnsi, kAvatar, nullptr, "ansi", "ansi"},
        PickCase{"PlainForPlainCaller", false, false, false, kPlain, kAnsi, kAvatar, kRip, "plain", "plain"},
        // RIP goes to the caller alone; the local screen shows the first of AVATAR, ANSI and plain.
        PickCase{"RipCallerGetsRip", true, true, true, kPlain, kAnsi, kAvatar, kRip, "!|rip", "avatar"},
        PickCase{"RipLocallyShowsAnsi", true, true, false, kPlain, kAnsi, nullptr, kRip, "!|rip", "ansi"},
        PickCase{"RipLocallyShowsPlain", true, false, false, kPlain, nullptr, nullptr, kRip, "!|rip", "plain"},
        PickCase{"RipCallerWithoutRipForm", true, true, false, kPlain, kAnsi, nullptr, nullptr, "ansi", "ansi"},
        PickCase{"RipFormForCallerWithoutRip", false, true, false, kPlain, kAnsi, nullptr, kRip, "ansi", "ansi"}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST_F(KitTest, DisplayImbeddedWithNoFormShowsNothing) {
  DisplayImbedded(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(link.sent(), "");
}

// One cell of an axe picture: its column from the place the piece is drawn, the character, the colour.
struct AxeCell {
  int offset;
  unsigned char ch;
  uint8_t attrib;
};

struct AxeFrame {
  const char* name;
  const char* top;
  const char* bottom;
  std::vector<AxeCell> top_cells, bottom_cells;
  friend void PrintTo(const AxeFrame& c, std::ostream* os) { *os << c.name; }
};

constexpr unsigned char kLower = 0xDC, kUpper = 0xDF, kFull = 0xDB;
constexpr uint8_t kWhite = 0x0F, kGrey = 0x07, kBrown = 0x06, kBrownOnGrey = 0x76;

class AxeFrames : public KitTest, public ::testing::WithParamInterface<AxeFrame> {};

// Each piece is drawn where the event puts the cursor, paints only its own cells and leaves the
// cursor at the start of the next row.
TEST_P(AxeFrames, DrawTheirPicture) {
  const AxeFrame& frame = GetParam();
  const int row = 11, column = 30;
  od_set_cursor(row, column);
  DisplayImbedded(nullptr, frame.top, nullptr, nullptr);
  od_set_cursor(row + 1, column);
  DisplayImbedded(nullptr, frame.bottom, nullptr, nullptr);
  EXPECT_EQ(cursor(), std::make_pair(row + 2, 1));
  for (int r = row; r <= row + 1; ++r) {
    const std::vector<AxeCell>& cells = r == row ? frame.top_cells : frame.bottom_cells;
    for (int offset = -1; offset <= 5; ++offset) {
      const door::Cell& shown = cell(r, column + offset);
      auto expected = std::find_if(cells.begin(), cells.end(), [&](const AxeCell& c) { return c.offset == offset; });
      if (expected == cells.end()) {
        EXPECT_EQ(shown.ch, ' ') << "row " << r << " offset " << offset;
      } else {
        EXPECT_EQ(shown.ch, expected->ch) << "row " << r << " offset " << offset;
        EXPECT_EQ(shown.attrib, expected->attrib) << "row " << r << " offset " << offset;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Display, AxeFrames,
    ::testing::Values(
        AxeFrame{"HeadLeftHandleFlat", kAxeTurns[0].top, kAxeTurns[0].bottom, {{0, kLower, kWhite}},
                 {{0, kUpper, kGrey}, {1, kUpper, kBrown}, {2, kUpper, kBrown}, {3, kUpper, kBrown}, {4, kUpper, kBrown}}},
        AxeFrame{"HandleUprightHeadTop", kAxeTurns[1].top, kAxeTurns[1].bottom, {{2, kLower, kBrownOnGrey}, {3, kUpper, kWhite}},
                 {{2, kFull, kBrown}}},
        AxeFrame{"HandleFlatHeadRight", kAxeTurns[2].top, kAxeTurns[2].bottom,
                 {{0, kLower, kBrown}, {1, kLower, kBrown}, {2, kLower, kBrown}, {3, kLower, kBrown}, {4, kLower, kGrey}},
                 {{4, kUpper, kWhite}}},
        AxeFrame{"HandleUprightHeadBottom", kAxeTurns[3].top, kAxeTurns[3].bottom, {{3, kFull, kBrown}},
                 {{2, kLower, kWhite}, {3, kUpper, kBrownOnGrey}}}),
    [](const ::testing::TestParamInfo<AxeFrame>& info) { return std::string(info.param.name); });

}  // namespace
