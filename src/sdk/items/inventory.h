// The caller's pack: twenty slots of the player record, shown as the letters A to T, each an item
// number (above 0 TREASURE.DAT, below 0 SPECIAL.DAT, 0 empty) and its uses left.
#pragma once

#include <cstdint>

constexpr int kPackSlots = 20;
// Special objects -6 and -7 are healing potions.
constexpr int16_t kHealingPotion = -6;
constexpr int16_t kGreaterHealingPotion = -7;

// The pack menu; the tournament's main menu passes three zeros, the only form there is. Returns 0.
int DropInventory(int mode, int x, int y);
// The gold and gems line and the twenty slots in two columns.
void DisplayInventory();
// An item's picture and its six lines of description.
void ViewObject(int item);
// Uses the item in slot 0 to 19: rolls its effects into the caller's record (saved with the next save).
void UseObject(int slot);
// The check for special objects: 1 when it refused the use, 0 otherwise.
int UseSpecialObject(int item);
// The first slot (0 to 19) that holds item, or -1.
int CheckInventoryItem(int item);
// Heals the caller for 10 x level gold a hit point, from gold on hand and then the bank. Mode 0 is the
// only mode.
void QuickHeal(int mode);
