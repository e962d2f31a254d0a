// The character sheet and the about box, read off the shadow screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen_fixture.h"
#include "sdk/screens/info.h"

namespace {

// Checks the text and colours that PlayersInfo and Information leave on the shadow screen. SetUp
// fills one player record with known values; a test adjusts that record, picks the ANSI or the
// plain caller, draws, and then compares whole rows, single cells or the cursor. The terminal
// choice has to come before drawing, since it decides between line-drawing characters and minus
// signs, and between frame and no frame. The spouse cases also write a player file, because the
// sheet takes the spouse's name from there.
class InfoTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    PlayerRecord& r = igm().player;
    std::strcpy(r.plain_name, "Galahad");
    r.gems = 42;
    r.hit_points = 7;
    r.max_hit_points = 20;
    r.gold = 1234567;
    r.bank = 89;
    r.forest_fights = 15;
    r.player_fights = 3;
    // Twenty characters, three more than the 17 the sheet shows of a value, so row 7 also checks
    // the cut.
    std::strcpy(r.weapon, "Blessed Sword Of Old");
    r.strength = 31;
    std::strcpy(r.armour, "Leather");
    r.defense = -2;
    r.lays = 2;
    r.charm = 11;
    r.experience = 123456;
    r.level = 4;
    r.player_kills = 1;
    r.game_wins = 0;
    // No spouse has to be -1, because 0 is a valid account: the first record of the player file.
    r.married_to = -1;
    r.kids = 2;
    r.skill_class = 1;
  }

  // A player file whose aliases are `names` ("X" marks a deleted slot), one 236-byte record each.
  void player_file(std::initializer_list<const char*> names) {
    std::string bytes;
    for (const char* name : names) {
      // The alias is a length byte followed by its text, with zeros after it. A record's place in
      // the list is its account number, so account 2 starts at byte 472.
      std::string record(236, '\0');
      record[0] = static_cast<char>(std::strlen(name));
      std::memcpy(&record[1], name, std::strlen(name));
      bytes += record;
    }
    dir.write("PLAYER.DAT", bytes);
  }

  // Shows the sheet and leaves it on the screen (the pause takes one key).
  void show_sheet() {
    // The key is queued first because PlayersInfo returns only after its pause has taken one.
    link.type(" ", 10);
    PlayersInfo(igm().player);
  }
};

TEST_F(InfoTest, SheetForAnAnsiCaller) {
  caller_ansi();
  show_sheet();
  EXPECT_EQ(row_text(1), "Galahad's (Male) Information");
  EXPECT_EQ(row_text(2), std::string(79, '\xC4'));
  EXPECT_EQ(row_text(3), "  Gems on Hand  : 42                 Hit Points           : 7 of 20");
  EXPECT_EQ(row_text(4), "  Gold on hand  : 1234567            Gold in bank         : 89");
  EXPECT_EQ(row_text(5), "  Forest Fights : 15                 Player Fights Left   : 3");
  EXPECT_EQ(row_text(6), "");
  EXPECT_EQ(row_text(7), "  Weapon        : Blessed Sword Of   Attack Strength      : 31");
  EXPECT_EQ(row_text(8), "  Armour        : Leather            Defensive Strength   : -2");
  EXPECT_EQ(row_text(9), "  Total Lays    : 2                  Charm                : 11");
  EXPECT_EQ(row_text(10), "  Experience    : 123456             Current Player Level : 4");
  EXPECT_EQ(row_text(11), "  Player Kills  : 1                  Total Game Wins      : 0");
  EXPECT_EQ(row_text(12), "  Married to    : Not Married        Number of Your Kids  : 2");
  EXPECT_EQ(row_text(14), "                             Player Skills");
  EXPECT_EQ(row_text(15), "  Death Knight   : None               Use Points         : None");
  EXPECT_EQ(row_text(16), "  Mystical       : None               Use Points         : None");
  EXPECT_EQ(row_text(17), "  Thieving       : None               Use Points         : None");
  EXPECT_EQ(row_text(19), "  You are currently interested in Warrior Skills.");
  EXPECT_EQ(row_text(20), "");
  EXPECT_EQ(row_text(21), std::string(25, ' ') + "< Press any key to continue >");
  // Labels dark green, values bright green.
  EXPECT_EQ(attrib_at(3, 3), 0x02);
  // Label, colon and space fill columns 1 to 18, so column 19 holds the value's first character.
  EXPECT_EQ(attrib_at(3, 19), 0x0A);
}

// Zero prints as None in a layout of its own, chosen separately for skill and uses. A numbered
// skill starts the right half at column 38, None at column 39; Mystical therefore shows None on
// the left and 1 on the right.
TEST_F(InfoTest, SkillsNumbersShiftTheColumns) {
  caller_ansi();
  igm().player.death_knight_skill = 3;
  igm().player.death_knight_uses = 5;
  igm().player.mystical_uses = 1;
  igm().player.thieving_skill = 12;
  igm().player.skill_class = 2;
  igm().player.sex = 1;
  show_sheet();
  EXPECT_EQ(row_text(1), "Galahad's (Female) Information");
  EXPECT_EQ(row_text(15), "  Death Knight  : 3                  Use Points           : 5");
  EXPECT_EQ(row_text(16), "  Mystical       : None               Use Points           : 1");
  EXPECT_EQ(row_text(17), "  Thieving      : 12                 Use Points         : None");
  EXPECT_EQ(row_text(19), "  You are currently interested in Mystical Skills.");
}

TEST_F(InfoTest, HorseFairyAndTheThirdSkillClass) {
  caller_ansi();
  igm().player.horse = 1;
  igm().player.skill_class = 0;
  igm().lord.has_fairy = 1;
  show_sheet();
  EXPECT_EQ(row_text(19), "  You are currently interested in Thieving Skills.");
  EXPECT_EQ(row_text(20), "  You are travelling with a Horse.");
  EXPECT_EQ(row_text(21), "  You currently have a Fairy.");
  // Horse and fairy take a row each, which moves the pause from row 21 to row 23.
  EXPECT_EQ(row_text(23), std::string(25, ' ') + "< Press any key to continue >");
}

TEST_F(InfoTest, PlainCallerGetsARuleOfMinusSigns) {
  show_sheet();
  EXPECT_EQ(row_text(1), "Galahad's (Male) Information");
  EXPECT_EQ(row_text(2), std::string(79, '-'));
  EXPECT_EQ(row_text(3), "  Gems on Hand  : 42                 Hit Points           : 7 of 20");
  EXPECT_EQ(link.sent().find('\x1b'), std::string::npos);  // no escape sequence at all
}

struct SpouseCase {
  // Becomes the test's suffix, so it must be unique and hold only characters googletest accepts in
  // a name.
  const char* name;
  int16_t married_to;
  const char* shown;
};

// Player file: 0 Alice, 1 deleted, 2 Bob, 3 Carol (with a colour code), 4 a name of 20 characters.
const SpouseCase kSpouses[] = {
    {"NotMarried", -1, "Not Married"},
    {"FirstRecord", 0, "Alice"},
    {"AfterADeletedSlot", 2, "Bob"},
    {"ColourCodesStripped", 3, "Carol"},
    {"LongNameCut", 4, "Percival the Chas"},
    {"DeletedSpouse", 1, "Unknown"},
    {"PastTheEndOfTheFile", 9, "Unknown"},
};

class SpouseLine : public InfoTest, public ::testing::WithParamInterface<SpouseCase> {};

TEST_P(SpouseLine, NamesTheSpouseByAccount) {
  const SpouseCase& c = GetParam();
  // Order matters: married_to indexes this list. The last valid account is 4, which puts 9 past
  // the end.
  player_file({"Alice", "X", "Bob", "`%Carol", "Percival the Chaste!"});
  igm().player.married_to = c.married_to;
  caller_ansi();
  show_sheet();
  std::string expected = c.shown;
  // The name field is 17 wide: Alice gains 12 spaces, while the 20-character name is cut after
  // "Chas". Two separating spaces follow, so the right half starts at offset 37 whatever the
  // name's length.
  expected.resize(17, ' ');
  EXPECT_EQ(row_text(12).substr(18, 19), expected + "  ");
  EXPECT_EQ(row_text(12).substr(37), "Number of Your Kids  : 2");
}

INSTANTIATE_TEST_SUITE_P(Cases, SpouseLine, ::testing::ValuesIn(kSpouses),
                         [](const ::testing::TestParamInfo<SpouseCase>& info) { return info.param.name; });

TEST_F(InfoTest, AboutBoxInAFrame) {
  caller_ansi();
  od_control.user_location = "The Brenwick Tournament IGM";
  Information();
  EXPECT_EQ(cell(1, 5).ch, 0xDA);
  EXPECT_EQ(cell(13, 75).ch, 0xBC);
  // Offset 4 is column 5, the left frame; the name starts at column 7, where its colour is sampled
  // below.
  EXPECT_EQ(row_text(2).substr(4, 32), "\xB3 The Brenwick Tournament IGM TM");
  EXPECT_EQ(cell(2, 75).ch, 0xBA);
  EXPECT_EQ(attrib_at(2, 7), 0x0F);  // bright white name
  EXPECT_EQ(attrib_at(1, 5), 0x0A);  // bright green frame
  EXPECT_EQ(cursor(), std::make_pair(15, 1));
}

TEST_F(InfoTest, AboutLineForAPlainCaller) {
  od_control.user_location = "The Brenwick Tournament IGM";
  Information();
  EXPECT_EQ(row_text(1), "The Brenwick Tournament IGM TM");
  EXPECT_EQ(cursor().first, 2);
}

}  // namespace
