/*
 * Puts formatted text in the kit's log and reports file failures to both the caller and the log.
 * The reason is read from errno, so a report has to follow the failure before another call changes
 * it.
 */
#include "sdk/core/log_line.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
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

std::string FailureReason() {
  if (errno == 0) return {};
  std::string reason = std::strerror(errno);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

void ReportFileError(FileError what, const std::string& path, const char* colour) {
  static constexpr const char* kShown[] = {"ERROR OPENING", "ERROR READING", "ERROR WRITING"};
  static constexpr const char* kLogged[] = {"ERROR Opening", "ERROR Reading", "ERROR Writing"};
  // Taken before any output, since printing or logging may itself change errno.
  std::string reason = FailureReason();
  // Both tables follow the order of FileError: kReading is 1 and picks "ERROR READING".
  int index = static_cast<int>(what);
  if (reason.empty()) {
    od_printf("%s%s %s\n\r", colour, kShown[index], path.c_str());
    log_line("%s: %s", kLogged[index], path.c_str());
  } else {
    od_printf("%s%s %s: %s\n\r", colour, kShown[index], path.c_str(), reason.c_str());
    log_line("%s: %s (%s)", kLogged[index], path.c_str(), reason.c_str());
  }
}
