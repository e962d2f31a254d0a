// The shipped pictures the crossbow and the axes play on, shown as a caller's terminal shows them: the
// field the games draw on is plain, and each axe range's rings lie on the rows that score them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "event_fixture.h"

namespace {

class RangeScreens : public EventTest {
 protected:
  void show(const char* name) {
    od_clr_scr();
    ASSERT_EQ(g_send_file(name), 1) << name;
  }
  // Every cell of the rectangle is a blank on `background`.
  static bool plain(int top, int left, int bottom, int right, int background) {
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        if (cell(row, column).ch != ' ' || (cell(row, column).attrib >> 4) != background) return false;
    return true;
  }
};

TEST_F(RangeScreens, TheCrossbowPlaysOnPlainBlue) {
  show("CROSBACK");
  EXPECT_TRUE(plain(2, 1, 19, 73, 1));  // the crossbow, its bolts, the targets and their numbers
  EXPECT_TRUE(plain(1, 1, 1, 40, 0));   // the status line
}

// Ring colours by points; rows that score nothing show none of them.
const std::map<int, uint8_t> kRingColours = {{5, 0x0F}, {10, 0x09}, {25, 0x0C}, {50, 0x0E}};

struct RangeCase {
  const char* name;
  const char* screen;
  std::map<int, int> rings;  // row: points
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class Range : public RangeScreens, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(Range, TheRingsLieOnTheirRowsAboutRowEleven) {
  const RangeCase& c = GetParam();
  show(c.screen);
  EXPECT_TRUE(plain(1, 1, 21, 67, 0));  // the slide, the flight and the axes left in the target
  for (int row = 1; row <= 21; ++row) {
    auto ring = c.rings.find(row);
    for (int column = 68; column <= 72; ++column) {
      uint8_t colour = cell(row, column).attrib;
      if (ring != c.rings.end()) {
        EXPECT_EQ(colour, kRingColours.at(ring->second)) << "row " << row << ", column " << column;
        EXPECT_EQ(cell(row, column).ch, 0xDB);
      } else {
        for (const auto& [points, ring_colour] : kRingColours)
          EXPECT_NE(colour, ring_colour) << "row " << row << " scores nothing";
      }
    }
  }
}

const RangeCase kRanges[] = {
    {"TwentyFiveFeet", "SIBL0002",
     {{3, 5}, {4, 5}, {5, 5}, {6, 10}, {7, 10}, {8, 10}, {9, 25}, {10, 25}, {11, 50}, {12, 25}, {13, 25},
      {14, 10}, {15, 10}, {16, 10}, {17, 5}, {18, 5}, {19, 5}}},
    {"FiftyFeet", "SIBL0003",
     {{5, 5}, {6, 5}, {7, 10}, {8, 10}, {9, 25}, {10, 25}, {11, 50}, {12, 25}, {13, 25}, {14, 10}, {15, 10},
      {16, 5}, {17, 5}}},
    {"SeventyFiveFeet", "SIBL0004", {{8, 5}, {9, 10}, {10, 25}, {11, 50}, {12, 25}, {13, 10}, {14, 5}}},
};

INSTANTIATE_TEST_SUITE_P(Axe, Range, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

}  // namespace
