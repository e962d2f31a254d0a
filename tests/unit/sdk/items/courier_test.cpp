// The royal courier: the fees worked out exactly, and when the record is saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_files_fixture.h"
#include "screen_fixture.h"
#include "sdk/items/courier.h"
#include "sdk/core/module.h"

namespace {

// Checks the courier's fee arithmetic on its own and then the whole visit as a caller plays it.
// The two tables of moves go straight to courier_deposit and courier_withdrawal, which take a
// purse and return the new one. The visit tests type keys ahead, run Courier, and compare the
// player record in memory, the gold and bank read back from PLAYER.DAT, and the text sent. Keys
// must be queued before Courier is called, since it reads them while it runs.
constexpr int32_t kMost = 2'147'483'647;

struct MoveCase {
  const char* name;
  // Gold and bank are 32-bit while the amount is 64-bit; both ends of the 32-bit range matter,
  // because a move may not carry either side past kMost.
  int32_t gold;
  int32_t bank;
  int64_t amount;
  int32_t gold_after;
  int32_t bank_after;
};

// The whole amount leaves the hand and 99 per cent of it, rounded down, reaches the bank: 50 gives
// 49.5, so 49. An amount of 1 means everything, and so does more than is on hand. When the bank
// lacks room, the largest amount whose credit still fits is taken: with room for 10, 11 coins
// credit 10, while 12 would credit 11.
const MoveCase kDeposits[] = {
    {"OneDepositsAll", 500, 10, 1, 0, 10 + 495},
    {"HundredCreditsNinetyNine", 500, 0, 100, 400, 99},
    {"FiftyCreditsFortyNine", 500, 0, 50, 450, 49},
    {"TwoCreditsOne", 500, 0, 2, 498, 1},
    {"AllOnHandByNumber", 500, 0, 500, 0, 495},
    {"MoreThanOnHandDepositsAll", 500, 0, 501, 0, 495},
    {"NoGoldStillMovesNothing", 0, 70, 1, 0, 70},
    {"LargestAmount", 999'999'999, 0, 999'999'999, 0, 989'999'999},
    {"AllOfTheMostGold", kMost, 0, 1, 0, 2'126'008'810},
    {"WhatTheBankCannotHoldStaysOnHand", 1000, kMost - 10, 1, 1000 - 11, kMost},
    {"AFullBankTakesOneCoinForNothing", 1000, kMost, 1, 999, kMost},
};

// The amount asked is paid in full and the bank loses one per cent more, the fee rounded down: 990
// costs 990 + 9 = 999, and 50 costs nothing extra. If the balance cannot cover amount and fee, the
// bank is emptied and the fee comes out of the payment, so 1000 pays 990. A pouch with room for
// 100 takes just that, at a cost of 101.
const MoveCase kWithdrawals[] = {
    {"HundredTakesHundredAndOne", 0, 1000, 100, 100, 899},
    {"HundredFromHundredAndOneLeavesNothing", 7, 101, 100, 107, 0},
    {"OneWithdrawsAll", 0, 1000, 1, 990, 0},
    {"AllOfAThousandPaysNineHundredNinety", 0, 1000, 1, 990, 0},
    {"ExactlyTheBalanceCountsAsAll", 0, 1000, 1000, 990, 0},
    {"JustUnderTheFee", 0, 1000, 990, 990, 1000 - 999},
    {"MoreThanTheBalance", 5, 1000, 5000, 995, 0},
    {"EmptyBankStillMovesNothing", 40, 0, 1, 40, 0},
    {"FiftyTakesFifty", 0, 1000, 50, 50, 950},
    {"WhatThePouchCannotHoldStaysInTheBank", kMost - 100, 1000, 1, kMost, 1000 - 101},
};

class Deposit : public ::testing::TestWithParam<MoveCase> {};
class Withdrawal : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Deposit, CreditsNinetyNinePerCent) {
  const MoveCase& c = GetParam();
  Purse after = courier_deposit({c.gold, c.bank}, c.amount);
  EXPECT_EQ(after.gold, c.gold_after);
  EXPECT_EQ(after.bank, c.bank_after);
}

TEST_P(Withdrawal, ChargesOneHundredAndOnePerCent) {
  const MoveCase& c = GetParam();
  Purse after = courier_withdrawal({c.gold, c.bank}, c.amount);
  EXPECT_EQ(after.gold, c.gold_after);
  EXPECT_EQ(after.bank, c.bank_after);
}

// googletest accepts only letters, digits and underscores in these names and needs them unique
// within a suite, so the name fields hold no spaces.
auto case_name = [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Cases, Deposit, ::testing::ValuesIn(kDeposits), case_name);
INSTANTIATE_TEST_SUITE_P(Cases, Withdrawal, ::testing::ValuesIn(kWithdrawals), case_name);

// The courier on screen, with the caller's record in PLAYER.DAT of the test's directory.
class CourierTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    PlayerRecord& player = igm().player;
    std::snprintf(player.name, sizeof player.name, "Hero");
    std::snprintf(player.real_name, sizeof player.real_name, "Real Hero");
    player.gold = 500;
    player.bank = 1000;
  }
  // The gold and bank PLAYER.DAT holds; both -1 when nothing was saved.
  Purse saved() const {
    // Gold is the 32-bit field at offset 109 and bank the one at 113. A file shorter than 236
    // bytes counts as not saved, and -1 is told apart from a real balance of 0.
    std::string bytes = dir.read("PLAYER.DAT");
    if (bytes.size() < 236) return {-1, -1};
    return {host_test::get32(bytes, 109), host_test::get32(bytes, 113)};
  }
  bool sent_has(const std::string& text) const { return link.sent().find(text) != std::string::npos; }
};

struct VisitCase {
  const char* name;
  const char* keys;
  int32_t gold_after;
  int32_t bank_after;
  bool saves;
  const char* shown;
};

// The trailing space answers the pause after a completed transaction; cancels and plain exits have
// no pause, so they have no space. Leaving by R, Enter or another key still saves the unchanged
// purse, while a cancelled amount does not. Menu texts start after the key letter, so colour codes
// between letter and word cannot spoil the match.
const VisitCase kVisits[] = {
    {"DepositSome", "d100\r ", 400, 1099, true, "She then leaves to make the deposit."},
    {"DepositAll", "D1\r ", 0, 1495, true, "takes the gold, and gives you a certificate of deposit."},
    {"WithdrawSome", "w100\r ", 600, 899, true, "the paper from you and leaves abruptly."},
    {"WithdrawAll", "W1\r ", 1490, 0, true, "gives you the advance, and you quickly sign the withdrawal"},
    {"DepositCancelledByZero", "D0\r", 500, 1000, false, "Deposit how many of your 500 gold pieces (0 Cancels, 1 ALL)? : "},
    {"DepositCancelledByNothing", "D\r", 500, 1000, false, "\"How many coins do you wish to deposit?\" asks Cordelia."},
    {"WithdrawalCancelled", "W000\r", 500, 1000, false, "Withdraw how many of your 1000 gold pieces (0 Cancels, 1 ALL)? : "},
    {"Return", "R", 500, 1000, true, "eturn"},
    {"Enter", "\r", 500, 1000, true, "As a member of the Royal Couriers, I am"},
    {"AnyOtherKey", "x", 500, 1000, true, "ithdraw gold from the LORD bank"},
};

class CourierVisit : public CourierTest, public ::testing::WithParamInterface<VisitCase> {};

TEST_P(CourierVisit, OneTransactionAndTheSave) {
  const VisitCase& c = GetParam();
  type_keys(c.keys);
  // This marker must be the next key read once Courier returns; a second prompt or an extra pause
  // would have swallowed it.
  type_keys("#");
  Courier(0);
  EXPECT_EQ(od_get_key(true), '#') << "one transaction, then back";
  EXPECT_EQ(igm().player.gold, c.gold_after);
  EXPECT_EQ(igm().player.bank, c.bank_after);
  Purse file = saved();
  if (c.saves) {
    EXPECT_EQ(file.gold, c.gold_after);
    EXPECT_EQ(file.bank, c.bank_after);
  } else {
    EXPECT_EQ(file.gold, -1) << "a cancel saves nothing";
  }
  EXPECT_TRUE(sent_has(c.shown)) << link.sent();
}

INSTANTIATE_TEST_SUITE_P(Cases, CourierVisit, ::testing::ValuesIn(kVisits),
                         [](const ::testing::TestParamInfo<VisitCase>& info) { return std::string(info.param.name); });

TEST_F(CourierTest, OnlyNineDigitsCanBeTyped) {
  igm().player.gold = 2'000'000'000;
  // Digits after the ninth and the letter x are ignored, so the amount is 123456789, whose 99 per
  // cent rounds down to 122222221.
  type_keys("d12345678901x\r ");
  Courier(0);
  EXPECT_EQ(igm().player.gold, 2'000'000'000 - 123'456'789);
  EXPECT_EQ(saved().bank, 1000 + 122'222'221);
}

TEST_F(CourierTest, AFailedSaveIsToldAndMovesNothing) {
  od_control.info_path = dir.file("gone") + "/";  // PLAYER.DAT cannot be written there
  type_keys("d100\r ");
  type_keys("#");
  Courier(0);
  EXPECT_TRUE(sent_has("ERROR OPENING")) << link.sent();
  EXPECT_TRUE(sent_has("the bank could not record it, so nothing was moved."));
  EXPECT_FALSE(sent_has("She then leaves to make the deposit."));
  // The purse in memory must still match the last good record, so a failed save leaves both sides
  // as they were.
  EXPECT_EQ(igm().player.gold, 500);
  EXPECT_EQ(igm().player.bank, 1000);
  EXPECT_EQ(od_get_key(true), '#');
}

TEST_F(CourierTest, ScreenAndGreeting) {
  caller_ansi();
  dir.write("ZEP_0005.ANS", "\x1b[2J\x1b[5;50HTHE-ROYAL-BANK");
  type_keys("r");
  Courier(0);
  EXPECT_EQ(row_text(1), "A beautiful well built woman wearing the insignia of the royal bank");
  EXPECT_EQ(row_text(2), "approaches.  She introduces herself as Cordelia and states:");
  EXPECT_EQ(row_text(4), "\"As a member of the Royal Couriers, I am");
  EXPECT_EQ(row_text(5).substr(0, 38), "authorized to perform all transactions");
  // Columns count from 1 but substr from 0, so 49 is column 50, where the art put its text.
  // Finding it there shows that the greeting was written over the art without clearing it.
  EXPECT_EQ(row_text(5).substr(49), "THE-ROYAL-BANK");
  EXPECT_EQ(row_text(9), "     D)eposit gold in the LORD bank");
  EXPECT_EQ(row_text(12), "     R)eturn");
  EXPECT_EQ(attrib_at(2, 40), 0x03);  // Cordelia in dark cyan
}

}  // namespace
