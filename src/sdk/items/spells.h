// Spells cast from the pack by a formula of reagent letters, and the timed bonuses they leave.
#pragma once

#include <cstdint>

// A reagent: a special object in the pack, named in formulas by its letter.
struct Reagent {
  char letter;
  int16_t item;
  const char* name;
};
constexpr int kReagentCount = 16;
extern const Reagent kReagents[kReagentCount];

// What a spell does.
enum class SpellEffect {
  Heal,               // hit_points += max_hit_points / first, never past the maximum
  Attack,             // the opponent loses g_rand(hp / first) + hp / second
  DefenseBonus,       // a timed defense bonus of defense / first
  StrengthBonus,      // a timed strength bonus of strength / first
  DefenseAndStrength  // a defense bonus of defense / first, then a strength bonus of strength / second
};
struct Spell {
  int16_t minimum_level;
  const char* formula;
  const char* name;
  SpellEffect effect;
  int16_t first;
  int16_t second;
};
constexpr int kSpellCount = 12;
extern const Spell kSpells[kSpellCount];

// The cast screen of the pack menu: the reagents held, the formula, the spell or its failure.
void CastSpell();
// Checks that every letter of formula names a reagent in the pack, then spends one use per letter.
// 1 when all were there; 0, with a message and nothing spent, otherwise.
int CheckReagents(const char* formula);

// The life watch's expiry step: every bonus whose stamp lies 2 or more minutes above the caller's
// minutes left (as the kit now counts them) is taken back, with one notice for all. True when any was.
bool ExpireSpells();
// Takes back every bonus still in force (the end of a visit, however it ends).
void ReturnSpellBonuses();

// The timed bonuses in force are `spell_state()` (sdk/records/player.h). Forgets every bonus without taking it back: the start of a visit, when none can be in force.
void reset_spells();
