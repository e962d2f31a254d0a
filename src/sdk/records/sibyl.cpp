/*
 * Keeps a shared hoard of gold and gems in SIBYL.DAT. UpdateSibyl reads the record, changes it by
 * a deposit or a robbery and writes it back while one exclusive open lasts; loot reaches the
 * taker's record only after that write and the close have succeeded. ReadSibylHoard uses the same
 * reader under a shared open, so both treat short or damaged files alike.
 */
#include "sdk/records/sibyl.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "door/door.h"
#include "sdk/core/capped_add.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/files/record_io.h"

namespace {

constexpr size_t kKeptBlockBytes = 56;  // belongs to the host game's other modules: written back as read
constexpr size_t kHoardBytes = 4 + 2 + kKeptBlockBytes;

struct Hoard {
  int32_t gold = 0;
  int16_t gems = 0;
  unsigned char kept[kKeptBlockBytes] = {};
};

// A missing or short file reads as an empty hoard; a negative amount (a damaged file) as none.
Hoard read_hoard(FILE* file) {
  unsigned char bytes[kHoardBytes] = {};
  size_t got = std::fread(bytes, 1, sizeof bytes, file);
  Hoard hoard;
  FieldReader reader(bytes);
  // An amount counts only when all its bytes came in: a file of 5 bytes gives its gold and 0 gems.
  if (got >= 4) reader.number(hoard.gold);
  if (got >= 6) reader.number(hoard.gems);
  std::copy(bytes + 6, bytes + kHoardBytes, hoard.kept);
  hoard.gold = std::max(hoard.gold, 0);
  hoard.gems = std::max(hoard.gems, int16_t{0});
  return hoard;
}

bool write_hoard(FILE* file, const Hoard& hoard) {
  unsigned char bytes[kHoardBytes];
  FieldWriter writer(bytes);
  writer.number(hoard.gold);
  writer.number(hoard.gems);
  std::copy(hoard.kept, hoard.kept + kKeptBlockBytes, bytes + 6);
  // The seek goes back to the start after read_hoard; C also requires a repositioning between a
  // read and a write on one stream, unless the read hit the end of the file.
  return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

// A deposit that would take a part of the hoard past its limit halves that part; the deposit is lost.
template <class Int>
Int after_deposit(Int held, int64_t deposit, Int limit) {
  deposit = std::max<int64_t>(deposit, 0);
  // The sum is 64-bit, so it cannot overflow Int before the test. With a limit of 10,000,000,
  // 9,000,000 held and 2,000,000 given leave 4,500,000; a sum of exactly the limit is kept.
  if (held + deposit > limit) return static_cast<Int>(held / 2);
  return static_cast<Int>(held + deposit);
}

}  // namespace

bool UpdateSibyl(int32_t gold, int16_t gems, int mode, int to_npc) {
  const std::string path = host_file(igm().doorpath + "SIBYL.DAT");
  int32_t loot_gold = 0;
  int16_t loot_gems = 0;
  {
    SharedFile file = gopen(path, G_BINARY, SH_DENYRD_WR);
    if (!file) {
      od_printf("`bright red`ERROR OPENING %s\n\r", path.c_str());
      log_line("ERROR Opening: %s", path.c_str());
      return false;
    }
    Hoard hoard = read_hoard(file.get());
    if (mode == SIBYL_DEPOSIT) {
      hoard.gold = after_deposit(hoard.gold, gold, kSibylGoldLimit);
      hoard.gems = after_deposit(hoard.gems, gems, kSibylGemsLimit);
    } else {
      loot_gold = l_rand(hoard.gold);
      loot_gems = g_rand(hoard.gems);
      hoard.gold -= loot_gold;
      hoard.gems = static_cast<int16_t>(hoard.gems - loot_gems);
    }
    // The result is held until close_file has run, so the file is closed even after a failed
    // write.
    bool written = write_hoard(file.get(), hoard);
    // Loot from a hoard that was not written back would be had twice.
    if (!close_file(file) || !written) {
      od_printf("`bright red`ERROR WRITING %s\n\r", path.c_str());
      log_line("ERROR Writing: %s", path.c_str());
      return false;
    }
  }
  if (mode == SIBYL_DEPOSIT) return true;
  PlayerRecord& taker = to_npc == 1 ? igm().npc : igm().player;
  add_capped(taker.gold, loot_gold);
  add_capped(taker.gems, loot_gems);
  if (to_npc != 1)
    od_printf("`dark Green`You successfully took `bright green`%ld`dark green` gold and `bright green`%d`dark green` gems!\n\r",
              static_cast<long>(loot_gold), static_cast<int>(loot_gems));
  return true;
}

void ReadSibylHoard(int32_t& gold, int16_t& gems) {
  // Zeroed first, so both early returns report an empty hoard.
  gold = 0;
  gems = 0;
  std::string path = host_file(igm().doorpath + "SIBYL.DAT");
  if (!file_exists(path)) return;
  SharedFile file = gopen(path, G_BINARY, SH_SHARED_READ);
  if (!file) return;
  Hoard hoard = read_hoard(file.get());
  gold = hoard.gold;
  gems = hoard.gems;
}
