// Names as LORD stores them, with its colour codes, and as the module shows and compares them.
#include <gtest/gtest.h>

#include <string>

#include "door/door.h"
#include "kit_fixture.h"
#include "sdk/records/player.h"

namespace {

// Checks strip, which removes a backquote together with the character after it, and g_strstr,
// which searches for a part of a text in either case. The strip cases run from a table; a fixture
// with a screen checks two results used in one call.
struct StripCase {
  const char* name;
  const char* text;
  const char* stripped;
};

const StripCase kStripCases[] = {
    {"CodesAroundTheName", "`2Bob`0", "Bob"},
    {"NoCodes", "Bob the Brave", "Bob the Brave"},
    {"BackquoteAtTheEnd", "Bob`", "Bob"},
    {"TwoBackquotes", "``Bob", "Bob"},
    {"Empty", "", ""},
    {"OnlyCodes", "`1`2`3", ""},
};

void PrintTo(const StripCase& c, std::ostream* out) { *out << c.name; }

class Strip : public ::testing::TestWithParam<StripCase> {};

TEST_P(Strip, DropsEachCodeWithItsCharacter) { EXPECT_EQ(strip(GetParam().text), GetParam().stripped); }

INSTANTIATE_TEST_SUITE_P(Names, Strip, ::testing::ValuesIn(kStripCases),
                         [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// Score lines and telegrams name two characters in one line.
class StripInOneLine : public KitTest {};

TEST_F(StripInOneLine, TwoNamesKeepTheirOwnText) {
  caller_plain();
  // Each strip result must own its text until od_printf returns; one shared buffer would print the
  // same name twice.
  od_printf("%s beat %s", strip("`1One").c_str(), strip("`2Two").c_str());
  EXPECT_EQ(row_text(1), "One beat Two");
}

TEST(GStrstr, FindsAPartWithoutRegardToCase) {
  EXPECT_TRUE(g_strstr("an npc of the realm", "NPC"));
  EXPECT_TRUE(g_strstr("NPC 4", "npc"));
  EXPECT_TRUE(g_strstr("xxnPc", "NPC"));
  // An empty part is found in any text, while a text shorter than the part never matches.
  EXPECT_TRUE(g_strstr("anything", ""));
  EXPECT_FALSE(g_strstr("Kara Lind", "NPC"));
  EXPECT_FALSE(g_strstr("NP", "NPC"));
  EXPECT_FALSE(g_strstr("", "a"));
}

}  // namespace
