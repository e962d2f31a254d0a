// Names as LORD stores them, with its colour codes, and as the module shows and compares them.
#include <gtest/gtest.h>

#include <string>

#include "sdk/player.h"

namespace {

// Table-driven checks that strip drops each backquote together with the character after it, and
// that g_strstr finds a part of a text in either case.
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

TEST_P(Strip, DropsEachCodeWithItsCharacter) { EXPECT_STREQ(strip(GetParam().text), GetParam().stripped); }

INSTANTIATE_TEST_SUITE_P(Names, Strip, ::testing::ValuesIn(kStripCases),
                         [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// strip hands back the same buffer on both calls, so code that needs two stripped names at once
// must copy the first before it asks for the second.
TEST(StripBuffer, TheNextCallOverwritesTheResult) {
  const char* first = strip("`1One");
  const char* second = strip("`2Two");
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "Two");
}

TEST(GStrstr, FindsAPartWithoutRegardToCase) {
  EXPECT_TRUE(g_strstr("an npc of the realm", "NPC"));
  EXPECT_TRUE(g_strstr("NPC 4", "npc"));
  EXPECT_TRUE(g_strstr("xxnPc", "NPC"));
  // An empty part counts as found, while a text that holds only the beginning of the part does not
  // match.
  EXPECT_TRUE(g_strstr("anything", ""));
  EXPECT_FALSE(g_strstr("Kara Lind", "NPC"));
  EXPECT_FALSE(g_strstr("NP", "NPC"));
  EXPECT_FALSE(g_strstr("", "a"));
}

}  // namespace
