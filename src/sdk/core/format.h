// printf-style formatting into a string of its own, however long: for texts built before they go to a
// prompt box, a score line or the log, without a shared buffer.
#pragma once

#include <cstdarg>
#include <string>

std::string format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat_string(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
