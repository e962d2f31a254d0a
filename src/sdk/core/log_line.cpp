#include "sdk/core/log_line.h"

#include <cstdarg>
#include <string>

#include "door/door.h"
#include "sdk/core/format.h"

void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = vformat_string(format, args);
  va_end(args);
  od_log_write(line.c_str());
}
