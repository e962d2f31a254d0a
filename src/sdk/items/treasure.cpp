/*
 * Fetches one item record by number from the host's item files and rolls the dice for item
 * effects. GetTreasureData picks the file by the sign of the number, reads the record's bytes
 * whole and decodes them into the shared igm().current_treasure, which callers then read. Each
 * load replaces the one before, so a caller must finish with an item before loading the next.
 */
#include "sdk/items/treasure.h"

#include <cstdio>
#include <cstdlib>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/files/record_io.h"

namespace {

// The record in its order on disk. Record is TreasureRecord or const TreasureRecord.
template <class Io, class Record>
void treasure_fields(Io& io, Record& r) {
  // This sequence of calls is the disk layout for both reading and writing. Moving, adding or
  // dropping one shifts each field after it and breaks the fit with kTreasureRecordSize.
  io.raw_text(r.name, sizeof r.name, sizeof r.name);
  for (auto& line : r.description) io.raw_text(line, sizeof line, sizeof line);
  io.number(r.picture);
  io.number(r.host_value1);
  io.number(r.host_value2);
  io.number(r.host_value3);
  io.number(r.host_value4);
  io.number(r.host_value5);
  io.number(r.defense_dice);
  io.number(r.strength_dice);
  io.number(r.hit_point_dice);
  io.number(r.max_hit_point_dice);
  io.number(r.charm_dice);
  io.number(r.gold_dice);
  io.number(r.gem_dice);
  io.number(r.experience_dice);
}

// Record `number` (from 1) whole, when the file holds it.
bool read_numbered_record(FILE* file, long number, unsigned char* bytes) {
  // Item 0 ends here: treasure_file sends it to SPECIAL.DAT, but no record has the number 0.
  if (number < 1) return false;
  // Record 1 starts right after the header at offset 2, and record 3 at 2 + 2 x 701 = 1404.
  long offset = kTreasureHeaderSize + (number - 1) * static_cast<long>(kTreasureRecordSize);
  return std::fseek(file, offset, SEEK_SET) == 0 &&
         std::fread(bytes, 1, kTreasureRecordSize, file) == static_cast<size_t>(kTreasureRecordSize);
}

}  // namespace

void read_treasure_record(const unsigned char* bytes, TreasureRecord& record) {
  FieldReader reader(bytes);
  treasure_fields(reader, record);
}

void write_treasure_record(const TreasureRecord& record, unsigned char* bytes) {
  FieldWriter writer(bytes);
  treasure_fields(writer, record);
}

std::string treasure_file(int item) { return igm().doorpath + (item > 0 ? "TREASURE.DAT" : "SPECIAL.DAT"); }

int GetTreasureData(int item) {
  // Whatever fails below, no other item's name or effects stand in for this one.
  igm().current_treasure = TreasureRecord{};
  std::string path = treasure_file(item);
  // The sign has done its work in choosing the file: item -6 is record 6 of SPECIAL.DAT.
  long number = std::labs(static_cast<long>(item));
  if (!file_exists(path)) {
    od_printf("`bright red`ERROR: %s DOES NOT EXIST\n\r", path.c_str());
    log_line("`bright red`ERROR: %s DOES NOT EXIST", path.c_str());
    return 0;
  }
  SharedFile file = gopen(host_file(path), G_BINARY, SH_DENYNONE);
  if (!file) {
    od_printf("`bright red`ERROR OPENING %s\n\r", path.c_str());
    log_line("`bright red`ERROR OPENING %s", path.c_str());
    return 0;
  }
  unsigned char bytes[kTreasureRecordSize];
  if (!read_numbered_record(file.get(), number, bytes)) {
    od_printf("`bright red`ERROR: %s HAS NO ITEM %ld\n\r", path.c_str(), number);
    log_line("ERROR: %s has no item %ld", path.c_str(), number);
    return 0;
  }
  read_treasure_record(bytes, igm().current_treasure);
  return 1;
}

int32_t DieRoll(int count, int sides) {
  int32_t total = 0;
  // Each die is drawn separately, so DieRoll(-3, 6) sums three draws of g_rand(6) and negates the
  // sum.
  for (int draw = 0; draw < std::abs(count); ++draw) total += g_rand(static_cast<int16_t>(sides));
  return count < 0 ? -total : total;
}
