// The art compiled into the program and the display that picks one of its forms.
#include <cstring>

#include "door/door.h"
#include "sdk/screens.h"

// The spinning axe of the axe throwing, one top and one bottom row per turn (CP437 half and full blocks).
const char szAxe1topANS[] = "\x1b[0;1m\xdc\x1b[0m\r\n";
const char szAxe1botANS[] = "\x1b[0m\xdf\x1b[0;33m\xdf\xdf\xdf\xdf\x1b[0m\r\n";
const char szAxe2topANS[] = "\x1b[2C\x1b[0;33;47m\xdc\x1b[0;1m\xdf\x1b[0m\r\n";
const char szAxe2botANS[] = "\x1b[2C\x1b[0;33m\xdb\x1b[0m\r\n";
const char szAxe3topANS[] = "\x1b[0;33m\xdc\xdc\xdc\xdc\x1b[0m\xdc\x1b[0m\r\n";
const char szAxe3botANS[] = "\x1b[4C\x1b[0;1m\xdf\x1b[0m\r\n";
const char szAxe4topANS[] = "\x1b[3C\x1b[0;33m\xdb\x1b[0m\r\n";
const char szAxe4botANS[] = "\x1b[2C\x1b[0;1m\xdc\x1b[0;33;47m\xdf\x1b[0m\r\n";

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
