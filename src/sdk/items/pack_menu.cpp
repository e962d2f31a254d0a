/*
 * Runs the pack screen as a loop: draw, wait for one key, act on it and draw again, until Enter
 * ends it. A letter shows the item in that slot, while 1 asks for a letter and uses that item, and
 * 3 opens the spell screen. Slots are read straight from the shared player record, so each pass
 * shows what the last action left.
 */
#include "sdk/items/pack_menu.h"

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/items/inventory.h"
#include "sdk/items/spells.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"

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

bool is_enter(char key) { return key == '\r' || key == '\n'; }

void nothing_there() {
  PromptBox("`green`There is nothing in that position", "`green`Press any key to continue", "ANY", PROMPT_MIDDLE);
}

// Item number of a slot letter, or 0 for an empty slot.
int16_t item_in(int slot) { return igm().player.inventory[slot]; }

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
  // Keeps the index within the twenty slots when the prompt ends with some other key: A gives slot
  // 0 and T slot 19.
  if (key < 'A' || key > 'T') return;
  int slot = key - 'A';
  if (item_in(slot) == 0) {
    nothing_there();
    return;
  }
  UseObject(slot);
}

}  // namespace

int DropInventory(int /*mode*/, int /*x*/, int /*y*/) {
  for (;;) {
    // Runs before the drawing, so that changes brought by other nodes' actions are already in the
    // pack shown.
    NodeUpkeep();
    draw_pack_menu();
    char key = GetMenu();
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
