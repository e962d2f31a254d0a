// The Sibyl's hoard in SIBYL.DAT: what dying players leave behind and the price of a resurrection.
#pragma once

#include <cstdint>

enum SibylMode : int { SIBYL_DEPOSIT = 0, SIBYL_ROB = 1 };

constexpr int32_t kHoardGoldLimit = 10000000;
constexpr int16_t kHoardGemsLimit = 3000;

// Deposits gold and gems (mode 0; a deposit that would pass a limit halves the hoard instead), or robs
// the hoard (any other mode) for `player` (to_npc 0, shown) or `npc` (to_npc 1, silent). The read and
// the write are one locked step, so a deposit or robbery on another node is never lost.
void UpdateSibyl(int32_t gold, int16_t gems, int mode, int to_npc);
// The hoard as it stands (shared read); 0 gold and 0 gems when there is none yet.
void ReadSibylHoard(int32_t& gold, int16_t& gems);
