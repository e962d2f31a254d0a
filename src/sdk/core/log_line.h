// One formatted line in the kit's log, however long (a path in it is never cut).
#pragma once

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
