// The Sibyl's hoard in SIBYL.DAT: deposits up to the limits, robberies, the block kept for the host
// game's other modules, and one exclusive open for the read and the write.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <vector>

#include "host_files_fixture.h"
#include "sdk/core/random.h"
#include "sdk/records/sibyl.h"

using namespace host_test;

namespace {

// Checks UpdateSibyl against a real SIBYL.DAT in the module directory. A test writes a 62-byte
// hoard with hoard_bytes, deposits or robs, then reads the file back and compares gold, gems and
// the remaining block. The layout is fixed here: gold in bytes 0 to 3, gems in 4 and 5, and 56
// bytes after them that belong to others. Robberies are also checked through the purse of the
// player or the non-player. The lock tests swap igm().share_lock to watch or refuse the open.
constexpr size_t kHoardBytes = 62;

std::string hoard_bytes(int32_t gold, int16_t gems, char kept = '\0') {
  std::string bytes(kHoardBytes, kept);
  put32(bytes, 0, gold);
  put16(bytes, 4, gems);
  return bytes;
}

// Joins two 16-bit words, low word first. The masks stop sign extension: the low word of 40,000 is
// 0x9C40, which is negative as a signed 16-bit value and would otherwise fill the high half with
// ones.
int32_t gold_in(const std::string& bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(get16(bytes, 0) & 0xFFFF) |
                              static_cast<uint32_t>(get16(bytes, 2) & 0xFFFF) << 16);
}

std::vector<short> locks_taken;
// Notes the lock type, then takes the real lock, so the update under test still runs to its end.
int recording_lock(int fd, short lock_type, int64_t wait_ms) {
  locks_taken.push_back(lock_type);
  return take_share_lock(fd, lock_type, wait_ms);
}

class SibylHoard : public HostFiles {
 protected:
  std::string path() const { return module_dir + "SIBYL.DAT"; }
  std::string hoard() const { return read_bytes(path()); }
  // Looks at one row at a time, so text that wraps onto a second row is not found.
  static bool screen_has(const std::string& text) {
    for (int row = 1; row <= door::kRows; ++row)
      if (row_text(row).find(text) != std::string::npos) return true;
    return false;
  }
};

struct Deposit {
  const char* name;
  int32_t held_gold;
  int16_t held_gems;
  int32_t gold;
  int16_t gems;
  int32_t expected_gold;
  int16_t expected_gems;
};

// Past a limit, the amount already held is halved and the deposit is lost: 9,000,000 + 2,000,000
// exceeds 10,000,000 and leaves 4,500,000, not 5,500,000. Gems round down, 2999 to 1499. Each
// limit acts alone, so the gems in the gold case still go from 10 to 15.
const Deposit kDeposits[] = {
    {"AddedToAnEmptyHoard", 0, 0, 2101, 4, 2101, 4},
    {"PastTheGoldLimitHalvesTheGold", 9'000'000, 10, 2'000'000, 5, 4'500'000, 15},
    {"UpToTheGoldLimitIsKept", 9'000'000, 0, 1'000'000, 0, 10'000'000, 0},
    {"PastTheGemLimitHalvesTheGems", 100, 2999, 0, 2, 100, 1499},
    {"UpToTheGemLimitIsKept", 100, 2990, 0, 10, 100, 3000},
    {"ANegativeDepositTakesNothing", 500, 20, -400, -9, 500, 20},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class SibylDeposit : public SibylHoard, public ::testing::WithParamInterface<Deposit> {};

TEST_P(SibylDeposit, ChangesTheHoardAsTheLimitsSay) {
  const Deposit& d = GetParam();
  write_bytes(path(), hoard_bytes(d.held_gold, d.held_gems, 'k'));
  ASSERT_TRUE(UpdateSibyl(d.gold, d.gems, SIBYL_DEPOSIT, 0));
  std::string after = hoard();
  ASSERT_EQ(after.size(), kHoardBytes);
  EXPECT_EQ(gold_in(after), d.expected_gold);
  EXPECT_EQ(get16(after, 4), d.expected_gems);
  EXPECT_EQ(after.substr(6), std::string(56, 'k')) << "the other modules' block is written back as read";
}

INSTANTIATE_TEST_SUITE_P(Deposits, SibylDeposit, ::testing::ValuesIn(kDeposits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SibylHoard, AMissingFileIsCreatedFromAnEmptyHoard) {
  ASSERT_TRUE(UpdateSibyl(250, 3, SIBYL_DEPOSIT, 0));
  EXPECT_EQ(hoard(), hoard_bytes(250, 3));
}

TEST_F(SibylHoard, ANegativeAmountOnFileCountsAsNone) {
  write_bytes(path(), hoard_bytes(-5000, -7));
  ASSERT_TRUE(UpdateSibyl(10, 1, SIBYL_DEPOSIT, 0));
  EXPECT_EQ(gold_in(hoard()), 10);
  EXPECT_EQ(get16(hoard(), 4), 1);
}

TEST_F(SibylHoard, ARobberyMovesTheLootFromTheHoardToThePlayerAndSaysHowMuch) {
  // The loot is random, so it is read from the change in the purse; whatever the seed gives, purse
  // and hoard must still add up to the starting amounts.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    g_srand(seed);
    write_bytes(path(), hoard_bytes(40'000, 30));
    igm().player.gold = 100;
    igm().player.gems = 2;
    link.clear_sent();
    ASSERT_TRUE(UpdateSibyl(0, 0, SIBYL_ROB, 0));
    int32_t loot_gold = igm().player.gold - 100;
    int loot_gems = igm().player.gems - 2;
    ASSERT_GE(loot_gold, 0);
    ASSERT_LE(loot_gold, 40'000);
    ASSERT_GE(loot_gems, 0);
    ASSERT_LE(loot_gems, 30);
    EXPECT_EQ(gold_in(hoard()), 40'000 - loot_gold);
    EXPECT_EQ(get16(hoard(), 4), 30 - loot_gems);
    EXPECT_TRUE(screen_has("You successfully took " + std::to_string(loot_gold) + " gold and " +
                           std::to_string(loot_gems) + " gems!"));
  }
}

TEST_F(SibylHoard, ARobberyByANonPlayerGoesToItQuietly) {
  write_bytes(path(), hoard_bytes(40'000, 30));
  igm().npc.gold = 5;
  // The last argument of 1 sends the loot to igm().npc instead of the player.
  ASSERT_TRUE(UpdateSibyl(0, 0, SIBYL_ROB, 1));
  EXPECT_EQ(igm().npc.gold - 5 + gold_in(hoard()), 40'000);
  EXPECT_EQ(igm().player.gold, 0);
  EXPECT_EQ(shown(), "");
}

TEST_F(SibylHoard, TheReadAndTheWriteAreOneExclusiveOpen) {
  locks_taken.clear();
  igm().share_lock = recording_lock;
  write_bytes(path(), hoard_bytes(1000, 1));
  ASSERT_TRUE(UpdateSibyl(0, 0, SIBYL_ROB, 1));
  // Exactly one entry is expected. A separate open for the read would add a second one, and would
  // let another node change the hoard between the read and the write.
  EXPECT_EQ(locks_taken, std::vector<short>{F_WRLCK});
}

TEST_F(SibylHoard, AHoardThatCannotBeOpenedIsLeftAloneAndReported) {
  write_bytes(path(), hoard_bytes(1000, 10));
  igm().share_lock = always_held;
  igm().player.gold = 7;
  EXPECT_FALSE(UpdateSibyl(0, 0, SIBYL_ROB, 0));
  // A deposit must fail like the robbery, without touching the file.
  EXPECT_FALSE(UpdateSibyl(500, 1, SIBYL_DEPOSIT, 0));
  EXPECT_EQ(hoard(), hoard_bytes(1000, 10));
  EXPECT_EQ(igm().player.gold, 7);
  EXPECT_NE(shown().find("ERROR OPENING " + path()), std::string::npos);
  EXPECT_NE(log_text().find("ERROR Opening: " + path()), std::string::npos);
}

}  // namespace
