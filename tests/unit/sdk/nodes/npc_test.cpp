// The non-player characters: a new one's fields and name, the first visit's characters, the upkeep once
// per change of caller, the dead replaced and their gold given to the Sibyl, the living grown.
#include <gtest/gtest.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host_files_fixture.h"
#include "sdk/nodes/npc.h"
#include "sdk/records/player.h"
#include "sdk/core/random.h"

using namespace host_test;

namespace {

// Bytes in one record of PLAYER.DAT and of NPC.DAT; record n starts at n * 236, so the file sizes
// below give the number of characters.
constexpr size_t kRecord = 236;
// Bytes in one action record: three texts of 120 bytes each, then 32 bytes of changes.
constexpr size_t kAction = 392;

// Listed by number, so armour n stands at index n - 1. The highest number a character can get is
// 12 + 3 = 15, the last entry here.
const char* const kArmours[] = {"Tattered Coat", "Hooded Cloak", "Studded Leather", "Ring Mail", "Chain Mail",
                                "Scale Mail", "Plate Mail", "Heavy Plate", "Enchanted", "Padarn's Armour",
                                "Magical Cloak", "Kelmoran Mail", "Kelmoran Plate", "Dragon Scale", "Minerva's Armour"};
// Numbered like the armours: weapon 1 is the Branch, weapon 15 the Dragon Lance. The order matters
// as much as the spelling.
const char* const kWeapons[] = {"Branch", "Rusted Dagger", "Short Sword", "Org Club", "Two Handed Sword",
                                "Pole Arm", "Barron's Sword", "Battle Axe", "Tolvar's Mace", "Double Blade",
                                "Demon Blade", "Serpeant Spear", "Enchanted Axe", "Minerva's Blade", "Dragon Lance"};
// The tests pass the length of both name lists as a plain 53, so a name added or removed here must
// change that number too.
const char* const kFemaleNames[] = {
    "Alyssa", "Amabel", "Bernia", "Brunella", "Christabel", "Cora", "Davina", "Dysis", "Elswyth", "Estelle",
    "Freda", "Fulvia", "Grazina", "Gitana", "Heutte", "Hypatia", "Isabel", "Ianthe", "Juliet", "Jaime",
    "Kendra", "Kyna", "Lalota", "Levana", "Marcella", "Maurilla", "Narda", "Norma", "Orela", "Ofrah",
    "Pamphila", "Pyrena", "Querida", "Quintessa", "Ramona", "Rosalina", "Saxona", "Sybil", "Tamara", "Theano",
    "Ulrica", "Ursuline", "Valda", "Verona", "Wanda", "Wynne", "Xanthe", "Xene", "Yasmin", "Yetta",
    "Zelia", "Zohra", "Lady"};
const char* const kMaleNames[] = {
    "Alexis", "Anastasius", "Balthasar", "Blaise", "Conan", "Cyrus", "Dempsey", "Driscoll", "Egbert", "Erastus",
    "Felix", "Fremont", "Gaylor", "Guthrie", "Hiram", "Hudson", "Ingemar", "Ivor", "Jervois", "Justis",
    "Kedar", "Kinnard", "Lamont", "Lleufer", "Marcellus", "Mercer", "Northrop", "Nevins", "Olaf", "Osred",
    "Pembroke", "Prewitt", "Quentin", "Quinn", "Raleigh", "Riley", "Selwyn", "Sigurd", "Terrill", "Tristram",
    "Ulysses", "Uzziah", "Valarius", "Vladimir", "Westby", "Wystan", "Xavier", "Zenos", "Yorick", "Yules",
    "Zach", "Zeno", "The Tramp"};

// Compares whole names and minds the case; a numbered name such as "Alyssa 2" is not among the
// list until its number is cut off.
bool among(const char* name, const char* const* names, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (std::string(name) == names[i]) return true;
  return false;
}

// A player's record with only the fields these tests need; every other byte stays zero. The two
// names are written at offsets 0 and 21.
std::string lord_record(const std::string& name, const std::string& real_name) {
  std::string r(kRecord, '\0');
  put_counted(r, 0, name);
  put_counted(r, 21, real_name);
  put16(r, 127, 4);   // level
  put16(r, 208, -1);  // married_to
  return r;
}

// The caller's extension record: a pack and a description the characters take over.
std::string caller_extension(char owner) {
  // Each pack slot takes four bytes, the item and then its uses, so slot 7 starts at byte 28. The
  // -2 shows that a negative item comes through with its sign.
  std::string r(720, '\0');
  put16(r, 0, 12);
  put16(r, 2, 3);
  put16(r, 7 * 4, -2);
  put_raw(r, 80, "A wandering knight");
  put8(r, 719, owner);
  return r;
}

// Two players, ten characters to make and three nodes of which 1 and 3 are in use. Everything is
// read back from the files on disk, so the tests see what a later visit would load.
class NonPlayers : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    g_srand(7);
    // The extension records must stand in the same order as the players, since one account number
    // finds both. The first name carries a colour code, which the name checks must see past: its
    // plain form is "Sir Test".
    write_bytes(host_dir + "PLAYER.DAT", lord_record("`2Sir Test", "Test Caller") + lord_record("Brynna", "Brynna Hale"));
    write_bytes(module_dir + "PLAYERS.INV", caller_extension('T') + caller_extension('B'));
    igm().total_npcs = 10;
    igm().nodes = 3;
    igm().node = "1";
    live_visit(module_dir + "ZEP_IGMS.1");  // this node
    live_visit(module_dir + "ZEP_IGMS.3");  // a caller on node 3; node 2 is empty
    // Comes last because it loads the caller from the files written above.
    enter(0);
  }

  // A caller's visit begins: the record and hand-over are loaded.
  void enter(int16_t account) {
    // The account is set along with the record so that both name the same caller. Changing the
    // account between two calls of InitNPC is how the tests bring about an upkeep.
    igm().lord.account = account;
    ASSERT_EQ(GetPlayerInfo(igm().player, account, SOURCE_PLAYER), 0);
  }

  // The raw bytes, so that a test can compare the whole file before and after a pass, fields it
  // doesn't know included.
  std::string npc_file() const { return read_bytes(module_dir + "NPC.DAT"); }
  PlayerRecord npc(int16_t n) {
    PlayerRecord record;
    EXPECT_EQ(GetPlayerInfo(record, n, SOURCE_NPC), 0);
    return record;
  }
  // Record n of NPC.DAT with some of its fields changed on disk.
  void patch(int16_t n, const std::map<size_t, std::pair<int64_t, int>>& fields) {
    // Each entry maps an offset within the record to a value and its width in bytes. For n = 4,
    // {78, {100, 2}} writes 100 as two bytes at 4 * 236 + 78 = 1022. The rest of the file is
    // written back as it was.
    std::string bytes = npc_file();
    for (const auto& [offset, value] : fields) put(bytes, n * kRecord + offset, value.first, value.second);
    write_bytes(module_dir + "NPC.DAT", bytes);
  }
  // The names announced on a node, in order.
  std::vector<std::string> announced(int node) const {
    std::string bytes = read_bytes(module_dir + "ACTION." + std::to_string(node));
    EXPECT_EQ(bytes.size() % kAction, 0u);
    std::vector<std::string> names;
    // Walks whole records only; the size check above reports a file that ends in the middle of
    // one.
    for (size_t at = 0; at + kAction <= bytes.size(); at += kAction) {
      // The trip through c_str() cuts the text at its first zero byte, dropping the padding of the
      // 120-byte field.
      std::string text1 = bytes.substr(at, 120).c_str();
      std::string text2 = bytes.substr(at + 120, 120).c_str();
      const std::string tail = " `Dark Green`has entered `magenta`Kelmora`dark green`!\n\r";
      EXPECT_EQ(text1.rfind("`Bright Green`", 0), 0u);
      EXPECT_EQ(text1.substr(text1.size() - tail.size()), tail);
      EXPECT_EQ(text2, "`Bright Green`You might want to find your way to the `bright green`Skarnhall of Warriors!\n\r");
      EXPECT_EQ(bytes.substr(at + 240, kAction - 240), std::string(kAction - 240, '\0')) << "no third text, no changes";
      // 14 is the length of the "`Bright Green`" prefix, so what remains between prefix and tail
      // is the bare name.
      names.push_back(text1.substr(14, text1.size() - tail.size() - 14));
    }
    return names;
  }
};

// ---- A new character ----

struct Curve {
  int16_t level;
  int16_t hit_points;
  int16_t fighting;  // defense and strength
  int32_t experience;
  int32_t gold;      // gold and bank
};

// These fields depend on the level alone, with no random part, so every character drawn at level
// 1, 5 or 12 must match its row exactly, whatever the seed.
TEST_F(NonPlayers, ANewCharacterFollowsTheGrowthCurvesOfItsLevel) {
  const Curve kCurves[] = {{1, 10, 7, 4, 117}, {5, 98, 59, 159, 2101}, {12, 5321, 2005, 73795, 328995}};
  std::set<int16_t> seen;
  // The level is drawn at random, so seeds are tried until all three levels have turned up. The
  // count at the end keeps the test from passing when a level was never drawn and so never
  // compared.
  for (uint32_t seed = 1; seed < 400 && seen.size() < 3; ++seed) {
    g_srand(seed);
    // Starts from an empty record, so that nothing from the seed before can pass for a value
    // MakeNPC set.
    igm().opponent = PlayerRecord{};
    MakeNPC();
    const PlayerRecord& made = igm().opponent;
    for (const Curve& curve : kCurves) {
      if (made.level != curve.level) continue;
      seen.insert(curve.level);
      EXPECT_EQ(made.max_hit_points, curve.hit_points) << "level " << curve.level;
      EXPECT_EQ(made.hit_points, curve.hit_points);
      EXPECT_EQ(made.defense, curve.fighting);
      EXPECT_EQ(made.strength, curve.fighting);
      EXPECT_EQ(made.experience, curve.experience);
      EXPECT_EQ(made.gold, curve.gold);
      EXPECT_EQ(made.bank, curve.gold);
    }
  }
  EXPECT_EQ(seen.size(), 3u) << "levels 1, 5 and 12 all drawn";
}

// Covers the fields with a random part, over 200 seeds, where only a range can be asked for.
TEST_F(NonPlayers, ANewCharacterHasItsFieldsInTheirRangesAndItsKitByNumber) {
  std::set<int16_t> levels;
  std::set<int8_t> sexes;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    g_srand(seed);
    igm().opponent = PlayerRecord{};
    // These three are set beforehand to tell what MakeNPC overwrites from what it leaves: dead and
    // married_to must be reset, horse must survive.
    igm().opponent.dead = 5;
    igm().opponent.married_to = 3;
    igm().opponent.horse = 1;
    MakeNPC();
    const PlayerRecord& made = igm().opponent;
    levels.insert(made.level);
    sexes.insert(made.sex);
    ASSERT_GE(made.level, 1);
    ASSERT_LE(made.level, 12);
    EXPECT_EQ(made.dead, 0);
    EXPECT_EQ(made.on_now, 1);
    EXPECT_EQ(made.married_to, -1);
    EXPECT_EQ(made.horse, 1) << "what MakeNPC does not set is kept";
    EXPECT_TRUE(made.sex == 0 || made.sex == 5);
    EXPECT_LE(made.gems, made.level);
    EXPECT_LE(made.lays, made.level * 2);
    EXPECT_LE(made.kids, made.level);
    EXPECT_LE(made.skill_class, 3);
    // Asserted rather than expected, because the number is used as an index into the tables below;
    // a number outside 1 to 15 would read past them.
    ASSERT_GE(made.armour_number, made.level);
    ASSERT_LE(made.armour_number, made.level + 3);
    ASSERT_GE(made.weapon_number, made.level);
    ASSERT_LE(made.weapon_number, made.level + 3);
    EXPECT_STREQ(made.armour, kArmours[made.armour_number - 1]);
    EXPECT_STREQ(made.weapon, kWeapons[made.weapon_number - 1]);
    EXPECT_STREQ(made.name, made.plain_name);
    if (made.sex == 5)
      EXPECT_TRUE(among(made.plain_name, kFemaleNames, 53)) << made.plain_name;
    else
      EXPECT_TRUE(among(made.plain_name, kMaleNames, 53)) << made.plain_name;
  }
  // Proves that the draws reach both ends of the range: all twelve levels and both sexes must
  // occur among the 200 characters.
  EXPECT_EQ(levels.size(), 12u);
  EXPECT_EQ(sexes.size(), 2u);
}

TEST_F(NonPlayers, WhenEveryNameIsTakenANumberedNameIsMade) {
  // Adds a player for each of the 106 names, so neither sex has a free one left.
  std::string players = read_bytes(host_dir + "PLAYER.DAT");
  for (const char* name : kFemaleNames) players += lord_record(name, "Taken");
  for (const char* name : kMaleNames) players += lord_record(name, "Taken");
  write_bytes(host_dir + "PLAYER.DAT", players);
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    g_srand(seed);
    MakeNPC();
    std::string name = igm().opponent.plain_name;
    // The last blank, not the first, because "The Tramp" has one of its own: "The Tramp 2" must
    // split into "The Tramp" and 2.
    size_t blank = name.rfind(' ');
    ASSERT_NE(blank, std::string::npos) << name;
    std::string base = name.substr(0, blank);
    EXPECT_TRUE(among(base.c_str(), igm().opponent.sex == 5 ? kFemaleNames : kMaleNames, 53)) << name;
    // The numbers start at 2, as the plain name itself counts as the first of its kind.
    EXPECT_GE(std::stoi(name.substr(blank + 1)), 2) << name;
  }
}

TEST_F(NonPlayers, TheLastFreeNameIsFoundWithoutANumber) {
  // One name per sex stays free, Xene and Osred. It has to be found whichever name the generator
  // draws first, hence several seeds; a number is added only when no name is left at all.
  std::string players = read_bytes(host_dir + "PLAYER.DAT");
  for (const char* name : kFemaleNames)
    if (std::string(name) != "Xene") players += lord_record(name, "Taken");
  for (const char* name : kMaleNames)
    if (std::string(name) != "Osred") players += lord_record(name, "Taken");
  write_bytes(host_dir + "PLAYER.DAT", players);
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    g_srand(seed);
    MakeNPC();
    EXPECT_STREQ(igm().opponent.plain_name, igm().opponent.sex == 5 ? "Xene" : "Osred");
  }
}

// ---- The first visit ----

TEST_F(NonPlayers, TheFirstVisitMakesEveryCharacterFromTheCallersRecord) {
  // Kept to show at the end that making the characters writes nothing to the players' file.
  const std::string players = read_bytes(host_dir + "PLAYER.DAT");
  InitNPC();
  ASSERT_EQ(npc_file().size(), 10 * kRecord);
  std::set<std::string> names;
  std::vector<std::string> made_names;
  for (int16_t n = 0; n < 10; ++n) {
    PlayerRecord made = npc(n);
    EXPECT_EQ(std::string(made.real_name), "NPC " + std::to_string(n));
    EXPECT_EQ(made.inventory[0], 12) << "the caller's pack";
    EXPECT_EQ(made.inventory_uses[0], 3);
    EXPECT_EQ(made.inventory[7], -2);
    EXPECT_STREQ(made.description_lines[0], "A wandering knight");
    EXPECT_EQ(made.dead, 0);
    EXPECT_GE(made.level, 1);
    std::string lower = made.plain_name;
    // Names are compared in lower case, so two that differ only in case count as the same and the
    // insert reports a duplicate.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(names.insert(lower).second) << "a second " << made.plain_name;
    EXPECT_NE(lower, "sir test");
    EXPECT_NE(lower, "brynna");
    made_names.push_back(made.plain_name);
  }
  // Compared as lists, so the announcements must also come in the order of the records, one for
  // each character.
  EXPECT_EQ(announced(1), made_names) << "this node hears of them too";
  EXPECT_EQ(announced(3), made_names);
  EXPECT_FALSE(exists(module_dir + "ACTION.2")) << "nobody on node 2";
  EXPECT_EQ(read_bytes(module_dir + "LASTONE.ON"), "") << "only an upkeep pass remembers the caller";
  EXPECT_EQ(read_bytes(host_dir + "PLAYER.DAT"), players) << "the players are untouched";
}

// ---- The upkeep ----

TEST_F(NonPlayers, TheUpkeepRunsOncePerChangeOfCaller) {
  // With no NPC.DAT yet, the first call makes the characters and does not remember the caller.
  // That is why the second call, by the same caller, still counts as a change and grows them.
  InitNPC();
  std::string made = npc_file();

  InitNPC();
  std::string grown = npc_file();
  EXPECT_NE(grown, made) << "the first entry after the characters were made grows them";
  // 51 bytes in all: the 11 characters of the name and zeros up to the end of the field.
  EXPECT_EQ(read_bytes(module_dir + "LASTONE.ON"), std::string("Test Caller") + std::string(40, '\0'));

  InitNPC();
  EXPECT_EQ(npc_file(), grown) << "the same caller again: nothing";

  enter(1);
  InitNPC();
  std::string after_other = npc_file();
  EXPECT_NE(after_other, grown) << "another caller";
  // Includes the zero after the name, to show that the name now ends there and nothing of a
  // previous one follows directly.
  EXPECT_EQ(read_bytes(module_dir + "LASTONE.ON").substr(0, 12), std::string("Brynna Hale") + '\0');

  enter(0);
  // The last caller on file is Brynna Hale here, so this counts as a change whatever the case of
  // the name.
  std::strcpy(igm().player.real_name, "TEST CALLER");
  InitNPC();
  EXPECT_NE(npc_file(), after_other) << "back again after someone else";
  InitNPC();
  EXPECT_EQ(npc_file().size(), 10 * kRecord);
}

TEST_F(NonPlayers, TheSameCallerInAnyCaseIsTheSame) {
  // The first call makes the characters, the second grows them and remembers "Test Caller". Only
  // then can the third show that the name in another case brings no new pass.
  InitNPC();
  InitNPC();
  std::string grown = npc_file();
  std::strcpy(igm().player.real_name, "test CALLER");
  InitNPC();
  EXPECT_EQ(npc_file(), grown);
}

TEST_F(NonPlayers, TheLivingGrowWithinTheirLevelsBounds) {
  InitNPC();
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    // level 6, 50 of 100 hit points, 1000 gold, 2000 in the bank, 5000 experience, 3 gems
    patch(4, {{127, {6, 2}}, {78, {100, 2}}, {72, {50, 2}}, {109, {1000, 4}}, {113, {2000, 4}}, {158, {5000, 4}},
              {156, {3, 2}}});
    // Takes turns between the two accounts, because a second pass for the same caller would do
    // nothing. The record is patched anew each time, so gains from earlier seeds do not add up.
    enter(seed % 2);
    g_srand(seed);
    InitNPC();
    PlayerRecord grown = npc(4);
    EXPECT_GE(grown.max_hit_points, 100);
    // The bounds follow from level 6: at most 6 more maximum hit points, 10 * 6 = 60 gold, 100 * 6
    // = 600 in the bank and 600 experience, the last in steps of ten.
    EXPECT_LE(grown.max_hit_points, 106);
    EXPECT_GE(grown.hit_points, 50);
    // Measured against the new maximum, since both values may have grown in the same pass.
    EXPECT_LE(grown.hit_points, grown.max_hit_points);
    EXPECT_GE(grown.gold, 1000);
    EXPECT_LE(grown.gold, 1060);
    EXPECT_GE(grown.bank, 2000);
    EXPECT_LE(grown.bank, 2600);
    EXPECT_GE(grown.experience, 5000);
    EXPECT_LE(grown.experience, 5600);
    EXPECT_EQ(grown.experience % 10, 0);
    EXPECT_GE(grown.gems, 3);
    EXPECT_LE(grown.gems, 5);
    EXPECT_EQ(grown.level, 6);
  }
}

TEST_F(NonPlayers, GrowthStopsAtTheLargestValueAFieldHolds) {
  InitNPC();
  // Puts the fields at the top of their 16-bit and 32-bit ranges, at the level with the largest
  // gains. An addition without a limit would wrap round to a negative number.
  patch(2, {{127, {12, 2}}, {78, {32767, 2}}, {72, {32767, 2}}, {109, {2147483647, 4}}, {156, {32767, 2}}});
  enter(1);
  InitNPC();
  PlayerRecord grown = npc(2);
  EXPECT_EQ(grown.max_hit_points, 32767);
  EXPECT_EQ(grown.hit_points, 32767);
  EXPECT_EQ(grown.gold, 2147483647);
  EXPECT_EQ(grown.gems, 32767);
}

TEST_F(NonPlayers, ADeadCharacterLeavesItsGoldToTheSibylAndIsReplaced) {
  InitNPC();
  std::set<int> gem_shares;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // Both files are added to by each pass, so they go first; what is found afterwards then
    // belongs to this one death.
    remove_host_file(module_dir + "SIBYL.DAT");
    remove_host_file(module_dir + "ACTION.1");
    // a dead level-5 character with 2101 gold and 4 gems
    patch(3, {{127, {5, 2}}, {109, {2101, 4}}, {156, {4, 2}}, {154, {5, 1}}});
    enter(seed % 2);
    g_srand(seed);
    InitNPC();
    std::string hoard = read_bytes(module_dir + "SIBYL.DAT");
    ASSERT_EQ(hoard.size(), 62u);
    // The low 16 bits are enough to hold 2101; the mask drops the sign get16 may give.
    EXPECT_EQ(get16(hoard, 0) & 0xFFFF, 2101);
    int gems = get16(hoard, 4);
    EXPECT_GE(gems, 0);
    EXPECT_LE(gems, 4);
    gem_shares.insert(gems);
    PlayerRecord replaced = npc(3);
    EXPECT_EQ(replaced.dead, 0);
    // The new character takes over the place of the dead one, and its real name still carries that
    // record's number.
    EXPECT_STREQ(replaced.real_name, "NPC 3");
    EXPECT_EQ(announced(1), std::vector<std::string>{replaced.plain_name}) << "only the new one is announced";
  }
  // One pass can't tell a random share from a fixed one, so the twelve seeds together must give at
  // least two different amounts.
  EXPECT_GT(gem_shares.size(), 1u) << "a random share of the gems";
}

TEST_F(NonPlayers, MoreCharactersInTheConfigurationAreMadeAtTheNextUpkeep) {
  InitNPC();
  // NPC.DAT now holds ten records while twelve are asked for; the upkeep has to add numbers 10 and
  // 11 at the end.
  igm().total_npcs = 12;
  remove_host_file(module_dir + "ACTION.1");
  enter(1);
  InitNPC();
  ASSERT_EQ(npc_file().size(), 12 * kRecord);
  std::vector<std::string> new_names;
  for (int16_t n = 10; n < 12; ++n) {
    PlayerRecord made = npc(n);
    EXPECT_EQ(std::string(made.real_name), "NPC " + std::to_string(n));
    EXPECT_EQ(made.inventory[0], 12) << "made from the caller's record, as on the first visit";
    new_names.push_back(made.plain_name);
  }
  EXPECT_EQ(announced(1), new_names);
  // The two records beyond the old end must be made without first being read, or at least without
  // the caller being shown an error about them.
  EXPECT_EQ(shown().find("Invalid Account"), std::string::npos);
}

TEST_F(NonPlayers, WithoutLastOneOnThereIsNoUpkeep) {
  // Makes the lock on LASTONE.ON fail every time. Without it the whole pass is given up, the
  // making of the first characters included, and the failure goes both to the screen and to the
  // log.
  igm().seams.share_lock = always_held;
  InitNPC();
  EXPECT_FALSE(exists(module_dir + "NPC.DAT"));
  bool told = false;
  for (int row = 1; row <= door::kRows; ++row) told = told || row_text(row).find("ERROR Opening LASTONE.ON") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_NE(log_text().find("ERROR Opening: LASTONE.ON"), std::string::npos);
}

}  // namespace
