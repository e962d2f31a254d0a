// The module's own keywords in KELMORA.CFG, picked out of every line the kit's reader hands over.
#include "sdk/core/config.h"

#include <cctype>
#include <climits>
#include <string>
#include <strings.h>

#include "sdk/core/module.h"
#include "sdk/core/paths.h"

namespace {

// An optional sign and decimal digits from the start of the value; 0 when it does not begin with them.
long leading_number(const char* value) {
  const char* p = value;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    number = number * 10 + (*p - '0');
    if (number > INT_MAX) number = INT_MAX;
  }
  return negative ? -number : number;
}

int8_t multitasker(const char* value) {
  struct Named { const char* name; int8_t op; };
  static constexpr Named kMultitaskers[] = {{"DV", 5}, {"WIN", 6}, {"OS2", 7}};
  for (const Named& m : kMultitaskers)
    if (strcasecmp(value, m.name) == 0) return m.op;
  return 0;
}

}  // namespace

void MyConfig(const char* keyword, const char* value) {
  if (!keyword || !value) return;
  if (strcasecmp(keyword, "DoorDir") == 0) {
    if (!*value) return;  // an empty DoorDir keeps the module directory
    // The kit has already taken the trailing separator off, except from a root such as "/".
    igm().doorpath = with_separator(value);
  } else if (strcasecmp(keyword, "Nodes") == 0) {
    igm().nodes = static_cast<int16_t>(leading_number(value));
  } else if (strcasecmp(keyword, "Total_NPCs") == 0) {
    igm().total_npcs = static_cast<int8_t>(leading_number(value));
  } else if (strcasecmp(keyword, "PollTime") == 0) {
    igm().polltime = static_cast<uint16_t>(leading_number(value));
  } else if (strcasecmp(keyword, "Multitasker") == 0) {
    igm().time_op = static_cast<uint8_t>(multitasker(value));
  }
}
