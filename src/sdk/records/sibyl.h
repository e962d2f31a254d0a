// The Sibyl's hoard in SIBYL.DAT (module directory, shared with the host game's other modules): what
// dying players and non-player characters leave behind and what resurrections cost, robbed by the bold.
#pragma once

#include <cstdint>

enum SibylMode : int { SIBYL_DEPOSIT = 0, SIBYL_ROB = 1 };

// The hoard never holds more than these: a deposit that would pass a limit halves that part instead.
constexpr int32_t kSibylGoldLimit = 10'000'000;
constexpr int16_t kSibylGemsLimit = 3000;

// mode SIBYL_DEPOSIT adds gold and gems to the hoard; any other mode robs it of a random share, which goes
// to `player` (to_npc 0, and the caller is told) or to `npc` (to_npc 1, nothing shown). The hoard is read
// and written in one exclusive open, so no deposit or robbery of another node in between is lost. False,
// with the hoard and the records unchanged, when SIBYL.DAT could not be opened or written.
bool UpdateSibyl(int32_t gold, int16_t gems, int mode, int to_npc);
// The hoard as it stands (shared read); 0 gold and 0 gems when there is none yet.
void ReadSibylHoard(int32_t& gold, int16_t& gems);
