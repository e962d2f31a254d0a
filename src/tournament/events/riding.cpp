#include "tournament/events/riding.h"

#include "door/door.h"
#include "sdk/core/random.h"

namespace {

constexpr const char* kGroundSigns[] = {"`green`^", "`bright green`^", "`brown`^", " "};

}  // namespace

void PrintGroundSign() { od_printf("%s", kGroundSigns[g_rand(3)]); }
