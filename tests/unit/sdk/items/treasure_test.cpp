// The item files byte for byte, their loading when a file is missing, short or odd, and the dice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_files_fixture.h"
#include "item_files.h"
#include "screen_fixture.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/items/treasure.h"

namespace {

using host_test::put16;
using host_test::put_raw;

// A record laid out by its offsets, not by the program's writer.
std::string RecordBytes() {
  // The unset bytes stay zero. They end each text put in below, and they are the bytes the writer
  // must reproduce between the numbers.
  std::string record(kTreasureRecordSize, '\0');
  put_raw(record, 0, "Dragon Claw");
  // The description lines are 80 bytes apart from offset 31, so the last starts at 31 + 80 * 7 =
  // 591 and its field ends right before the picture at 671.
  for (int line = 0; line < 8; ++line) put_raw(record, 31 + 80 * line, "line " + std::to_string(line + 1));
  put16(record, 671, 12);     // picture
  put16(record, 673, 111);    // not used here, kept
  put16(record, 685, -3);     // defense dice
  put16(record, 687, 4);      // strength dice
  put16(record, 689, 5);      // hit-point dice
  put16(record, 691, 6);      // maximum-hit-point dice
  put16(record, 693, 7);      // charm dice
  put16(record, 695, 8);      // gold dice
  put16(record, 697, 9);      // gem dice
  put16(record, 699, -10);    // experience dice
  return record;
}

// The record is read from hand-set offsets first and only then written and read again. A round
// trip alone would pass if reader and writer shared the same wrong offset.
TEST(TreasureRecordTest, FieldsSitAtTheirOffsetsBothWays) {
  std::string bytes = RecordBytes();
  TreasureRecord item;
  read_treasure_record(reinterpret_cast<const unsigned char*>(bytes.data()), item);
  EXPECT_STREQ(item.name, "Dragon Claw");
  EXPECT_STREQ(item.description[0], "line 1");
  EXPECT_STREQ(item.description[7], "line 8");
  EXPECT_EQ(item.picture, 12);
  EXPECT_EQ(item.host_value1, 111);
  const int16_t dice[] = {item.defense_dice, item.strength_dice, item.hit_point_dice, item.max_hit_point_dice,
                          item.charm_dice,   item.gold_dice,     item.gem_dice,       item.experience_dice};
  // The values all differ, so two swapped fields cannot pass; the negative ones at both ends show
  // that the sign survives.
  const int16_t expected[] = {-3, 4, 5, 6, 7, 8, 9, -10};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dice[i], expected[i]) << "dice field " << i;

  // The buffer is filled with 0x55, not zero, so a byte the writer leaves untouched from offset
  // 671 on shows up in the last comparison.
  std::string written(kTreasureRecordSize, '\x55');
  write_treasure_record(item, reinterpret_cast<unsigned char*>(written.data()));
  TreasureRecord again;
  read_treasure_record(reinterpret_cast<const unsigned char*>(written.data()), again);
  // memcmp covers the whole struct, so the bytes behind the end of each text have to match too,
  // not only the visible characters.
  EXPECT_EQ(std::memcmp(&again, &item, sizeof item), 0);
  EXPECT_EQ(written.substr(671), bytes.substr(671));
}

TEST(TreasureRecordTest, TextsThatFillTheirFieldsEndAtTheFieldsLastByte) {
  // No byte of this record is zero, so the reader has to end the texts itself: 31 bytes of name
  // give 30 characters, and 80 bytes of a line give 79.
  std::string bytes(kTreasureRecordSize, 'X');
  TreasureRecord item;
  read_treasure_record(reinterpret_cast<const unsigned char*>(bytes.data()), item);
  EXPECT_EQ(std::string(item.name), std::string(30, 'X'));
  for (const auto& line : item.description) EXPECT_EQ(std::string(line), std::string(79, 'X'));
}

class TreasureFileTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The log goes into the test's own directory, where the missing-file test reads it back.
    od_control.log_file_name = dir.file("QARN001.LOG");
  }
  std::string shown() const { return link.sent(); }
};

struct LoadCase {
  const char* name;
  // Above zero the number picks a record of TREASURE.DAT; zero and below pick SPECIAL.DAT by the
  // number without its sign. So -6 is record 6, and -32768 is reported as item 32768, which a
  // signed 16-bit value cannot hold.
  int item;
  int loaded;
  const char* item_name;  // what current_treasure holds afterwards
  const char* message;    // on screen, or nullptr for none
};

// TREASURE.DAT holds records 1 to 3 and half of 4; SPECIAL.DAT records 1 to 7.
const LoadCase kLoadCases[] = {
    {"ItemAboveZeroComesFromTreasure", 2, 1, "Cursed Helm", nullptr},
    {"ItemBelowZeroComesFromSpecial", -6, 1, "Healing Potion", nullptr},
    {"LastWholeRecord", 3, 1, "Elixir", nullptr},
    {"RecordCutShortByTheFileEnd", 4, 0, "", "HAS NO ITEM 4"},
    {"NumberBeyondTheFile", 500, 0, "", "HAS NO ITEM 500"},
    {"ItemZeroNamesNoRecord", 0, 0, "", "SPECIAL.DAT HAS NO ITEM 0"},
    {"LowestItemNumber", -32768, 0, "", "SPECIAL.DAT HAS NO ITEM 32768"},
    {"HighestItemNumber", 32767, 0, "", "TREASURE.DAT HAS NO ITEM 32767"},
};

class TreasureLoad : public TreasureFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TreasureLoad, ReadsWhatIsSoundAndNothingElse) {
  const LoadCase& c = GetParam();
  std::string treasure = item_test::ItemFile({{1, item_test::CharmAmulet()},
                                              {2, item_test::CursedHelm()},
                                              {3, item_test::Elixir()},
                                              {4, item_test::Item("Half a Record")}});
  // Cutting half a record off the end leaves three whole records, so item 4 begins inside the file
  // but cannot be read in full.
  dir.write("TREASURE.DAT", treasure.substr(0, treasure.size() - kTreasureRecordSize / 2));
  dir.write("SPECIAL.DAT", item_test::ItemFile({{6, item_test::HealingPotion("Healing Potion", 2)},
                                                {7, item_test::HealingPotion("Greater Healing Potion", 9)}}));
  GetTreasureData(1);  // a record loaded before must not stand in for a failed one
  EXPECT_EQ(GetTreasureData(c.item), c.loaded);
  EXPECT_STREQ(igm().current_treasure.name, c.item_name);
  if (!c.loaded) {
    // A number field is checked besides the name, because an item with an empty name but the old
    // dice would still have its effects.
    EXPECT_EQ(igm().current_treasure.charm_dice, 0) << "no effects of the item loaded before";
  }
  if (c.message) {
    EXPECT_NE(shown().find(c.message), std::string::npos) << shown();
  } else {
    // The screen is not cleared after the first load, so this also shows that loading item 1
    // printed nothing.
    EXPECT_EQ(shown(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TreasureLoad, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(TreasureFileTest, AMissingFileIsReportedOnScreenAndInTheLog) {
  EXPECT_EQ(GetTreasureData(-6), 0);
  std::string path = igm().doorpath + "SPECIAL.DAT";
  EXPECT_NE(shown().find("ERROR: " + path + " DOES NOT EXIST"), std::string::npos);
  EXPECT_NE(dir.read("QARN001.LOG").find("ERROR: " + path + " DOES NOT EXIST"), std::string::npos);
  // Opening the file in a mode that creates it would leave an empty SPECIAL.DAT behind, and the
  // next look would no longer report it missing.
  EXPECT_FALSE(std::filesystem::exists(path)) << "looking does not create the file";
}

TEST_F(TreasureFileTest, AFileNamedInAnotherCaseIsFound) {
  // Only the lower-case name exists, while the load asks for SPECIAL.DAT; on a file system that
  // tells case apart, the exact name alone would fail.
  dir.write("special.dat", item_test::ItemFile({{6, item_test::HealingPotion("Healing Potion", 2)}}));
  EXPECT_EQ(GetTreasureData(-6), 1);
  EXPECT_STREQ(igm().current_treasure.name, "Healing Potion");
}

struct DiceCase {
  const char* name;
  int count;
  int sides;
  // Both bounds are included. A die can come up 0 as well as its highest face, so -2 dice of 8
  // sides range from -16 to 0.
  int lowest;
  int highest;
};

const DiceCase kDiceCases[] = {
    {"ZeroCountRollsNothing", 0, 50, 0, 0},
    {"ZeroSidesRollZero", 4, 0, 0, 0},
    {"OneEightSidedDie", 1, 8, 0, 8},
    {"FiveFiftySidedDice", 5, 50, 0, 250},
    {"NegativeCountLowers", -2, 8, -16, 0},
    {"NegativeFiftySided", -3, 50, -150, 0},
};

class Dice : public ::testing::TestWithParam<DiceCase> {};

TEST_P(Dice, SumOfTheDrawsWithTheCountsSign) {
  const DiceCase& c = GetParam();
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // Seeding again with the same value replays the same draws, which lets the loop below rebuild
    // the sum. That holds only while DieRoll makes exactly one g_rand call per die: two draws of 3
    // and 5 must give -8 for a count of -2.
    g_srand(seed);
    int32_t roll = DieRoll(c.count, c.sides);
    ASSERT_GE(roll, c.lowest) << "seed " << seed;
    ASSERT_LE(roll, c.highest) << "seed " << seed;
    // The same draws, one per die.
    g_srand(seed);
    int32_t sum = 0;
    for (int die = 0; die < std::abs(c.count); ++die) sum += g_rand(static_cast<int16_t>(c.sides));
    ASSERT_EQ(roll, c.count < 0 ? -sum : sum) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Dice, ::testing::ValuesIn(kDiceCases),
                         [](const ::testing::TestParamInfo<DiceCase>& info) { return info.param.name; });

TEST(DiceTest, EveryFaceComesUp) {
  g_srand(7);
  // Nine places, because a die of 8 sides yields 0 to 8. The fixed seed makes the 500 rolls the
  // same on each run, so the test cannot fail by chance.
  bool seen[9] = {};
  for (int roll = 0; roll < 500; ++roll) seen[DieRoll(1, 8)] = true;
  for (int face = 0; face <= 8; ++face) EXPECT_TRUE(seen[face]) << face;
}

}  // namespace
