/*
 * Runs the pack screen, where the caller looks at items, uses them or casts a spell, and sells
 * healing for gold. DropInventory redraws the pack and handles one key at a time until Enter. Item
 * data arrives in the shared igm().current_treasure, which the next lookup may overwrite, so
 * ViewObject and UseObject work from their own copy. A slot is one index into two arrays of the
 * player record, item number and uses left, and item number 0 marks it empty. Functions here
 * change that record in memory and do not write it to disk themselves.
 */
#include "sdk/items/inventory.h"

#include <algorithm>
#include <cstdio>

#include "door/door.h"
#include "sdk/core/bounded.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "sdk/items/spells.h"
#include "sdk/items/treasure.h"

namespace {

constexpr const char* kMenuLines[] = {
    "`Dark green`You carefully open your pack to examine your belongings.\n\r",
    "`Dark green`The following items are found (to see a description, choose that letter):\n\r\n\r",
};
constexpr const char* kMenuChoices[] = {
    "\n\r`bright green`1`Dark green`) Use an item\n\r",
    "`bright green`3`Dark green`) Cast a spell\n\r",
    "\n\rPress `bright green`<Enter>`Dark green` to Return\n\r",
    "\n\r",
};
// A letter's position is its slot number, A for 0 up to T for 19. The key checks spell out 'A' and
// 'T', so they, this string and kPackSlots have to agree.
constexpr const char* kSlotLetters = "ABCDEFGHIJKLMNOPQRST";
constexpr const char* kPressAnyKey = "Press any key to continue";

// The description window of ViewObject: six lines inside, the key prompt set into its bottom border
// (a window ending on row 7 would have the sixth line written over that border).
constexpr int kViewLeft = 5, kViewTop = 1, kViewRight = 75, kViewBottom = 8;
constexpr int kViewPromptRow = 8, kViewPromptColumn = 25;
constexpr int kViewTextColumn = 7;
// 75 - 7 = 68 characters fill columns 7 to 74 and stop just short of the border in column 75.
constexpr int kViewLineWidth = kViewRight - kViewTextColumn;  // a longer line would cross the border
constexpr int kDescriptionLines = 6;
constexpr int kDescriptionAttrib = 3;

bool is_enter(char key) { return key == '\r' || key == '\n'; }

void nothing_there() {
  PromptBox("`green`There is nothing in that position", "`green`Press any key to continue", "ANY", PROMPT_MIDDLE);
}

// Item number of a slot letter, or 0 for an empty slot.
int16_t item_in(int slot) { return igm().player.inventory[slot]; }

void show_slot(int slot) {
  const PlayerRecord& player = igm().player;
  char letter = kSlotLetters[slot];
  // Two slots share a row: an even slot leaves the line open and the odd one after it ends it, so
  // A and B stand side by side.
  const char* line_end = slot % 2 == 1 ? "\n\r" : "";
  if (player.inventory[slot] == 0) {
    // The 30 columns match a filled slot, 20 for the name and 10 for the bracketed count of uses,
    // which keeps the right-hand column straight beside an empty slot.
    od_printf("  `bright green`%c`green`) `bright black`%-30.30s%s", letter, "Empty", line_end);
    return;
  }
  GetTreasureData(player.inventory[slot]);
  od_printf("  `bright green`%c`green`) `bright green`%-20.20s`green` (`bright green`%2.2d`green` Uses)%s", letter,
            igm().current_treasure.name, player.inventory_uses[slot], line_end);
}

void draw_pack_menu() {
  g_clr_scr();
  g_send_file("Empty");
  if (od_control.user_ansi) od_set_cursor(1, 1);
  for (const char* line : kMenuLines) od_printf("%s", line);
  DisplayInventory();
  for (const char* line : kMenuChoices) od_printf("%s", line);
}

void use_chosen_item() {
  char key = PromptBox("`green`Use which item (`bright green`A`green` -`bright green` T`green`) ?", "",
                       kSlotLetters, PROMPT_MIDDLE);
  // Any key but a slot letter cancels. The test also keeps the index worked out below within 0 to
  // 19.
  if (key < 'A' || key > 'T') return;
  int slot = key - 'A';
  if (item_in(slot) == 0) {
    nothing_there();
    return;
  }
  UseObject(slot);
}

void view_description_window(const TreasureRecord& item) {
  void* window = od_window_create(kViewLeft, kViewTop, kViewRight, kViewBottom, "You see before you...", 9, 11, 0, 0);
  for (int line = 1; line <= kDescriptionLines; ++line) {
    od_set_attrib(kDescriptionAttrib);
    od_set_cursor(kViewTop + line, kViewTextColumn);
    od_printf("%.*s", kViewLineWidth, item.description[line - 1]);
  }
  od_set_attrib(kDescriptionAttrib);
  od_set_cursor(kViewPromptRow, kViewPromptColumn);
  od_printf("< Press any key to Continue >");
  od_get_key(true);
  // The description is printed even when no window could be made; only the removal depends on
  // having one.
  if (window) od_window_remove(window);
}

void view_description_plain(const TreasureRecord& item) {
  od_printf("`green`You see before you.\n\r\n\r");
  for (int line = 0; line < kDescriptionLines; ++line) {
    od_set_attrib(kDescriptionAttrib);
    od_printf("%s\n\r", item.description[line]);
  }
  g_pause();
}

// The effects of one use, in their order; hit points may pass the maximum.
void apply_effects(const TreasureRecord& item) {
  PlayerRecord& player = igm().player;
  add_bounded(player.defense, DieRoll(item.defense_dice, 50));
  add_bounded(player.strength, DieRoll(item.strength_dice, 50));
  add_bounded(player.hit_points, DieRoll(item.hit_point_dice, 50));
  add_bounded(player.max_hit_points, DieRoll(item.max_hit_point_dice, 50));
  add_bounded(player.charm, DieRoll(item.charm_dice, 8));
  add_bounded(player.gold, DieRoll(item.gold_dice, 8));
  add_bounded(player.gems, DieRoll(item.gem_dice, 8));
  add_bounded(player.experience, DieRoll(item.experience_dice, 8));
}

}  // namespace

int DropInventory(int /*mode*/, int /*x*/, int /*y*/) {
  for (;;) {
    NodeUpkeep();
    draw_pack_menu();
    char key = GetMenu();
    // Enter alone leaves the loop. A key that matches no branch below simply brings the menu up
    // again.
    if (is_enter(key)) return 0;
    if (key >= 'A' && key <= 'T') {
      int16_t item = item_in(key - 'A');
      if (item == 0) {
        nothing_there();
      } else {
        ViewObject(item);
      }
    } else if (key == '1') {
      use_chosen_item();
    } else if (key == '3') {
      CastSpell();
    }
  }
}

void DisplayInventory() {
  const PlayerRecord& player = igm().player;
  od_printf("  `green`You have `bright green`%ld`green` gold pieces and `bright green`%d`green` gems on hand.\n\r\n\r",
            static_cast<long>(player.gold), player.gems);
  for (int slot = 0; slot < kPackSlots; ++slot) show_slot(slot);
}

void ViewObject(int item) {
  if (!GetTreasureData(item)) {
    g_pause();  // the error stays in view until the caller has read it
    return;
  }
  TreasureRecord shown = igm().current_treasure;
  g_clr_scr();
  char picture[16];
  // Picture 7 becomes OBJS0007. The 16 bytes hold even the longest int: 4 letters, 11 characters
  // with the sign, and the closing NUL.
  std::snprintf(picture, sizeof picture, "OBJS%4.4d", shown.picture);
  g_send_file(picture);
  if (od_control.user_ansi) od_set_cursor(1, 1);
  // The window is drawn by placing the cursor, so it is kept for ANSI and RIP terminals; others
  // get the same six lines as scrolling text.
  if (od_control.user_ansi || od_control.user_rip) {
    view_description_window(shown);
  } else {
    view_description_plain(shown);
  }
}

void UseObject(int slot) {
  // Only the range is checked here, before the slot is used as an index. An empty slot is turned
  // away earlier, in use_chosen_item, so another caller has to make that check itself.
  if (slot < 0 || slot >= kPackSlots) return;
  PlayerRecord& player = igm().player;
  int16_t item = player.inventory[slot];
  if (!GetTreasureData(item)) {
    g_pause();
    return;
  }
  TreasureRecord used = igm().current_treasure;
  // Items with a negative number get an extra check first. A result of 1 means the use was refused
  // and the caller told why, so no use is spent; with 0 the item goes on through the ordinary
  // steps below.
  if (item < 0 && UseSpecialObject(item) == 1) return;
  // An item can lie in the pack with no uses at all. It is refused but stays in its slot, unlike
  // one whose last use is spent below.
  if (player.inventory_uses[slot] <= 0) {
    std::snprintf(igm().prompt, sizeof igm().prompt, "The `bright cyan`%s`cyan` may not be used this way.", used.name);
    PromptBox(igm().prompt, kPressAnyKey, "ANY", PROMPT_MIDDLE);
    return;
  }
  // This comes before any effect, so a refusal costs no use. It holds back the whole item: one
  // that heals and also adds strength cannot be used for the strength at full health.
  if (used.hit_point_dice > 0 && player.hit_points >= player.max_hit_points) {
    PromptBox("You are in perfect health, so using that now would be a waste.",
              "Save it for when you are hurt.  Press any key to continue", "ANY", PROMPT_MIDDLE);
    return;
  }
  apply_effects(used);
  --player.inventory_uses[slot];
  // The last use empties the slot, and number and count are cleared together, since the number 0
  // is what the other functions take as empty. A count of 1 ends here; a count of 3 drops to 2 and
  // goes on to the message below.
  if (player.inventory_uses[slot] <= 0) {
    player.inventory[slot] = 0;
    player.inventory_uses[slot] = 0;
    PromptBox(used.description[7], kPressAnyKey, "ANY", PROMPT_MIDDLE);
    return;
  }
  std::snprintf(igm().prompt, sizeof igm().prompt, "There are `bright cyan`%d`cyan` uses left.  Press any key to continue",
                player.inventory_uses[slot]);
  // Description entries 0 to 5 are the text ViewObject shows; entry 6 is the message for a use
  // that leaves more, and entry 7 the one for the last use.
  PromptBox(used.description[6], igm().prompt, "ANY", PROMPT_MIDDLE);
}

// Only decides whether the use may go on: it changes nothing in the record and leaves effects,
// count and closing message to UseObject.
int UseSpecialObject(int item) {
  const PlayerRecord& player = igm().player;
  bool potion = item == kHealingPotion || item == kGreaterHealingPotion;
  if (potion && player.hit_points >= player.max_hit_points) {
    PromptBox("You do not need to use a healing potion.", kPressAnyKey, "ANY", PROMPT_MIDDLE);
    return 1;
  }
  return 0;
}

// Gives the first slot holding the item, or -1 when there is none. Asking for item 0 finds the
// first empty slot.
int CheckInventoryItem(int item) {
  for (int slot = 0; slot < kPackSlots; ++slot) {
    if (igm().player.inventory[slot] == item) return slot;
  }
  return -1;
}

// Heals every missing point when pouch and bank together can pay, otherwise as many as they cover.
// The pouch is emptied before the bank is touched.
void QuickHeal(int /*mode*/) {
  PlayerRecord& player = igm().player;
  if (player.hit_points >= player.max_hit_points) {
    od_printf("`Dark Green`You look healthy to me!\n\r");
    return;
  }
  // Worked out wide: level x missing points x 10 passes 32 bits for a strong enough character. Money
  // below 0 (a damaged record) pays nothing, and a level below 1 heals for nothing rather than pays.
  const int64_t price_per_point = std::max<int64_t>(player.level, 0) * 10;
  const int64_t missing = static_cast<int64_t>(player.max_hit_points) - player.hit_points;
  const int64_t cost = price_per_point * missing;
  const int64_t on_hand = std::max<int32_t>(player.gold, 0);
  const int64_t in_bank = std::max<int32_t>(player.bank, 0);
  int64_t from_hand = 0, from_bank = 0, healed = missing;
  // At level 3 a point costs 30, so 12 missing points cost 360. With 100 on hand and 300 in the
  // bank, 100 comes from the pouch and 260 from the bank.
  if (on_hand >= cost) {
    from_hand = cost;
  } else if (on_hand + in_bank >= cost) {
    from_hand = on_hand;
    from_bank = cost - on_hand;
  } else {
    // With 70 on hand, 30 in the bank and a price of 30, all 100 is taken and 3 points are healed.
    // The price cannot be 0 here: the cost would then be 0 too, and the first branch would have
    // taken it.
    from_hand = on_hand;
    from_bank = in_bank;
    healed = (on_hand + in_bank) / price_per_point;  // the remainder buys nothing
  }
  // A balance below 0 was counted as 0 above, so nothing is drawn from it and it keeps its value.
  player.bank = bounded<int32_t>(player.bank - from_bank);
  player.gold = bounded<int32_t>(player.gold - from_hand);
  add_bounded(player.hit_points, healed);
  od_printf("`Dark Green`You spent`Bright Green` %ld `dark green`gold to heal `Bright green`%d `dark green`hit points. "
            "(`Bright green` %d`Dark green` of `Bright green`%d`Dark Green`).\n\r",
            static_cast<long>(from_hand + from_bank), static_cast<int>(healed), player.hit_points, player.max_hit_points);
  if (from_bank > 0) {
    od_printf("`Bright Green`%ld`dark green` gold was withdrawn from your bank account for the healing.\n\r",
              static_cast<long>(from_bank));
  }
}
