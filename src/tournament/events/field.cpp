/*
 * Draws random ground signs, shifts screen rectangles through a shared buffer and folds keys to
 * upper case.
 */
#include "tournament/events/field.h"

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"

namespace {

constexpr const char* kGroundSigns[] = {"`green`^", "`bright green`^", "`brown`^", " "};

}  // namespace

void PrintGroundSign() { od_printf("%s", kGroundSigns[g_rand(3)]); }

void CopyCells(int left, int top, int right, int bottom, int to_left, int to_top) {
  unsigned char* scratch = igm().screen;
  if (!od_gettext(left, top, right, bottom, scratch)) return;
  // The size carries over: columns 2 to 75 sent to column 1 end at 1 + 73 = 74.
  od_puttext(to_left, to_top, to_left + (right - left), to_top + (bottom - top), scratch);
}

char UpperKey(char key) { return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key; }
