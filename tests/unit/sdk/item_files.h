// Item files for a test: TREASURE.DAT and SPECIAL.DAT with a few known items, written record by record.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "sdk/items/treasure.h"
#include "temp_dir.h"

namespace item_test {

inline TreasureRecord Item(const char* name, int16_t picture = 0) {
  TreasureRecord item;
  std::snprintf(item.name, sizeof item.name, "%s", name);
  item.picture = picture;
  for (int line = 0; line < 6; ++line) std::snprintf(item.description[line], 80, "%s, line %d", name, line + 1);
  std::snprintf(item.description[6], 80, "The %s is a little spent.", name);
  std::snprintf(item.description[7], 80, "The %s is all used up.", name);
  return item;
}

// A 2-byte header, then records 1 to the highest number given; numbers not given are blank records.
inline std::string ItemFile(const std::map<int, TreasureRecord>& items) {
  int last = items.empty() ? 0 : items.rbegin()->first;
  std::string bytes(kTreasureHeaderSize + static_cast<size_t>(last) * kTreasureRecordSize, '\0');
  for (const auto& [number, item] : items) {
    write_treasure_record(item, reinterpret_cast<unsigned char*>(&bytes[kTreasureHeaderSize + (number - 1) * kTreasureRecordSize]));
  }
  return bytes;
}

// Items of the tests, by item number (above 0 TREASURE.DAT, below 0 SPECIAL.DAT).
inline TreasureRecord CharmAmulet() {
  TreasureRecord item = Item("Charm Amulet", 4);
  item.charm_dice = 2;
  return item;
}
inline TreasureRecord CursedHelm() {
  TreasureRecord item = Item("Cursed Helm", 1);
  item.defense_dice = -3;
  item.strength_dice = -2;
  return item;
}
inline TreasureRecord Elixir() {
  TreasureRecord item = Item("Elixir", 2);
  item.hit_point_dice = 1;
  item.max_hit_point_dice = 1;
  return item;
}
inline TreasureRecord HealingPotion(const char* name, int16_t dice) {
  TreasureRecord item = Item(name, 2);
  item.hit_point_dice = dice;
  return item;
}

constexpr int16_t kCharmAmulet = 1;
constexpr int16_t kCursedHelm = 2;
constexpr int16_t kElixir = 3;

// Writes both files into dir.
inline void WriteTestItems(const TempDir& dir) {
  dir.write("TREASURE.DAT", ItemFile({{kCharmAmulet, CharmAmulet()}, {kCursedHelm, CursedHelm()}, {kElixir, Elixir()}}));
  dir.write("SPECIAL.DAT", ItemFile({{6, HealingPotion("Healing Potion", 2)},
                                     {7, HealingPotion("Greater Healing Potion", 12)},
                                     {21, Item("Bulb of Garlic", 6)}}));
}

}  // namespace item_test
