// The pack: its menu and columns, looking at an item, using one, and the quick heal.
#include <gtest/gtest.h>

#include <string>

#include "door/kit.h"
#include "item_files.h"
#include "screen_fixture.h"
#include "sdk/items/inventory.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"

namespace {

using namespace item_test;

// Drives the pack through its public calls (DropInventory, ViewObject, UseObject, QuickHeal,
// CheckInventoryItem) with known item files and a known player record. A test fills slots with
// put, queues the keys, makes the call, and then checks the record and what was sent. Keys come
// first because the calls wait for them. Windows that close before the call returns are checked by
// replaying the sent bytes up to a given text, since the final screen no longer has them.
class PackTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WriteTestItems(dir);
    PlayerRecord& player = igm().player;
    // Full health is the starting point, so a test that needs a healing item to work must lower
    // the hit points first, or the item is refused.
    player.hit_points = player.max_hit_points = 100;
    player.defense = 40;
    player.strength = 30;
    player.charm = 10;
    player.gold = 1234;
    player.gems = 7;
    player.level = 3;
  }
  // Slots run from 0 to 19 and show as letters A to T. A positive item number is a record of
  // TREASURE.DAT, a negative one a record of SPECIAL.DAT, and 0 is an empty slot.
  static void put(int slot, int16_t item, int16_t uses) {
    igm().player.inventory[slot] = item;
    igm().player.inventory_uses[slot] = uses;
  }
  const std::string& sent() const { return link.sent(); }
  bool sent_has(const std::string& text) const { return sent().find(text) != std::string::npos; }
  // The caller's screen as it stood when `text` had just been sent (a window since removed still shows).
  door::ShadowScreen screen_when(const std::string& text) const {
    door::ShadowScreen screen;
    door::Emulator emulator;
    // The first occurrence counts, so a text sent twice gives the earlier screen. If the text was
    // never sent, the screen comes back blank and the caller's checks fail.
    size_t end = sent().find(text);
    if (end != std::string::npos) door::interpret(screen, emulator, sent().data(), end + text.size(), false);
    return screen;
  }
  static std::string text_of(const door::ShadowScreen& screen, int row) {
    std::string text;
    for (const door::Cell& c : screen.cells[row - 1]) text += static_cast<char>(c.ch);
    // On a blank row find_last_not_of returns npos, npos + 1 wraps to 0, and the whole row is
    // erased, which gives an empty string.
    return text.erase(text.find_last_not_of(' ') + 1);
  }
};

TEST_F(PackTest, TheMenuListsGoldGemsAndTwentySlotsInTwoColumns) {
  caller_ansi();
  put(0, kCharmAmulet, 3);
  // Slot 3 is letter D. Two slots share a row, even ones on the left and odd ones on the right, so
  // it lands on row 6 + 3 / 2 = 7, and slot 19 on row 6 + 9 = 15.
  put(3, -6, 12);
  put(19, kCursedHelm, 1);
  type_keys("\r");
  EXPECT_EQ(DropInventory(0, 0, 0), 0);
  EXPECT_EQ(row_text(1), "You carefully open your pack to examine your belongings.");
  EXPECT_EQ(row_text(2), "The following items are found (to see a description, choose that letter):");
  EXPECT_EQ(row_text(4), "  You have 1234 gold pieces and 7 gems on hand.");
  EXPECT_EQ(row_text(6), "  A) Charm Amulet         (03 Uses)  B) Empty");
  EXPECT_EQ(row_text(7), "  C) Empty                           D) Healing Potion       (12 Uses)");
  EXPECT_EQ(row_text(15), "  S) Empty                           T) Cursed Helm          (01 Uses)");
  EXPECT_EQ(row_text(17), "1) Use an item");
  EXPECT_EQ(row_text(18), "3) Cast a spell");
  EXPECT_EQ(row_text(20), "Press <Enter> to Return");
  EXPECT_EQ(attrib_at(6, 3), 0x0A);   // the letter
  EXPECT_EQ(attrib_at(6, 41), 0x08);  // "Empty" in dark grey
}

struct MenuKeyCase {
  const char* name;
  const char* keys;
  const char* shown;  // a text the keys lead to
};

// A space closes the message or the item's view, and the last Enter leaves the pack. In the spell
// case the first Enter is the empty formula that cancels the cast and the second leaves the pack.
const MenuKeyCase kMenuKeys[] = {
    {"LetterOfAnEmptySlot", "B \r", "There is nothing in that position"},
    {"LowerCaseLetterViews", "a \r", "Charm Amulet, line 6"},
    {"UseAskWhich", "1b \r", "Use which item (A - T) ?"},
    {"UseOfAnEmptySlot", "1b \r", "There is nothing in that position"},
    {"CastOpensTheReagents", "3\r\r", "To cast a spell, enter the letters of the reagents to be used"},
};

class PackMenuKeys : public PackTest, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(PackMenuKeys, LeadWhereTheySay) {
  put(0, kCharmAmulet, 3);
  type_keys(GetParam().keys);
  // Left over on purpose: if the keys before it were not used up exactly, the check after the call
  // reads something else.
  type_keys("#");
  DropInventory(0, 0, 0);
  EXPECT_TRUE(sent_has(GetParam().shown)) << sent();
  EXPECT_EQ(od_get_key(true), '#') << "Enter left the pack";
}

INSTANTIATE_TEST_SUITE_P(Cases, PackMenuKeys, ::testing::ValuesIn(kMenuKeys),
                         [](const ::testing::TestParamInfo<MenuKeyCase>& info) { return info.param.name; });

TEST_F(PackTest, ViewShowsThePictureAndTheDescriptionInAWindow) {
  caller_ansi();
  // The item's picture number, 4 for the amulet, picks the file: OBJS0004.ANS for a caller with
  // ANSI and OBJS0004.ASC for a plain one.
  dir.write("OBJS0004.ANS", "\x1b[2J\x1b[15;30HPICTURE-OF-AN-AMULET");
  type_keys("x");
  ViewObject(kCharmAmulet);
  // Taken at the prompt, while the window is still up. The capital C of Continue belongs to the
  // window; the plain caller's prompt has a small one.
  door::ShadowScreen waiting = screen_when("< Press any key to Continue >");
  EXPECT_NE(text_of(waiting, 1).find("You see before you..."), std::string::npos);
  EXPECT_EQ(text_of(waiting, 1)[4], '\xDA') << "the window's corner at column 5";
  // Index 6 is column 7. The six description lines fill rows 2 to 7 inside the frame, which leaves
  // row 8 for the bottom border.
  EXPECT_EQ(text_of(waiting, 2).substr(6, 20), "Charm Amulet, line 1");
  EXPECT_EQ(text_of(waiting, 7).substr(6, 20), "Charm Amulet, line 6");
  EXPECT_EQ(waiting.cells[1][6].attrib, 0x03);
  EXPECT_EQ(text_of(waiting, 8).substr(24, 29), "< Press any key to Continue >") << "set into the bottom border";
  EXPECT_EQ(text_of(waiting, 8)[4], '\xD4');
  EXPECT_EQ(text_of(waiting, 15).substr(29), "PICTURE-OF-AN-AMULET");
  // Closing the window has to restore what was under it, here an empty row 2, and not wipe the
  // picture on row 15.
  EXPECT_EQ(row_text(2), "") << "the window is gone, the picture stays";
  EXPECT_EQ(row_text(15).substr(29), "PICTURE-OF-AN-AMULET");
}

TEST_F(PackTest, ViewForAPlainCallerPrintsTheLinesAndPauses) {
  dir.write("OBJS0004.ASC", "A PLAIN AMULET\r\n");
  type_keys("x");
  ViewObject(kCharmAmulet);
  EXPECT_TRUE(screen_shows("A PLAIN AMULET"));
  EXPECT_TRUE(screen_shows("You see before you."));
  EXPECT_TRUE(screen_shows("Charm Amulet, line 6"));
  EXPECT_TRUE(screen_shows("< Press any key to continue >"));
}

TEST_F(PackTest, ItemTextsAreShownAsTheyStandNeverAsFormats) {
  // Name and descriptions carry conversions. Used as a format, they would make printf read
  // arguments that were not passed, %n would write to memory, and %% would shrink to a single
  // sign.
  TreasureRecord odd = Item("100% %s%n", 4);
  std::snprintf(odd.description[0], 80, "%s", "%s %d %n %% 100%");
  std::snprintf(odd.description[7], 80, "%s", "gone %s%n");
  dir.write("TREASURE.DAT", ItemFile({{1, odd}}));
  put(0, 1, 1);
  // One key for each wait: x closes the view, the space closes the message about the last use, and
  // Enter leaves the pack.
  type_keys("x \r");
  ViewObject(1);
  UseObject(0);
  DropInventory(0, 0, 0);
  EXPECT_TRUE(sent_has("%s %d %n %% 100%"));
  EXPECT_TRUE(sent_has("gone %s%n"));
}

TEST_F(PackTest, ADescriptionLineTooLongForTheWindowStaysInside) {
  caller_ansi();
  TreasureRecord wide = Item("Wide", 4);
  std::snprintf(wide.description[0], 80, "%s", std::string(79, 'W').c_str());
  dir.write("TREASURE.DAT", ItemFile({{1, wide}}));
  type_keys("x");
  ViewObject(1);
  // The 79 letters, the most the 80-byte field holds with its terminator, are cut to 68. They fill
  // columns 7 to 74, so the frame's right side still stands in column 75.
  EXPECT_EQ(text_of(screen_when("< Press any key to Continue >"), 2).substr(6), std::string(68, 'W') + "\xBA");
}

struct UseCase {
  const char* name;
  int16_t item;
  int16_t uses;
  int16_t hit_points;  // of 100
  const char* message;  // the box's first line
  int16_t uses_after;
  int16_t item_after;
};

// At full health a healing item is refused without spending a use; the elixir is refused too,
// although it also carries a die for the maximum. Other items are spent at any health. Spending
// the last use clears the slot's item number, but an item that already has no uses, or a negative
// count, is refused and stays in its slot.
const UseCase kUseCases[] = {
    {"PotionAtFullHealthIsRefused", -6, 4, 100, "You do not need to use a healing potion.", 4, -6},
    {"PotionWhenHurtIsUsed", -6, 4, 60, "The Healing Potion is a little spent.", 3, -6},
    {"LastChargeEmptiesTheSlot", -6, 1, 60, "The Healing Potion is all used up.", 0, 0},
    {"HealingItemAtFullHealthIsSaved", kElixir, 2, 100, "You are in perfect health, so using that now would be a waste.", 2, kElixir},
    {"ItemWithoutHealingAtFullHealth", kCharmAmulet, 2, 100, "The Charm Amulet is a little spent.", 1, kCharmAmulet},
    {"NoUsesLeft", kCharmAmulet, 0, 100, "The Charm Amulet may not be used this way.", 0, kCharmAmulet},
    {"NegativeUses", kCursedHelm, -2, 100, "The Cursed Helm may not be used this way.", -2, kCursedHelm},
};

class UseItem : public PackTest, public ::testing::WithParamInterface<UseCase> {};

TEST_P(UseItem, RefusesOrSpendsAUse) {
  const UseCase& c = GetParam();
  put(5, c.item, c.uses);
  igm().player.hit_points = c.hit_points;
  type_keys(" ");
  UseObject(5);
  EXPECT_TRUE(sent_has(c.message)) << sent();
  EXPECT_EQ(igm().player.inventory_uses[5], c.uses_after);
  EXPECT_EQ(igm().player.inventory[5], c.item_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, UseItem, ::testing::ValuesIn(kUseCases),
                         [](const ::testing::TestParamInfo<UseCase>& info) { return info.param.name; });

TEST_F(PackTest, UsesLeftAreTold) {
  put(0, kCharmAmulet, 3);
  type_keys(" ");
  UseObject(0);
  EXPECT_TRUE(sent_has("There are 2 uses left.  Press any key to continue")) << sent();
}

TEST_F(PackTest, AnEmptiedSlotListsAsEmptyAtOnce) {
  caller_ansi();
  put(0, -6, 1);
  // Below the maximum of 100, so that the potion is used and not refused; its single use then
  // empties slot A before the menu is drawn again.
  igm().player.hit_points = 50;
  type_keys("1a \r");
  DropInventory(0, 0, 0);
  EXPECT_EQ(row_text(6), "  A) Empty                           B) Empty");
}

TEST_F(PackTest, EffectsRollIntoTheRecord) {
  put(0, kCursedHelm, 5);
  put(1, kCharmAmulet, 5);
  put(2, -7, 5);
  // Five short of the maximum, so the potion is accepted. Its twelve dice must carry the points
  // past 100, which a cap at the maximum would prevent.
  igm().player.hit_points = 95;
  for (int slot : {0, 1, 2}) {
    type_keys(" ");
    UseObject(slot);
  }
  const PlayerRecord& player = igm().player;
  EXPECT_LT(player.defense, 40) << "negative dice lower the statistic";
  EXPECT_GE(player.defense, 40 - 150);
  EXPECT_LT(player.strength, 30);
  EXPECT_GT(player.charm, 10);
  EXPECT_LE(player.charm, 10 + 16);
  EXPECT_GT(player.hit_points, 100) << "a potion may heal past the maximum";
  EXPECT_EQ(player.max_hit_points, 100);
  EXPECT_EQ(player.gold, 1234);
}

TEST_F(PackTest, EffectsStopAtTheEndsOfTheirFields) {
  TreasureRecord cursed = Item("Very Cursed");
  // The lowest 16-bit count, whose negation, 32768, does not fit in 16 bits, so code that flips
  // the sign needs a wider type.
  cursed.defense_dice = -32768;
  TreasureRecord blessed = Item("Very Blessed");
  blessed.gold_dice = 32767;
  blessed.gem_dice = 32767;
  dir.write("TREASURE.DAT", ItemFile({{1, cursed}, {2, blessed}}));
  // Each start lies close to its field's end: 768 above the lowest defense, 83647 below the
  // highest gold, 767 below the highest gems. A sum stored without a limit would wrap to the
  // opposite sign.
  igm().player.defense = -32000;
  igm().player.gold = 2'147'400'000;
  igm().player.gems = 32000;
  put(0, 1, 1);
  put(1, 2, 1);
  type_keys("  ");
  UseObject(0);
  UseObject(1);
  EXPECT_EQ(igm().player.defense, -32768);
  EXPECT_EQ(igm().player.gold, 2'147'483'647);
  EXPECT_EQ(igm().player.gems, 32767);
}

TEST_F(PackTest, AnItemThatCannotBeReadIsNotUsed) {
  // TREASURE.DAT holds three records here, so number 99 lies past its end. The failed read must
  // come before the use is taken, which keeps the count at 3.
  put(0, 99, 3);
  type_keys(" ");
  UseObject(0);
  EXPECT_TRUE(sent_has("HAS NO ITEM 99"));
  EXPECT_EQ(igm().player.inventory_uses[0], 3);
}

TEST_F(PackTest, CheckInventoryItemFindsTheFirstSlot) {
  put(4, -21, 2);
  put(9, -21, 5);
  // The lowest slot wins, and a missing item gives -1, because 0 is a valid slot.
  EXPECT_EQ(CheckInventoryItem(-21), 4);
  EXPECT_EQ(CheckInventoryItem(-20), -1);
}

struct HealCase {
  const char* name;
  int16_t level;
  int16_t hit_points;  // of 80
  int32_t gold;
  int32_t bank;
  int16_t hit_points_after;
  int32_t gold_after;
  int32_t bank_after;
  const char* text;
};

// Level 2: 20 gold a point; 30 missing points cost 600.
const HealCase kHealCases[] = {
    {"Healthy", 2, 80, 1000, 0, 80, 1000, 0, "You look healthy to me!"},
    {"PastTheMaximum", 2, 95, 1000, 0, 95, 1000, 0, "You look healthy to me!"},
    {"EnoughGold", 2, 50, 1000, 500, 80, 400, 500, "You spent 600 gold to heal 30 hit points. ( 80 of 80)."},
    {"ExactlyEnoughGold", 2, 50, 600, 0, 80, 0, 0, "You spent 600 gold to heal 30 hit points."},
    {"GoldAndBank", 2, 50, 200, 1000, 80, 0, 600, "400 gold was withdrawn from your bank account for the healing."},
    {"NotEnough", 2, 50, 150, 100, 62, 0, 0, "You spent 250 gold to heal 12 hit points. ( 62 of 80)."},
    {"NothingAtAll", 2, 50, 0, 0, 50, 0, 0, "You spent 0 gold to heal 0 hit points."},
    {"NotEnoughFromTheBank", 2, 50, 0, 39, 51, 0, 0, "39 gold was withdrawn from your bank account"},
};

class QuickHealCases : public PackTest, public ::testing::WithParamInterface<HealCase> {};

TEST_P(QuickHealCases, PaysFromGoldThenBank) {
  const HealCase& c = GetParam();
  PlayerRecord& player = igm().player;
  player.level = c.level;
  player.max_hit_points = 80;
  player.hit_points = c.hit_points;
  player.gold = c.gold;
  player.bank = c.bank;
  // Gold goes first and the bank pays the rest: a cost of 600 with 200 on hand takes 400 from the
  // bank. When both together fall short, all of it is taken and the points are rounded down: 150 +
  // 100 = 250 buys 250 / 20 = 12 points, and the 10 gold left over is spent as well.
  QuickHeal(0);
  EXPECT_EQ(player.hit_points, c.hit_points_after);
  EXPECT_EQ(player.gold, c.gold_after);
  EXPECT_EQ(player.bank, c.bank_after);
  EXPECT_TRUE(screen_shows(c.text)) << sent();
  // Checked both ways: the withdrawal line must appear when the bank paid and must be absent when
  // gold alone was enough or nothing needed healing.
  bool bank_used = c.bank_after < c.bank;
  EXPECT_EQ(screen_shows("withdrawn from your bank"), bank_used);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickHealCases, ::testing::ValuesIn(kHealCases),
                         [](const ::testing::TestParamInfo<HealCase>& info) { return info.param.name; });

TEST_F(PackTest, QuickHealOfAStrongCharacterIsWorkedOutWide) {
  PlayerRecord& player = igm().player;
  player.level = 32000;
  player.max_hit_points = 32000;
  player.hit_points = 0;
  // Gold and bank together make 4 billion, so their sum, like the cost, needs more than 32 bits.
  player.gold = 2'000'000'000;
  player.bank = 2'000'000'000;
  QuickHeal(0);  // the cost, 10.24 billion, passes what 32 bits hold
  EXPECT_EQ(player.gold, 0);
  EXPECT_EQ(player.bank, 0);
  EXPECT_EQ(player.hit_points, 12500);  // 4 billion / 320000
}

}  // namespace
