// The pack menu: the pack shown, an item looked at or used, a spell cast. It calls on the pack
// (inventory.h) and the spells (spells.h), which need nothing of it.
#pragma once

// The tournament's main menu passes three zeros, the only form there is. Returns 0.
int DropInventory(int mode, int x, int y);
