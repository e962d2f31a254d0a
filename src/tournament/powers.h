// Powers of two as the fees and bonuses work them out: in floating point, so a negative exponent
// gives a fraction that the caller then cuts to a whole number.
#pragma once

#include <algorithm>

inline double power_of_two(int exponent) {
  // Beyond 2^64 (or below 2^-64) every use is held at its limit or cut to 0 anyway.
  exponent = std::clamp(exponent, -64, 64);
  double power = 1.0;
  for (int i = 0; i < exponent; ++i) power *= 2.0;
  for (int i = 0; i > exponent; --i) power /= 2.0;
  return power;
}
