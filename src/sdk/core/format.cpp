/*
 * Measures the text with one vsnprintf pass, then writes it with a second into a string of that
 * size.
 */
#include "sdk/core/format.h"

#include <cstdio>

std::string vformat_string(const char* format, va_list args) {
  va_list again;
  // Measuring uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string format_string(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat_string(format, args);
  va_end(args);
  return text;
}
