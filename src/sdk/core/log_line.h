// One formatted line in the kit's log, however long (a path in it is never cut).
#pragma once

#include <string>

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What was being done to a file that failed.
enum class FileError { kOpening, kReading, kWriting };
// The system's reason for the last failure (errno as it stands): "permission denied", "no space left
// on device"; empty when the system gave none (a record cut short).
std::string FailureReason();
// "ERROR OPENING <path>: <reason>" on the caller's screen (after colour) and "ERROR Opening: <path>
// (<reason>)" in the log, the reason FailureReason()'s at the call.
void ReportFileError(FileError what, const std::string& path, const char* colour = "`bright red`");
