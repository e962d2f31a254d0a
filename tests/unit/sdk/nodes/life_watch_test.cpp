// The life watch: death with and without resurrections left, the fairy, Minerva's price in gold or gems,
// the end of the visit, and spell bonuses running out. A visit that ends runs in a death test's child;
// what the parent checks comes back in a file the before-exit callback writes, and in the files the
// child wrote (the Sibyl's hoard, the other node's actions).
#include "sdk/records/player.h"
#include "sdk/nodes/life_watch.h"
#include "sdk/items/spells.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host_files_fixture.h"
#include "sdk/nodes/actions.h"
#include "sdk/core/random.h"

namespace {

using namespace host_test;

constexpr int kOtherNode = 2;
constexpr int kResurrectionsOffset = 558;  // in the PLAYERS.INV record

// What became of the caller when the visit ended.
struct End {
  int32_t gold = 0, bank = 0, experience = 0;
  int gems = 0, dead = 0, hit_points = 0, resurrections = 0;
  std::string shown;  // what the caller was sent
};

class LifeWatch : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    lord_player_file();
    igm().node = "1";
    igm().nodes = 2;
    live_visit(NodeFile("ZEP_IGMS", kOtherNode));
    PlayerRecord& p = igm().player;
    std::strcpy(p.name, "Hero");
    std::strcpy(p.plain_name, "Hero");
    std::strcpy(p.real_name, "Real Hero");
    p.level = 5;
    p.max_hit_points = 400;
    p.hit_points = 0;
    p.gold = 250;
    p.experience = 1000;
    igm().max_resurrections = 3;
    g_srand(4);
  }

  // The first text of each action the other node was sent.
  std::vector<std::string> announced() {
    std::string file = read_bytes(NodeFile("ACTION", kOtherNode));
    std::vector<std::string> texts;
    for (size_t at = 0; at + ActionRecord::kSize <= file.size(); at += ActionRecord::kSize)
      texts.emplace_back(file.c_str() + at);
    return texts;
  }
  int32_t hoard_gold() { return get32(read_bytes(module_dir + "SIBYL.DAT"), 0); }
  int hoard_gems() { return get16(read_bytes(module_dir + "SIBYL.DAT"), 4); }

  // Alive in a child that must end the visit with errorlevel 0; the caller's state at the end.
  End alive_until_the_end() {
    std::string end_file = module_dir + "end";
    od_control.before_exit = [this, end_file] {
      const PlayerRecord& p = igm().player;
      std::ostringstream out;
      out << p.gold << ' ' << p.bank << ' ' << p.experience << ' ' << p.gems << ' ' << int(p.dead) << ' '
          << p.hit_points << ' ' << p.resurrections_today << '\n'
          << shown();
      write_bytes(end_file, out.str());
    };
    EXPECT_EXIT(Alive(), ::testing::ExitedWithCode(0), "");
    std::istringstream in(read_bytes(end_file));
    End end;
    in >> end.gold >> end.bank >> end.experience >> end.gems >> end.dead >> end.hit_points >> end.resurrections;
    end.shown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return end;
  }
  // A living caller with defense 25 (a bonus of 5 in it) and strength 33 (a bonus of 3), the spells
  // cast with these minutes left.
  void cast(int16_t defense_at, int16_t strength_at) {
    PlayerRecord& p = igm().player;
    p.hit_points = 50;
    p.defense = 25;
    p.strength = 33;
    spell_state()[0] = 5;
    spell_state()[1] = defense_at;
    spell_state()[2] = 3;
    spell_state()[3] = strength_at;
  }
  void keys(const std::string& typed) {
    for (char key : typed) link.type(std::string(1, key), 100);
  }
};

const char kDead[] = "`Bright Green`Hero `Dark Green`has been `bright red`killed!!\n\r";
const char kRevived[] = "`Bright green`Hero `Dark Green`has been resurrected by Minerva!\n\r";
const char kFairy[] = "`Bright Green`Hero `Dark Green`has been saved by a `bright yellow`fairy`green`!\n\r";

TEST_F(LifeWatch, ALivingCallerIsLeftAlone) {
  igm().player.hit_points = 1;
  Alive();
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(announced().empty());
}

// With no resurrections left for the day there is no offer, and a fairy no longer helps.
TEST_F(LifeWatch, WithNoResurrectionsLeftTheVisitEnds) {
  for (int fairy : {0, 1}) {
    SCOPED_TRACE(fairy ? "carrying a fairy" : "no fairy");
    std::remove(NodeFile("ACTION", kOtherNode).c_str());
    std::remove((module_dir + "SIBYL.DAT").c_str());
    igm().lord.has_fairy = static_cast<int16_t>(fairy);
    igm().player.resurrections_today = 3;
    keys("kk");
    End end = alive_until_the_end();
    EXPECT_EQ(end.dead, 5);
    EXPECT_EQ(end.gold, 0);
    EXPECT_EQ(end.experience, 900) << "a tenth of the experience is lost";
    EXPECT_EQ(end.resurrections, 3);
    EXPECT_EQ(hoard_gold(), 250) << "the pouch goes to the Sibyl";
    EXPECT_NE(end.shown.find("There is no-one to save you this time."), std::string::npos) << end.shown;
    EXPECT_NE(end.shown.find("You have been killed"), std::string::npos) << "the window's title";
    EXPECT_EQ(end.shown.find("Minerva"), std::string::npos);
    EXPECT_EQ(end.shown.find("fairy"), std::string::npos);
    EXPECT_EQ(announced(), std::vector<std::string>{kDead});
  }
}

TEST_F(LifeWatch, APlainCallerReadsTheEndInLines) {
  caller_plain();
  igm().player.resurrections_today = 3;
  keys("kk");
  End end = alive_until_the_end();
  EXPECT_NE(end.shown.find("You have been killed!!!There is no-one to save you this time."), std::string::npos)
      << end.shown;
}

struct MinervaCase {
  const char* name;
  int32_t bank;
  int16_t gems;
  const char* answer;
  bool revived;
  int32_t bank_after;
  int32_t hoard_gold;
  int resurrections_after;
};

// Level 5 with 400 maximum hit points: Minerva asks 40,000 gold. The caller holds 250 on hand.
const MinervaCase kMinerva[] = {
    {"PaidFromTheBank", 40000, 0, "Y", true, 0, 40250, 1},
    {"EnterIsYes", 50000, 0, "\r", true, 10000, 40250, 1},
    {"LowerCaseYes", 50000, 0, "y", true, 10000, 40250, 1},
    {"OneGoldShortDies", 39999, 0, "Y", false, 39999, 250, 1},
    {"NoDiesWithoutCountingAResurrection", 90000, 0, "N", false, 90000, 250, 0},
    {"GemsAskedWithTwoGemsDies", 90000, 2, "G", false, 90000, 250, 1},
    {"GemsAskedWithTenGemsRevives", 90000, 10, "G", true, 90000, 250, 1},
};

class Minerva : public LifeWatch, public ::testing::WithParamInterface<MinervaCase> {};

TEST_P(Minerva, RevivesForHerPriceOrLetsTheCallerDie) {
  const MinervaCase& c = GetParam();
  PlayerRecord& p = igm().player;
  p.bank = c.bank;
  p.gems = c.gems;
  keys(std::string("k") + c.answer + "k");
  if (c.revived) {
    Alive();
    EXPECT_EQ(p.hit_points, 400);
    EXPECT_EQ(p.dead, 0);
    EXPECT_EQ(p.gold, 0);
    EXPECT_EQ(p.bank, c.bank_after);
    EXPECT_EQ(p.resurrections_today, c.resurrections_after);
    EXPECT_EQ(p.experience, 1000) << "a resurrection costs no experience";
    EXPECT_EQ(get16(read_bytes(module_dir + "PLAYERS.INV"), kResurrectionsOffset), c.resurrections_after) << "saved";
    EXPECT_EQ(announced(), (std::vector<std::string>{kDead, kRevived}));
    if (c.answer[0] == 'G') {
      // The price is the generator's draw of 0 to all the gems, the first draw since the seed.
      g_srand(4);
      const int16_t price = g_rand(10);
      ASSERT_GT(price, 0) << "a seed whose draw tells the price from nothing";
      ASSERT_LT(price, 10) << "... and from everything";
      EXPECT_EQ(p.gems, 10 - price);
      EXPECT_EQ(hoard_gems(), price) << "the gems taken go to the Sibyl";
      EXPECT_NE(shown().find("I prefer gems over gold"), std::string::npos);
    }
  } else {
    End end = alive_until_the_end();
    EXPECT_EQ(end.dead, 5);
    EXPECT_EQ(end.gold, 0);
    EXPECT_EQ(end.bank, c.bank_after);
    EXPECT_EQ(end.gems, c.gems);
    EXPECT_EQ(end.experience, 900);
    EXPECT_EQ(end.resurrections, c.resurrections_after);
    EXPECT_NE(end.shown.find("Press any key to enter the after life..."), std::string::npos) << end.shown;
    EXPECT_EQ(announced(), std::vector<std::string>{kDead});
  }
  EXPECT_EQ(hoard_gold(), c.hoard_gold);
}

INSTANTIATE_TEST_SUITE_P(LifeWatch, Minerva, ::testing::ValuesIn(kMinerva),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeWatch, TheFairySavesWithoutAQuestionAndFliesAway) {
  igm().lord.has_fairy = 1;
  igm().player.resurrections_today = 2;
  keys("kk");
  Alive();
  const PlayerRecord& p = igm().player;
  EXPECT_EQ(p.hit_points, 400);
  EXPECT_EQ(p.dead, 0);
  EXPECT_EQ(p.gold, 250) << "the fairy asks nothing";
  EXPECT_EQ(p.resurrections_today, 2) << "and is no resurrection";
  EXPECT_EQ(igm().lord.has_fairy, 0);
  EXPECT_NE(shown().find("She is truly a saint"), std::string::npos);
  EXPECT_EQ(shown().find("Minerva"), std::string::npos);
  EXPECT_EQ(announced(), (std::vector<std::string>{kDead, kFairy}));
  EXPECT_EQ(read_bytes(module_dir + "PLAYERS.INV").size(), 720u) << "saved";
}

TEST_F(LifeWatch, WithoutADailyLimitMinervaAlwaysOffers) {
  igm().max_resurrections = kUnlimitedResurrections;
  igm().player.resurrections_today = 300;
  igm().player.bank = 40000;
  keys("kYk");
  Alive();
  EXPECT_EQ(igm().player.hit_points, 400);
  EXPECT_EQ(igm().player.resurrections_today, 301);
}

// ---- Spells ----

struct SpellCase {
  const char* name;
  int minutes_left;
  bool worn_off;
};

// A defense spell and a strength spell cast with 30 minutes left.
const SpellCase kSpells[] = {
    {"SameMinute", 30, false},
    {"OneMinuteLater", 29, false},
    {"TwoMinutesLater", 28, true},
    {"MuchLater", 3, true},
};

class Spells : public LifeWatch, public ::testing::WithParamInterface<SpellCase> {};

TEST_P(Spells, LastUntilTwoMinutesOfTheCallHavePassed) {
  const SpellCase& c = GetParam();
  PlayerRecord& p = igm().player;
  cast(30, 30);
  od_control.user_timelimit = c.minutes_left;
  keys("k");
  Alive();
  EXPECT_EQ(p.defense, c.worn_off ? 20 : 25);
  EXPECT_EQ(p.strength, c.worn_off ? 30 : 33);
  EXPECT_EQ(p.hit_points, 50) << "the hit-point slot is empty";
  EXPECT_EQ(spell_state()[1], c.worn_off ? 0 : 30);
  EXPECT_EQ(shown().find("One or more of your spells wore off.") != std::string::npos, c.worn_off);
  if (c.worn_off) {
    link.clear_sent();
    Alive();
    EXPECT_EQ(p.defense, 20) << "a bonus is taken back once";
    EXPECT_EQ(shown(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(LifeWatch, Spells, ::testing::ValuesIn(kSpells),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeWatch, OnlyTheSlotThatRanOutEnds) {
  PlayerRecord& p = igm().player;
  cast(30, 20);
  od_control.user_timelimit = 25;
  keys("k");
  ExpireSpells();
  EXPECT_EQ(p.defense, 20);
  EXPECT_EQ(p.strength, 33);
  EXPECT_EQ(spell_state()[3], 20);
}

}  // namespace
