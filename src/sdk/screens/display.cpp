// The display that picks one form of the art compiled into the program.
#include <cstring>

#include "door/door.h"
#include "sdk/screens/screens.h"

void DisplayImbedded(const char* plain, const char* ansi, const char* avatar, const char* rip) {
  if (rip != nullptr && od_control.user_rip) {
    od_disp(rip, std::strlen(rip), false);
    const char* local = avatar != nullptr ? avatar : ansi != nullptr ? ansi : plain;
    if (local != nullptr) od_disp_emu(local, false);
    return;
  }
  if (avatar != nullptr && od_control.user_avatar) {
    od_disp_emu(avatar, true);
  } else if (ansi != nullptr && od_control.user_ansi) {
    od_disp_emu(ansi, true);
  } else if (plain != nullptr) {
    od_disp_emu(plain, true);
  }
}
