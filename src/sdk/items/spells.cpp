/*
 * Turns a typed string of reagent letters into a spell. CastSpell lists the reagents held,
 * CheckReagents resolves the letters to pack slots and spends them, and only then is the formula
 * matched against kSpells and the caller's level. Healing and attacks change the records at once.
 * Defense and strength bonuses are added to the player record and remembered, with the minutes
 * left, in the shared spell array, so that ExpireSpells or ReturnSpellBonuses can subtract the
 * same amount later. reset_spells only zeroes that array, so it must run while the record holds no
 * bonus.
 */
#include "sdk/items/spells.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "door/door.h"
#include "sdk/core/bounded.h"
#include "sdk/items/inventory.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"

const Reagent kReagents[kReagentCount] = {
    {'A', -17, "Belladona Sprig"}, {'B', -18, "Dragon Claw"},      {'C', -19, "Eye of Newt"},
    {'D', -20, "Fairy Wing"},      {'E', -21, "Bulb of Garlic"},   {'F', -22, "Incense Stick"},
    {'G', -23, "Night Mushroom"},  {'H', -24, "Quartz Dust"},      {'I', -25, "Wolfsbane Sprig"},
    {'J', -27, "Nightshade"},      {'K', -28, "Boktok Root"},      {'L', -29, "Spider Silk"},
    {'M', -30, "Toad Stools"},     {'N', -31, "Flower of Shryad"}, {'O', -32, "Krutak Tree Sap"},
    {'P', -13, "Snake Scales"},
};

// Tried in this order.
const Spell kSpells[kSpellCount] = {
    {1, "ED", "Light Healing", SpellEffect::Heal, 4, 0},
    {2, "CAH", "Fireball", SpellEffect::Attack, 4, 6},
    {3, "IIF", "Summon Wind", SpellEffect::Attack, 4, 5},
    {4, "BGG", "Burning Hands", SpellEffect::Attack, 3, 5},
    {5, "FGGI", "Plane Shift", SpellEffect::DefenseBonus, 4, 0},
    {6, "DDHJ", "Invisibility", SpellEffect::DefenseBonus, 3, 0},
    {7, "ICBB", "Increase Strength", SpellEffect::StrengthBonus, 3, 0},
    {8, "DGEE", "Cure Serious Wounds", SpellEffect::Heal, 2, 0},
    {9, "KAADI", "Lightning Bolt", SpellEffect::Attack, 2, 4},
    {10, "BBPPL", "Fire Shield", SpellEffect::DefenseAndStrength, 3, 3},
    {11, "JIAAPD", "Touch of Death", SpellEffect::Attack, 2, 2},
    {12, "NJO", "Confusion", SpellEffect::DefenseBonus, 2, 0},
};

namespace {

// Leaves room beyond the longest formula in kSpells, which has six letters.
constexpr int kFormulaLength = 10;
// The bonus pairs of `spell`: (bonus, stamp) for defense, strength, hit points.
enum BonusPair { DEFENSE_PAIR = 0, STRENGTH_PAIR = 1, HIT_POINT_PAIR = 2 };
constexpr int kBonusPairs = 3;
constexpr int kSpellMinutes = 2;  // a bonus lasts until the caller's minutes left fall this far

// The record's bonus pairs, kept beside the record so that every save leaves them out.
int16_t (&spell)[2 * kBonusPairs] = spell_state();

// Takes either case, and gives null for a character that names no reagent; CheckReagents treats
// that like a reagent the caller lacks. The cast to unsigned char is needed because toupper is
// undefined for negative values.
const Reagent* reagent_named(char letter) {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Reagent& reagent : kReagents) {
    if (reagent.letter == upper) return &reagent;
  }
  return nullptr;
}

// Counts the first slot holding the reagent and no other, which is also the slot CheckReagents
// spends from.
int quantity_of(const Reagent& reagent) {
  int slot = CheckInventoryItem(reagent.item);
  return slot < 0 ? 0 : igm().player.inventory_uses[slot];
}

int16_t& bonus_field(int pair) {
  PlayerRecord& player = igm().player;
  if (pair == DEFENSE_PAIR) return player.defense;
  if (pair == STRENGTH_PAIR) return player.strength;
  return player.hit_points;
}

// Adds amount to the pair's field and to its bonus, so that taking the bonus back restores the field
// exactly, and stamps it with the minutes left now.
void give_bonus(int pair, int64_t amount) {
  // The bonus takes the amount first and the field then gets only what the bonus took, so the two
  // stay equal even at the limits of int16_t. With a field of 32000 and an amount of 1000, only
  // 767 fits.
  int16_t& bonus = spell[2 * pair];
  int16_t& field = bonus_field(pair);
  int64_t fits = bounded<int16_t>(static_cast<int64_t>(field) + amount) - field;
  int64_t added = add_bounded(bonus, fits);
  add_bounded(field, added);
  // One stamp serves the whole sum, so a second cast renews the time of the first as well. Plane
  // Shift on a defense of 40 adds 10, and cast again adds 50 / 4 = 12: the defense is 62, the
  // bonus 22, and all 22 run out together.
  spell[2 * pair + 1] = bounded<int16_t>(od_control.user_timelimit);
}

// Clearing the pair after the subtraction makes a second call harmless to the field, since it then
// subtracts 0.
void take_back(int pair) {
  add_bounded(bonus_field(pair), -static_cast<int64_t>(spell[2 * pair]));
  spell[2 * pair] = 0;
  spell[2 * pair + 1] = 0;
}

void heal(int16_t divisor) {
  PlayerRecord& player = igm().player;
  // With a maximum of 100 and a divisor of 4, 30 hit points become 55 and 90 become 100. At 120
  // the result is 100, which the test below discards.
  int64_t healed = std::min<int64_t>(player.hit_points + player.max_hit_points / divisor, player.max_hit_points);
  // A caller already past the maximum (a potion may do that) keeps those points.
  if (healed > player.hit_points) player.hit_points = bounded<int16_t>(healed);
}

void attack(int16_t random_divisor, int16_t fixed_divisor) {
  PlayerRecord& opponent = igm().opponent;
  int16_t hp = opponent.hit_points;
  // Below zero the fixed part would turn negative and give points back: -12 / 6 is -2, and
  // subtracting that adds 2.
  if (hp <= 0) return;  // nothing left to take
  // Both parts come from the hit points before the blow. Fireball (4, 6) against 100 takes
  // g_rand(25) + 16.
  add_bounded(opponent.hit_points, -(static_cast<int64_t>(g_rand(static_cast<int16_t>(hp / random_divisor))) + hp / fixed_divisor));
}

void apply(const Spell& cast) {
  const PlayerRecord& player = igm().player;
  switch (cast.effect) {
    case SpellEffect::Heal:
      heal(cast.first);
      break;
    case SpellEffect::Attack:
      attack(cast.first, cast.second);
      break;
    case SpellEffect::DefenseBonus:
      give_bonus(DEFENSE_PAIR, player.defense / cast.first);
      break;
    case SpellEffect::StrengthBonus:
      give_bonus(STRENGTH_PAIR, player.strength / cast.first);
      break;
    case SpellEffect::DefenseAndStrength:
      give_bonus(DEFENSE_PAIR, player.defense / cast.first);
      give_bonus(STRENGTH_PAIR, player.strength / cast.second);
      break;
  }
}

// The whole formula must match in its order, in either case: ED heals, DE is no spell. A level
// that is too low gives null just as an unknown formula does, which is why the failure message
// names both causes.
const Spell* spell_cast_by(const char* formula) {
  for (const Spell& known : kSpells) {
    if (igm().player.level >= known.minimum_level && strcasecmp(formula, known.formula) == 0) return &known;
  }
  return nullptr;
}

void list_reagents() {
  for (int k = 0; k < kReagentCount; ++k) {
    const Reagent& reagent = kReagents[k];
    bool right = k % 2 == 1;
    if (od_control.user_ansi) {
      // Even indexes go left and odd ones right, two to a row: index 5 lands on row 7, column 53.
      // The sixteen reagents end on row 17, above the prompt on row 20.
      od_set_cursor(3 + 2 * (k / 2), right ? 53 : 4);
    } else if (right) {
      od_printf("  ");
    }
    od_printf("`bright white`%c `cyan`%-15.15s (%2d)%s", reagent.letter, reagent.name, quantity_of(reagent),
              right ? "\n\r" : "");
  }
}

}  // namespace

void CastSpell() {
  NodeUpkeep();
  g_clr_scr();
  g_send_file("ZEP_0007");
  list_reagents();
  if (od_control.user_ansi) {
    od_set_cursor(20, 1);
  } else {
    od_printf("\n\r\n\r");
  }
  od_printf("`cyan`To cast a spell, enter the letters of the reagents to be used\r\n");
  od_printf("`cyan`in the spell (`bright cyan`<Enter>`cyan` Cancels): `bright cyan`");
  char formula[kFormulaLength + 1] = {};
  od_input_str(formula, kFormulaLength, ' ', 127);
  if (formula[0] == '\0') return;
  // Spends the reagents before the formula is looked up; when one is missing, the cast ends here
  // at no cost.
  if (!CheckReagents(formula)) return;

  // The reagents are gone whether the spell works or not.
  if (const Spell* cast = spell_cast_by(formula)) {
    apply(*cast);
    std::snprintf(igm().prompt, sizeof igm().prompt, "the `bright cyan`%s`cyan` spell!", cast->name);
    PromptBox("You mix the reagents together and succesfully cast", igm().prompt, "ANY", PROMPT_MIDDLE);
    return;
  }
  PlayerRecord& player = igm().player;
  // A failed cast also hurts: at 40 hit points it takes g_rand(20).
  if (player.hit_points > 0) player.hit_points = static_cast<int16_t>(player.hit_points - g_rand(player.hit_points / 2));
  PromptBox("The spell failed!  You may not have a high enough", "level, or the formula was bad.  See the enchantress.",
            "ANY", PROMPT_MIDDLE);
}

int CheckReagents(const char* formula) {
  std::vector<int> slots;
  for (const char* letter = formula; *letter; ++letter) {
    const Reagent* reagent = reagent_named(*letter);
    int slot = reagent ? CheckInventoryItem(reagent->item) : -1;
    if (slot < 0) {
      PromptBox("You do not have one of the needed reagents!", "Press a key to continue", "ANY", PROMPT_MIDDLE);
      return 0;
    }
    // Slots are only gathered in this pass and spent in the next, so a missing reagent late in the
    // formula leaves the earlier ones untouched.
    slots.push_back(slot);
  }
  // A reagent named twice is spent twice from the same first slot.
  PlayerRecord& player = igm().player;
  for (int slot : slots) {
    if (--player.inventory_uses[slot] <= 0) {
      // Item number 0 is what marks a slot empty, so it is cleared together with the uses.
      player.inventory[slot] = 0;
      player.inventory_uses[slot] = 0;
    }
  }
  return 1;
}

bool ExpireSpells() {
  bool any = false;
  for (int pair = 0; pair < kBonusPairs; ++pair) {
    int16_t stamp = spell[2 * pair + 1];
    // The minutes left count down: a bonus stamped at 30 ends once 28 or fewer remain. A stamp of
    // 0 marks a pair with nothing to expire.
    if (stamp != 0 && stamp - kSpellMinutes >= od_control.user_timelimit) {
      take_back(pair);
      any = true;
    }
  }
  if (any) PromptBox("One or more of your spells wore off.", "Press a key to continue", "ANY", PROMPT_MIDDLE);
  return any;
}

void ReturnSpellBonuses() {
  for (int pair = 0; pair < kBonusPairs; ++pair) take_back(pair);
}

// spell is a reference to the array, not a pointer, so sizeof covers all six numbers.
void reset_spells() { std::memset(spell, 0, sizeof spell); }
