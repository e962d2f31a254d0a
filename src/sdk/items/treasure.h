// The host game's item files: TREASURE.DAT (items, numbers above 0) and SPECIAL.DAT (special objects,
// numbers below 0), each a 2-byte header and then records of 701 bytes, and the dice of item effects.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/core/types.h"

constexpr int kTreasureHeaderSize = 2;
constexpr int kTreasureRecordSize = 701;

// The record's fields from its 701 bytes, and back. Texts that fill their field without a NUL are
// ended at the field's last byte.
void read_treasure_record(const unsigned char* bytes, TreasureRecord& record);
void write_treasure_record(const TreasureRecord& record, unsigned char* bytes);

// The file that holds an item: TREASURE.DAT above 0, SPECIAL.DAT for 0 and below (module directory).
std::string treasure_file(int item);

// Loads record |item| of the item's file into igm().current_treasure; 1 when loaded. A missing file, a
// failed open or a record the file does not hold whole is reported on screen and in the log, gives 0
// and leaves an empty record (no name, no effects), never the one loaded before.
int GetTreasureData(int item);

// The sum of |count| draws of g_rand(sides), negated for a count below 0; 0 for a count of 0.
int32_t DieRoll(int count, int sides);
