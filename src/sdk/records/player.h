// The caller's LORD record, the host game's extension record and CURRENT.DAY.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/core/types.h"

constexpr int kLordRecordSize = 236;
constexpr int kExtensionRecordSize = 720;

// Where a record lives.
enum RecordSource : int {
  SOURCE_PLAYER = 0,  // PLAYER.DAT (info path) + PLAYERS.INV (module directory)
  SOURCE_NPC = 1,     // NPC.DAT + NPCS.INV (module directory)
};

// Returns 0 when done (also after a reported open failure), -1 for an invalid account.
int16_t GetPlayerInfo(PlayerRecord& record, int16_t account, int source);
// The same read of a LORD player for a list that names many: an account the file does not hold (LORD
// was reset, the lists were not) is -1 without the invalid-account message in the middle of the list.
int16_t GetListedPlayerInfo(PlayerRecord& record, int16_t account);
// Saves the record and its extension; false, after the failure is shown and logged, when any of it
// did not reach the disk whole.
bool WritePlayerInfo(PlayerRecord& record, int16_t account, int source);
// The timed bonuses of the spells in force, `spell`: three pairs of a bonus and its stamp (defense,
// strength, hit points), a stamp being the caller's minutes left when the bonus was last given. The
// caller's record carries them for the visit only, so every save leaves them out; the spells give and
// take them, and a test sets and reads them here.
int16_t (&spell_state())[6];

// text without LORD colour codes (a backquote and the character after it).
std::string strip(const char* text);
// Whether part occurs in text, without regard to case.
bool g_strstr(const char* text, const char* part);
