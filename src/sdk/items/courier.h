// The royal courier: gold between the caller's pouch and LORD's bank, one per cent to each move.
#pragma once

#include <cstdint>

// The caller's gold on hand and in the bank.
struct Purse {
  int32_t gold = 0;
  int32_t bank = 0;
};

// A deposit of amount coins: 1, or more than is on hand, hands over all of it; the bank is credited
// 99 per cent. Whatever would take the bank past its largest value stays on hand.
Purse courier_deposit(Purse purse, int64_t amount);
// A withdrawal of amount coins, charged 101 per cent to the bank: 1, or an amount whose charge passes
// the balance, withdraws all of it and pays out 99 per cent. Whatever would take the gold on hand past
// its largest value stays in the bank.
Purse courier_withdrawal(Purse purse, int64_t amount);

// The courier's screen and at most one transaction, saved at once. Mode 0 is the only mode.
void Courier(int mode);
