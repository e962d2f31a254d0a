// The item files TREASURE.DAT and SPECIAL.DAT as any file may hold them, and a pack of any item numbers:
// the pack is shown, every item looked at and one used. A record read and written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_world.h"
#include "sdk/items/inventory.h"
#include "sdk/items/treasure.h"

namespace {

void check_round_trip(const std::string& bytes) {
  if (bytes.size() < static_cast<size_t>(kTreasureRecordSize)) return;
  TreasureRecord record, again;
  unsigned char written[kTreasureRecordSize], rewritten[kTreasureRecordSize];
  read_treasure_record(reinterpret_cast<const unsigned char*>(bytes.data()), record);
  write_treasure_record(record, written);
  read_treasure_record(written, again);
  write_treasure_record(again, rewritten);
  if (std::memcmp(written, rewritten, sizeof written) != 0) fuzz::broken("a record written back reads the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::write_players(1);
  PlayerRecord& player = igm().player;
  GetPlayerInfo(player, 0, SOURCE_PLAYER);
  fuzz::Input input(data, size);
  player.hit_points = input.int16();
  player.gold = input.int16() * 1000;
  for (int slot = 0; slot < kPackSlots; ++slot) {
    player.inventory[slot] = static_cast<int16_t>(input.byte() % 48) - 34;  // -34 to 13: specials and items
    player.inventory_uses[slot] = static_cast<int8_t>(input.byte());
  }
  int used = input.byte() % kPackSlots;
  std::string treasure = input.bytes(static_cast<uint16_t>(input.int16()) % 8192);
  std::string special = input.rest();
  fuzz::write_file(w.module + "TREASURE.DAT", treasure);
  fuzz::write_file(w.module + "SPECIAL.DAT", special);
  check_round_trip(treasure.substr(treasure.size() > 2 ? 2 : treasure.size()));

  DisplayInventory();
  for (int slot = 0; slot < kPackSlots; ++slot)
    if (player.inventory[slot] != 0) ViewObject(player.inventory[slot]);
  const int16_t uses_before = player.inventory_uses[used];
  UseObject(used);
  if (uses_before > 0 && player.inventory_uses[used] < 0) fuzz::broken("uses never fall below 0");
  return 0;
}
