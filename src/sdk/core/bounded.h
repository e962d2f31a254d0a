// Changes to a record's numbers stay inside their fields: a field that would pass its largest or
// smallest value stops there instead of wrapping round to the other end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

template <class Int>
Int bounded(int64_t value) {
  return static_cast<Int>(std::clamp<int64_t>(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

// Adds change to field, held to the field's range; returns what was really added.
template <class Int>
int64_t add_bounded(Int& field, int64_t change) {
  Int before = field;
  field = bounded<Int>(static_cast<int64_t>(field) + change);
  return static_cast<int64_t>(field) - before;
}
