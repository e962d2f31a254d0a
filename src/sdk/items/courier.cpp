/*
 * Shows the courier's screen, reads one key and moves gold between the pouch and the bank, less a
 * fee. Courier copies both balances before anything changes; deposit and withdraw ask for an
 * amount, work out new balances from that copy, put them into the shared player record and save
 * it. If the save fails, the copy goes back into the record. The two functions that do the
 * arithmetic touch no shared state: they take a purse and return the changed one.
 */
#include "sdk/items/courier.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"

namespace {

// Both balances are 32-bit, so neither may pass this. The sums are done in 64 bits and narrowed
// only once they have been held under it.
constexpr int64_t kMostGold = std::numeric_limits<int32_t>::max();
// Nine digits make at most 999,999,999, so a typed amount fits in 32 bits and its products with
// 99, 100 or 101 fit easily in 64.
constexpr int kAmountDigits = 9;

constexpr const char* kGreeting[] = {
    "`Dark green`A beautiful well built woman wearing the insignia of the royal bank\n\r",
    "`Dark green`approaches.  She introduces herself as `dark cyan`Cordelia `green`and states: \n\r\n\r",
    "`dark cyan`\"As a member of the Royal Couriers, I am\n\r",
    "authorized to perform all transactions\n\r",
    "for a modest fee.  What service may I\n\rprovide for you?\"\n\r\n\r",
    "     `bright green`D`Dark green`)eposit gold in the LORD bank\n\r",
    "     `bright green`W`Dark green`)ithdraw gold from the LORD bank\n\r\n\r",
    "     `bright green`R`Dark green`)eturn\n\r\n\r",
};
constexpr const char* kDeposited[] = {
    "\n\r`dark cyan`Cordelia`green` takes the gold, and gives you a certificate of deposit.\n\r",
    "`dark green`She then leaves to make the deposit.\n\r",
};
constexpr const char* kWithdrawn[] = {
    "\n\r`dark cyan`Cordelia`green` gives you the advance, and you quickly sign the withdrawal\n\r",
    "`dark green`certificate for the amount of the advance plus her fee.  She takes\n\r",
    "`dark green`the paper from you and leaves abruptly.\n\r",
};
constexpr const char* kNotRecorded =
    "\n\r`dark cyan`Cordelia`bright red` returns: the bank could not record it, so nothing was moved.\n\r";

// The division drops the fraction: 150 coins come to 148, and a single coin to 0.
int64_t after_fee(int64_t amount) { return amount * 99 / 100; }
// The fraction is dropped here too, so 250 coins are charged 252, and fewer than 100 are charged
// no fee.
int64_t with_fee(int64_t amount) { return amount * 101 / 100; }

// The amount typed: digits only, empty reads as 0.
int64_t read_amount() {
  char digits[kAmountDigits + 1] = {};
  od_input_str(digits, kAmountDigits, '0', '9');
  return std::strtol(digits, nullptr, 10);
}

template <size_t N>
void say(const char* const (&lines)[N]) {
  for (const char* line : lines) od_printf("%s", line);
}

// Saves the caller's record. A save that fails puts the purse back as it was before the transaction
// and says so: the caller must not go away believing the gold was moved.
bool saved(const Purse& before) {
  PlayerRecord& player = igm().player;
  if (WritePlayerInfo(player, player.account, SOURCE_PLAYER)) return true;
  player.gold = before.gold;
  player.bank = before.bank;
  od_printf("%s", kNotRecorded);
  g_pause();
  return false;
}

void apply(const Purse& purse) {
  igm().player.gold = purse.gold;
  igm().player.bank = purse.bank;
}

void deposit(const Purse& before) {
  od_printf("`Cyan`\"How many coins do you wish to deposit?\"`dark green` asks Cordelia.\n\r");
  od_printf("`dark green`Deposit how many of your `bright green`%ld`dark green` gold pieces (`bright green`0`green` Cancels, "
            "`bright green`1 `green`ALL)? : `bright green`",
            static_cast<long>(before.gold));
  int64_t amount = read_amount();
  // 0 or an empty entry cancels before the record is touched, so there is nothing to save or put
  // back.
  if (amount <= 0) return;
  // The new balances must be in the record before saved runs, because it writes igm().player as it
  // stands.
  apply(courier_deposit(before, amount));
  if (!saved(before)) return;
  say(kDeposited);
  g_pause();
}

void withdraw(const Purse& before) {
  od_printf("`Cyan`\"How much do you want to withdraw this time?\"`dark green` Cordelia asks.\n\r");
  od_printf("`dark green`Withdraw how many of your `bright green`%ld`dark green` gold pieces (`bright green`0`green` Cancels, "
            "`bright green`1`green` ALL)? : `bright green`",
            static_cast<long>(before.bank));
  int64_t amount = read_amount();
  if (amount <= 0) return;
  apply(courier_withdrawal(before, amount));
  if (!saved(before)) return;
  say(kWithdrawn);
  g_pause();
}

}  // namespace

Purse courier_deposit(Purse purse, int64_t amount) {
  int64_t handed = (amount == 1 || amount > purse.gold) ? purse.gold : amount;
  // The most the bank still holds: the largest x whose 99 per cent fits in the room left.
  int64_t room = kMostGold - purse.bank;
  // With room for 98 coins this gives 9899 / 99 = 99, which credits 98; 100 coins would credit 99,
  // one too many. What is not handed over stays in the pouch.
  if (after_fee(handed) > room) handed = (100 * (room + 1) - 1) / 99;
  purse.gold = static_cast<int32_t>(purse.gold - handed);
  purse.bank = static_cast<int32_t>(purse.bank + after_fee(handed));
  return purse;
}

Purse courier_withdrawal(Purse purse, int64_t amount) {
  // The charge is compared in hundredths, before any rounding. With 50 in the bank, a request for
  // 50 needs 5050 against 5000, so it counts as everything and pays 49, although with_fee(50)
  // alone would round down to 50.
  bool everything = amount == 1 || 100 * static_cast<int64_t>(purse.bank) < 101 * amount;
  int64_t paid = everything ? after_fee(purse.bank) : amount;
  int64_t charged = everything ? purse.bank : with_fee(amount);
  int64_t room = kMostGold - purse.gold;
  if (paid > room) {
    // The fee is worked out again on the smaller payout, so the bank is not charged for coins that
    // found no room: with room for 200, 200 are paid and 202 charged.
    paid = room;
    charged = with_fee(paid);
  }
  purse.gold = static_cast<int32_t>(purse.gold + paid);
  purse.bank = static_cast<int32_t>(purse.bank - charged);
  return purse;
}

void Courier(int /*mode*/) {
  g_clr_scr();
  g_send_file("ZEP_0005");
  if (od_control.user_ansi) od_set_cursor(1, 1);
  say(kGreeting);
  char key = GetMenu();
  const Purse before{igm().player.gold, igm().player.bank};
  if (key == 'D') {
    deposit(before);
  } else if (key == 'W') {
    withdraw(before);
  } else if (!WritePlayerInfo(igm().player, igm().player.account, SOURCE_PLAYER)) {
    // R, Enter or any other key: nothing moved, the record is saved all the same; a failure stays in view.
    g_pause();
  }
}
