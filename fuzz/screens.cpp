// Screen files as any sysop may drop them into the module directory: ANSI, AVATAR or plain text shown
// through the kit's interpreter to callers of each kind, then a window over them and back. The cursor
// never leaves the screen and the window gives back what it covered.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_world.h"
#include "sdk/screens/screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::Input input(data, size);
  uint8_t caller = input.byte() % 3;
  od_control.user_ansi = caller == 0;
  od_control.user_avatar = caller == 1;
  const char* extension = caller == 0 ? ".ANS" : caller == 1 ? ".AVT" : ".ASC";
  const std::string path = w.module + "FUZZ" + extension;
  fuzz::write_file(path, input.rest().substr(0, 16384));

  od_send_file(path.c_str());
  const door::ShadowScreen& screen = door::kit().screen;
  if (screen.row < 1 || screen.row > door::kRows || screen.column < 1 || screen.column > door::kColumns)
    fuzz::broken("the cursor stays on the screen");
  // A file that ends inside a command leaves the terminal waiting for the rest of it, and whatever
  // comes next goes into that command on the caller's terminal as on the kit's copy of it.
  if (door::kit().emulator.state != door::Emulator::State::Text) return 0;
  unsigned char before[4000], after[4000];
  od_save_screen(before);
  if (void* window = od_window_create(9, 10, 71, 14, "Incoming Inter-IGM Announcement", 2, 10, 2, 0)) {
    od_set_cursor(11, 10);
    od_printf("`bright green`inside the window");
    od_window_remove(window);
  }
  od_save_screen(after);
  // A glyph no byte of the caller's emulation draws (an AVATAR command's own byte drawn by a repeat) comes
  // back as a blank, as every redraw of the kit gives it.
  bool avatar = od_control.user_avatar;
  for (size_t i = 0; i < sizeof before; i += 2) {
    if (door::drawable(before[i], avatar) != door::drawable(after[i], avatar) || before[i + 1] != after[i + 1])
      fuzz::broken("a window gives back what it covered");
  }
  return 0;
}
