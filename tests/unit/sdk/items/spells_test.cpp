// Spells from the pack: the reagents, every spell's effect and level, failures, and the timed bonuses.
#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"
#include "sdk/records/player.h"
#include "sdk/items/inventory.h"
#include "sdk/core/module.h"
#include "sdk/items/spells.h"

namespace {

// Reagent item numbers by letter.
int16_t reagent(char letter) {
  const int16_t kItems[] = {-17, -18, -19, -20, -21, -22, -23, -24, -25, -27, -28, -29, -30, -31, -32, -13};
  return kItems[letter - 'A'];
}

// The shared ground for casting: a player, an opponent and a time limit with known values, and
// helpers to stock reagents, type a formula and read the result. A test stocks the pack, calls
// cast, and then checks the player, the opponent, the uses left and spell_state(). In that array 0
// and 2 hold the defense and strength bonuses, 1 and 3 the minutes left when they were given, and
// 4 a hit-point bonus.
class SpellTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    PlayerRecord& player = igm().player;
    // The highest level that a spell of the table asks for, so a test fails a cast by level only
    // when it lowers this itself.
    player.level = 12;
    player.hit_points = 40;
    player.max_hit_points = 200;
    player.defense = 80;
    player.strength = 60;
    igm().opponent.hit_points = 120;
    // Minutes left to the caller. Casting copies this into the stamp of a bonus, and it counts
    // down, so a test lets time pass by setting a smaller number.
    od_control.user_timelimit = 30;
  }
  // Every reagent in its own slot (A in slot 0 ... P in slot 15), each with `uses`.
  static void stock(int16_t uses) {
    for (char letter = 'A'; letter <= 'P'; ++letter) {
      igm().player.inventory[letter - 'A'] = reagent(letter);
      igm().player.inventory_uses[letter - 'A'] = uses;
    }
  }
  static int16_t uses_of(char letter) {
    int slot = CheckInventoryItem(reagent(letter));
    // An absent reagent and one with no uses both give 0. With two slots of the same reagent the
    // first one is reported.
    return slot < 0 ? 0 : igm().player.inventory_uses[slot];
  }
  // Types the formula and a key for the box that follows.
  void cast(const std::string& formula) {
    // Enter ends the formula and the space closes the box. An empty formula opens no box, so tests
    // that cancel type their own keys and do not come through here.
    type_keys(formula + "\r ");
    CastSpell();
  }
  bool sent_has(const std::string& text) const { return link.sent().find(text) != std::string::npos; }
  bool succeeded(const std::string& name) const {
    return sent_has("You mix the reagents together and succesfully cast") && sent_has("the " + name + " spell!");
  }
  bool failed() const { return sent_has("The spell failed!  You may not have a high enough"); }
};

TEST(SpellTables, ReagentsAndSpellsAsListed) {
  const char* const kNames[] = {"Belladona Sprig", "Dragon Claw",      "Eye of Newt",     "Fairy Wing",
                                "Bulb of Garlic",  "Incense Stick",    "Night Mushroom",  "Quartz Dust",
                                "Wolfsbane Sprig", "Nightshade",       "Boktok Root",     "Spider Silk",
                                "Toad Stools",     "Flower of Shryad", "Krutak Tree Sap", "Snake Scales"};
  // Both kNames and reagent() cover exactly A to P; a reagent added to kReagents needs an entry in
  // each of them before this loop can reach it.
  for (int k = 0; k < kReagentCount; ++k) {
    EXPECT_EQ(kReagents[k].letter, 'A' + k);
    EXPECT_EQ(kReagents[k].item, reagent(static_cast<char>('A' + k)));
    EXPECT_STREQ(kReagents[k].name, kNames[k]);
  }
  // The table is ordered by level without gaps: the first spell needs level 1, the next level 2,
  // and so on.
  for (int k = 0; k < kSpellCount; ++k) EXPECT_EQ(kSpells[k].minimum_level, k + 1) << kSpells[k].name;
}

struct SpellCase {
  const char* name;       // the spell's
  const char* formula;
  int16_t level;          // its minimum
  int16_t hit_points;     // after (from 40 of 200)
  int16_t defense;        // after (from 80)
  int16_t strength;       // after (from 60)
  // Damage is partly random, so the opponent is checked against a range; a spell that does no
  // damage has 120 at both ends.
  int16_t opponent_least; // the opponent's hit points after (from 120): at least
  int16_t opponent_most;  // and at most
};

// Bonuses are fractions of the current value, rounded down: Plane Shift adds a quarter of 80 (20),
// Invisibility a third (26), Confusion half (40). Healing is a fixed 50 or 100 points. Fireball
// takes 20 to 50 points, hence 70 to 100 left, and Touch of Death at least 60, with the opponent's
// points stopping at 0.
const SpellCase kSpellCases[] = {
    {"Light Healing", "ED", 1, 90, 80, 60, 120, 120},
    {"Fireball", "CAH", 2, 40, 80, 60, 120 - 30 - 20, 120 - 20},
    {"Summon Wind", "IIF", 3, 40, 80, 60, 120 - 30 - 24, 120 - 24},
    {"Burning Hands", "BGG", 4, 40, 80, 60, 120 - 40 - 24, 120 - 24},
    {"Plane Shift", "FGGI", 5, 40, 100, 60, 120, 120},
    {"Invisibility", "DDHJ", 6, 40, 106, 60, 120, 120},
    {"Increase Strength", "ICBB", 7, 40, 80, 80, 120, 120},
    {"Cure Serious Wounds", "DGEE", 8, 140, 80, 60, 120, 120},
    {"Lightning Bolt", "KAADI", 9, 40, 80, 60, 120 - 60 - 30, 120 - 30},
    {"Fire Shield", "BBPPL", 10, 40, 106, 80, 120, 120},
    {"Touch of Death", "JIAAPD", 11, 40, 80, 60, 0, 120 - 60},
    {"Confusion", "NJO", 12, 40, 120, 60, 120, 120},
};

std::string test_name(const char* spell) {
  std::string name;
  for (const char* c = spell; *c; ++c)
    if (*c != ' ') name += *c;
  return name;
}

class EverySpell : public SpellTest, public ::testing::WithParamInterface<SpellCase> {};

TEST_P(EverySpell, WorksAtItsLevel) {
  const SpellCase& c = GetParam();
  igm().player.level = c.level;
  stock(9);
  cast(c.formula);
  EXPECT_TRUE(succeeded(c.name)) << link.sent();
  const PlayerRecord& player = igm().player;
  EXPECT_EQ(player.hit_points, c.hit_points);
  EXPECT_EQ(player.defense, c.defense);
  EXPECT_EQ(player.strength, c.strength);
  EXPECT_GE(igm().opponent.hit_points, c.opponent_least);
  EXPECT_LE(igm().opponent.hit_points, c.opponent_most);
  // The bonuses given are recorded with the minutes left.
  EXPECT_EQ(spell_state()[0], c.defense - 80);
  // A stamp is written only along with its bonus; without one it stays 0.
  EXPECT_EQ(spell_state()[1], c.defense != 80 ? 30 : 0);
  EXPECT_EQ(spell_state()[2], c.strength - 60);
  EXPECT_EQ(spell_state()[3], c.strength != 60 ? 30 : 0);
  EXPECT_EQ(spell_state()[4], 0);
  EXPECT_EQ(spell_state()[5], 0);
  // One use per letter.
  for (char letter = 'A'; letter <= 'P'; ++letter) {
    int mentions = 0;
    for (const char* f = c.formula; *f; ++f) mentions += *f == letter;
    // With nine uses in stock no slot runs empty, so the exact cost shows. BBPPL leaves 7 of B, 7
    // of P, 8 of L and 9 of the rest.
    EXPECT_EQ(uses_of(letter), 9 - mentions) << letter;
  }
}

TEST_P(EverySpell, FailsOneLevelBelow) {
  const SpellCase& c = GetParam();
  igm().player.level = static_cast<int16_t>(c.level - 1);
  stock(9);
  cast(c.formula);
  EXPECT_TRUE(failed()) << link.sent();
  const PlayerRecord& player = igm().player;
  // A failure costs at most half of the 40 points and may cost none, so both ends are allowed.
  EXPECT_LE(player.hit_points, 40);
  EXPECT_GE(player.hit_points, 20);
  EXPECT_EQ(player.defense, 80);
  EXPECT_EQ(player.strength, 60);
  EXPECT_EQ(igm().opponent.hit_points, 120);
  // Comparing the first two letters is enough, since no formula in the table repeats its first
  // letter further on: IIF leaves 7 of I, CAH leaves 8 of C.
  EXPECT_EQ(uses_of(c.formula[0]), 9 - 1 - (c.formula[1] == c.formula[0])) << "the reagents are gone";
}

INSTANTIATE_TEST_SUITE_P(Cases, EverySpell, ::testing::ValuesIn(kSpellCases),
                         [](const ::testing::TestParamInfo<SpellCase>& info) { return test_name(info.param.name); });

TEST_F(SpellTest, TheFormulaMayBeTypedInLowerCase) {
  stock(2);
  cast("ed");
  EXPECT_TRUE(succeeded("Light Healing"));
  EXPECT_EQ(igm().player.hit_points, 90);
}

TEST_F(SpellTest, LettersInAnotherOrderAreNoSpellAndStillSpendTheReagents) {
  stock(3);
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    g_srand(seed);
    igm().player.hit_points = 40;
    // Without this, failed() would find the message of the cast before and pass whatever this one
    // did.
    link.clear_sent();
    cast("DE");
    EXPECT_TRUE(failed());
    EXPECT_GE(igm().player.hit_points, 20);
    EXPECT_LE(igm().player.hit_points, 40);
  }
  EXPECT_EQ(uses_of('D'), 0) << "three casts took all the Fairy Wings";
  EXPECT_EQ(uses_of('E'), 0) << "and all the Bulbs of Garlic";
  // Taking the last use clears the item number too, so the search no longer finds the reagent at
  // all.
  EXPECT_EQ(CheckInventoryItem(reagent('D')), -1) << "their slots are empty";
}

TEST_F(SpellTest, AFailedSpellHurtsSomewhereUpToHalf) {
  stock(9);
  bool lost_some = false;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    g_srand(seed);
    igm().player.hit_points = 40;
    cast("EEE");
    // The loss is drawn at random and may be nothing, so the test asks only that at least one cast
    // hurt.
    lost_some = lost_some || igm().player.hit_points < 40;
    EXPECT_GE(igm().player.hit_points, 20);
  }
  EXPECT_TRUE(lost_some);
  // Half of 1 rounds down to 0, so a failed spell cannot bring the caller to 0 hit points.
  igm().player.hit_points = 1;
  cast("A");
  EXPECT_EQ(igm().player.hit_points, 1) << "one hit point is never lost";
}

struct MissingCase {
  const char* name;
  const char* formula;
  int16_t garlic_uses;  // the Bulb of Garlic's; the other reagents have 3
};

// D comes first in these formulas and is in the pack, so D keeping its 3 uses shows that the whole
// formula is checked before anything is spent.
const MissingCase kMissingCases[] = {
    {"AReagentNotInThePack", "DE", 0},
    {"ALetterThatNamesNoReagent", "DQ", 3},
    {"ABlank", "D E", 3},
    {"ADigit", "D1", 3},
};

class MissingReagent : public SpellTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingReagent, SpendsNothingAndHurtsNobody) {
  stock(3);
  // Clearing the item number takes the garlic out of the pack; the other rows keep the 3 uses that
  // stock gave.
  if (GetParam().garlic_uses == 0) igm().player.inventory['E' - 'A'] = 0;
  cast(GetParam().formula);
  EXPECT_TRUE(sent_has("You do not have one of the needed reagents!"));
  EXPECT_FALSE(failed());
  EXPECT_EQ(uses_of('D'), 3);
  EXPECT_EQ(igm().player.hit_points, 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingReagent, ::testing::ValuesIn(kMissingCases),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST_F(SpellTest, AnEmptyFormulaCancels) {
  stock(3);
  // Enter alone must end the cast without a box; a box would take the marker key as its answer.
  type_keys("\r#");
  CastSpell();
  EXPECT_EQ(od_get_key(true), '#');
  EXPECT_FALSE(failed());
  EXPECT_EQ(igm().player.hit_points, 40);
}

TEST_F(SpellTest, LightHealingAtFullHealthChangesNothingButTheReagents) {
  stock(3);
  igm().player.hit_points = 200;
  cast("ED");
  EXPECT_TRUE(succeeded("Light Healing"));
  // 200 + 50 is cut to the maximum of 200, yet the spell counts as cast and its reagents are
  // spent.
  EXPECT_EQ(igm().player.hit_points, 200);
  EXPECT_EQ(uses_of('E'), 2);
}

TEST_F(SpellTest, HealingLeavesPointsPastTheMaximumInPlace) {
  stock(3);
  // Already above the maximum, so limiting the sum to 200 would take 30 points away; healing must
  // not lower them.
  igm().player.hit_points = 230;  // a potion healed past the maximum
  cast("ED");
  EXPECT_EQ(igm().player.hit_points, 230);
}

TEST_F(SpellTest, AReagentNamedTwiceIsSpentTwiceFromItsFirstSlot) {
  stock(1);
  igm().player.inventory[16] = reagent('D');  // a second slot of Fairy Wings
  igm().player.inventory_uses[16] = 5;
  igm().player.level = 6;
  cast("DDHJ");
  // The single use in slot 3 is enough for both letters D. The slot ends at 0, not at -1, and the
  // second D does not move on to slot 16.
  EXPECT_TRUE(succeeded("Invisibility"));
  EXPECT_EQ(igm().player.inventory['D' - 'A'], 0) << "the first slot is emptied";
  EXPECT_EQ(igm().player.inventory_uses['D' - 'A'], 0);
  EXPECT_EQ(igm().player.inventory_uses[16], 5) << "the second slot is not touched";
}

TEST_F(SpellTest, TheReagentsAreListedInTwoColumns) {
  caller_ansi();
  // Zero uses with the item still in its slot, to show that such a reagent is listed with a count
  // of 0.
  stock(0);
  igm().player.inventory_uses[0] = 7;
  igm().player.inventory_uses[15] = 12;
  type_keys("\r");
  CastSpell();
  EXPECT_EQ(row_text(3).substr(3, 23), "A Belladona Sprig ( 7) ");
  EXPECT_EQ(row_text(3).substr(52), "B Dragon Claw     ( 0)");
  // P is the sixteenth reagent, so it stands in the right column of the eighth line. The lines are
  // two rows apart, which gives row 3 + 2 * 7 = 17.
  EXPECT_EQ(row_text(17).substr(52), "P Snake Scales    (12)");
  EXPECT_EQ(attrib_at(3, 4), 0x0F);
  EXPECT_EQ(attrib_at(3, 6), 0x03);
  EXPECT_EQ(row_text(20), "To cast a spell, enter the letters of the reagents to be used");
  EXPECT_EQ(row_text(21), "in the spell (<Enter> Cancels):");
}

TEST_F(SpellTest, APlainCallerGetsTheReagentsLineByLine) {
  stock(2);
  type_keys("\r");
  CastSpell();
  EXPECT_TRUE(screen_shows("A Belladona Sprig ( 2)  B Dragon Claw     ( 2)"));
  EXPECT_TRUE(screen_shows("O Krutak Tree Sap ( 2)  P Snake Scales    ( 2)"));
}

TEST_F(SpellTest, TwoPlaneShiftsExpireTogetherBackToTheStartingDefense) {
  stock(5);
  cast("FGGI");
  od_control.user_timelimit = 29;
  cast("fggi");
  // The second cast takes its quarter of the defense already raised: 80 + 20 = 100, then 25 more.
  // The recorded bonus is the sum, 45, so a single subtraction later leads back to 80.
  EXPECT_EQ(igm().player.defense, 80 + 20 + 25);
  EXPECT_EQ(spell_state()[0], 45);
  EXPECT_EQ(spell_state()[1], 29) << "casting again renews the stamp";

  // One minute after the renewed stamp of 29, which is too soon; had the stamp stayed at 30, both
  // bonuses would end here.
  od_control.user_timelimit = 28;
  EXPECT_FALSE(ExpireSpells());
  EXPECT_EQ(igm().player.defense, 125);
  od_control.user_timelimit = 27;
  link.clear_sent();
  type_keys(" ");
  EXPECT_TRUE(ExpireSpells());
  EXPECT_TRUE(sent_has("One or more of your spells wore off."));
  EXPECT_EQ(igm().player.defense, 80);
  EXPECT_EQ(spell_state()[0], 0);
  EXPECT_EQ(spell_state()[1], 0);
}

struct ExpiryCase {
  const char* name;
  int16_t defense_stamp;
  int16_t strength_stamp;
  int minutes_left;
  int16_t defense_after;   // from 100, bonus 20
  int16_t strength_after;  // from 70, bonus 10
};

// A bonus ends once the minutes left are at least two below its stamp. With 28 left, a stamp of 30
// has run out and one of 29 has not. More minutes than the stamp, as in 45 against 30, make the
// difference negative and end nothing.
const ExpiryCase kExpiryCases[] = {
    {"OneMinuteLaterNothing", 30, 30, 29, 100, 70},
    {"TwoMinutesLaterBoth", 30, 30, 28, 80, 60},
    {"EachByItsOwnStamp", 30, 29, 28, 80, 70},
    {"LongAfter", 30, 29, 3, 80, 60},
    {"ACallerGivenMoreTime", 30, 30, 45, 100, 70},
};

class Expiry : public SpellTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(Expiry, TakesBackWhatRanOut) {
  const ExpiryCase& c = GetParam();
  igm().player.defense = 100;
  igm().player.strength = 70;
  spell_state()[0] = 20;
  spell_state()[1] = c.defense_stamp;
  spell_state()[2] = 10;
  spell_state()[3] = c.strength_stamp;
  od_control.user_timelimit = c.minutes_left;
  type_keys(" ");
  // One bonus running out is enough for the return value, the message and the pause; when nothing
  // ends, all three must be absent and the caller is not stopped.
  bool expected = c.defense_after != 100 || c.strength_after != 70;
  EXPECT_EQ(ExpireSpells(), expected);
  EXPECT_EQ(igm().player.defense, c.defense_after);
  EXPECT_EQ(igm().player.strength, c.strength_after);
  EXPECT_EQ(sent_has("One or more of your spells wore off."), expected);
  EXPECT_EQ(sent_has("Press a key to continue"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Expiry, ::testing::ValuesIn(kExpiryCases),
                         [](const ::testing::TestParamInfo<ExpiryCase>& info) { return info.param.name; });

TEST_F(SpellTest, EveryBonusIsReturnedAtTheEnd) {
  stock(5);
  igm().player.level = 10;
  cast("BBPPL");  // Fire Shield: defense and strength
  spell_state()[4] = 7;  // a hit-point bonus from elsewhere
  igm().player.hit_points = 47;
  // Takes back what is recorded whatever the minutes left: defense 106 - 26, strength 80 - 20, hit
  // points 47 - 7. It also clears the whole array.
  ReturnSpellBonuses();
  EXPECT_EQ(igm().player.defense, 80);
  EXPECT_EQ(igm().player.strength, 60);
  EXPECT_EQ(igm().player.hit_points, 40);
  for (int16_t value : spell_state()) EXPECT_EQ(value, 0);
}

TEST_F(SpellTest, ABonusNearTheTopOfItsFieldIsRecordedAsGiven) {
  stock(5);
  igm().player.defense = 32000;
  cast("FGGI");  // a quarter would pass 32767
  EXPECT_EQ(igm().player.defense, 32767);
  // A quarter of 32000 is 8000, but only 767 fits below 32767. Recording 8000 would make the
  // return take away more than was given and leave 24767.
  EXPECT_EQ(spell_state()[0], 767);
  ReturnSpellBonuses();
  EXPECT_EQ(igm().player.defense, 32000);
}

}  // namespace
