// Adding to a record's field without wrapping round: a character that keeps growing, or a pouch that
// keeps filling, stops at the largest value its field holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

template <class Int>
void add_capped(Int& field, int64_t amount) {
  field = static_cast<Int>(std::clamp<int64_t>(static_cast<int64_t>(field) + amount, std::numeric_limits<Int>::min(),
                                               std::numeric_limits<Int>::max()));
}
