/*
 * Keeps a shared stock of gold and gems in one fixed-size record at the start of SIBYL.DAT. An
 * update reads the record, changes it and writes it back under a single open, then credits any
 * loot to a character in memory. That credit waits until the write and close have succeeded. A
 * separate read-only path reports the stock without changing it.
 */
#include "sdk/sibyl.h"

#include <cstdio>

#include "door/door.h"
#include "sdk/files.h"
#include "sdk/log_line.h"
#include "sdk/module.h"
#include "sdk/random.h"
#include "sdk/record_io.h"

namespace {

constexpr int kHoardSize = 62;
constexpr int kKeptBlock = 56;  // kept for the host game's other modules, written back as read

struct Hoard {
  int32_t gold = 0;
  int16_t gems = 0;
  unsigned char kept[kKeptBlock] = {};
};

// One field list serves both reader and writer, so the two cannot disagree on order. Gold takes 4
// bytes and gems 2, so the kept block starts at byte 6 (6 + 56 = 62).
template <class Io, class H>
void hoard_fields(Io& io, H& h) {
  io.number(h.gold);
  io.number(h.gems);
}

}  // namespace

void UpdateSibyl(int32_t gold, int16_t gems, int mode, int to_npc) {
  std::string path = host_file(igm().doorpath + "SIBYL.DAT");
  int32_t loot_gold = 0;
  int16_t loot_gems = 0;
  {
    // One exclusive open across the read and the write: no other node's change is lost between them.
    SharedFile file = gopen(path, G_BINARY, SH_DENYRD_WR);
    if (!file) {
      od_printf("`bright red`ERROR OPENING %s\n\r", path.c_str());
      log_line("ERROR Opening: %s", path.c_str());
      return;
    }
    Hoard hoard;
    unsigned char bytes[kHoardSize] = {};
    // When no full record can be read, the hoard stays at its zero defaults and the write below
    // creates the record.
    if (read_record_at(file.get(), 0, bytes, sizeof bytes)) {
      FieldReader reader(bytes);
      hoard_fields(reader, hoard);
      std::copy(bytes + 6, bytes + kHoardSize, hoard.kept);
    }
    if (mode == SIBYL_DEPOSIT) {
      // The sum is widened to 64 bits so the test cannot overflow. With 9000000 held, depositing
      // 2000000 leaves 4500000: the deposit itself is not added. Gems are tested separately.
      hoard.gold = static_cast<int64_t>(hoard.gold) + gold > kHoardGoldLimit ? hoard.gold / 2 : hoard.gold + gold;
      hoard.gems = hoard.gems + gems > kHoardGemsLimit ? static_cast<int16_t>(hoard.gems / 2)
                                                       : static_cast<int16_t>(hoard.gems + gems);
    } else {
      loot_gold = l_rand(hoard.gold);
      loot_gems = g_rand(hoard.gems);
      hoard.gold -= loot_gold;
      hoard.gems = static_cast<int16_t>(hoard.gems - loot_gems);
    }
    FieldWriter writer(bytes);
    hoard_fields(writer, hoard);
    std::copy(hoard.kept, hoard.kept + kKeptBlock, bytes + 6);
    bool written = write_record_at(file.get(), 0, bytes, sizeof bytes);
    // The close comes first in the test, so it runs even after a failed write.
    if (!close_file(file) || !written) {
      od_printf("`bright red`ERROR WRITING %s\n\r", path.c_str());
      log_line("ERROR Writing: %s", path.c_str());
      return;  // the hoard was not changed: nobody gets loot from it
    }
  }
  if (mode == SIBYL_DEPOSIT) return;
  PlayerRecord& taker = to_npc == 1 ? igm().npc : igm().player;
  if (to_npc != 1) {
    od_printf("`dark Green`You successfully took `bright green`%ld`dark green` gold and `bright green`%d`dark green` gems!\n\r",
              static_cast<long>(loot_gold), loot_gems);
  }
  taker.gold += loot_gold;
  taker.gems = static_cast<int16_t>(taker.gems + loot_gems);
}

void ReadSibylHoard(int32_t& gold, int16_t& gems) {
  gold = 0;
  gems = 0;
  std::string path = host_file(igm().doorpath + "SIBYL.DAT");
  // Checked first because the shared open would create a missing file.
  if (!file_exists(path)) return;
  SharedFile file = gopen(path, G_BINARY, SH_SHARED_READ);
  unsigned char bytes[kHoardSize] = {};
  if (!file || !read_record_at(file.get(), 0, bytes, sizeof bytes)) return;
  Hoard hoard;
  FieldReader reader(bytes);
  hoard_fields(reader, hoard);
  gold = hoard.gold;
  gems = hoard.gems;
}
