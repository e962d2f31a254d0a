// The amount prompt, which also takes gold or gems from the caller.
#pragma once

#include <cstdint>

// Kinds of GetAmount.
enum : int { AMOUNT_GEMS = 0, AMOUNT_GOLD = 1, AMOUNT_ANY = 3 };
// Boxed amount prompt titled "Enter an Amount". Gold and gems are checked against what the caller has
// and taken (the record is saved); refused amounts give 0. AMOUNT_ANY returns what was typed.
int32_t GetAmount(const char* line1, const char* line2, int kind);
