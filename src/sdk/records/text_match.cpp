// Names as LORD stores them (with its colour codes) and as the module shows and compares them.
#include <cctype>
#include <cstring>
#include <string>

#include "sdk/records/player.h"

std::string strip(const char* text) {
  std::string shared;
  for (const char* p = text; *p; ++p) {
    if (*p == '`') {
      if (p[1] == '\0') break;  // a backquote at the very end goes alone
      ++p;                      // the code's character goes with it
      continue;
    }
    shared += *p;
  }
  return shared;
}

static bool same_letter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool g_strstr(const char* text, const char* part) {
  size_t part_length = std::strlen(part);
  for (const char* start = text;; ++start) {
    size_t matched = 0;
    while (matched < part_length && start[matched] && same_letter(start[matched], part[matched])) ++matched;
    if (matched == part_length) return true;
    if (!*start) return false;
  }
}
