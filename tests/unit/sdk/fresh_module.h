// The module as a fresh process has it: igm() and the state that files keep for themselves (the random
// generator, the spells in force, the item loaded last). Every test of the module starts from here.
#pragma once

#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/items/spells.h"
#include "sdk/items/treasure.h"

inline void fresh_module() {
  igm() = Module{};
  reset_random();
  reset_spells();
  reset_current_treasure();
}
