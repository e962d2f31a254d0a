#include "sdk/core/log_line.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "door/door.h"

void log_line(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  od_log_write(line.c_str());
}
