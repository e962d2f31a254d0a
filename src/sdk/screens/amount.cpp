/*
 * Asks for an amount in a box and, for gold or gems, takes it from the caller's record and saves
 * that. The check comes before the subtraction, so a refused amount leaves the record untouched.
 */
#include "sdk/screens/amount.h"

#include <cstdlib>

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompt_box.h"

namespace {

constexpr const char* kAmountTitle = "Enter an Amount";
constexpr int kAmountDigits = 9;
constexpr const char* kNotEnoughGold = "You must have enough gold on hand, and the amount can not be zero.";
constexpr const char* kNotEnoughGems = "You must have enough gems on hand, and the amount can not be zero.";
constexpr const char* kPressAnyKey = "Press any key to continue";

// Reads the digits of an amount in a box; empty input gives 0.
int32_t read_amount(const char* line1, const char* line2) {
  char digits[20] = {};
  {
    PromptFrame frame(kAmountTitle, PROMPT_MIDDLE);
    frame.line(1, line1);
    frame.line(2, line2);
    od_input_str(digits, kAmountDigits, '0', '9');
  }
  // Only digits can be typed, so the result is never negative, and nine of them give at most
  // 999999999, which fits int32_t.
  return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
}

}  // namespace

int32_t GetAmount(const char* line1, const char* line2, int kind) {
  int32_t amount = read_amount(line1, line2);
  if (kind != AMOUNT_GOLD && kind != AMOUNT_GEMS) return amount;

  PlayerRecord& player = igm().player;
  bool gold = kind == AMOUNT_GOLD;
  int32_t on_hand = gold ? player.gold : player.gems;
  if (amount == 0 || amount > on_hand) {
    PromptBox(gold ? kNotEnoughGold : kNotEnoughGems, kPressAnyKey, "ANY", PROMPT_MIDDLE);
    return 0;
  }
  if (gold) {
    player.gold -= amount;
  } else {
    // The amount is at most player.gems here, so the narrowing loses nothing: 300 less 120 leaves
    // 180.
    player.gems = static_cast<int16_t>(player.gems - amount);
  }
  WritePlayerInfo(player, player.account, SOURCE_PLAYER);
  return amount;
}
