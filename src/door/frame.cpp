// Game frames: a frame is drawn on the shadow screen alone, then only what it changed goes to the caller.
// A game that scrolls a strip of ground or moves a rider by copying rectangles draws many cells that end
// the frame as they began it; over a slow line only the difference may travel.
#include "door/door.h"
#include "door/kit.h"

namespace door {

namespace {

void open_frame(Kit& k) {
  k.shown = k.screen;
  k.shown_emulator = k.emulator;
  k.shown_attrib = k.sent_attrib;
  for (auto& row : k.screen.written)
    for (bool& cell : row) cell = false;
}

}  // namespace

void frame_flush() {
  Kit& k = kit();
  if (k.frame_depth == 0) return;
  int depth = k.frame_depth;
  k.frame_depth = 0;
  // What the frame drew is the target; the terminal still shows what it showed when the frame began.
  ShadowScreen drawn = k.screen;
  k.screen = k.shown;
  k.emulator = k.shown_emulator;
  k.sent_attrib = k.shown_attrib;
  bool forced[kRows][kColumns];
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      bool written = drawn.written[row][column];
      // Cells the caller's screen may not show as we think are sent when the frame wrote them.
      forced[row][column] = written && (invisible(drawn.cells[row][column]) || !k.screen.cells_known);
    }
  }
  update_cells(1, 1, kColumns, kRows, &drawn.cells[0][0], &forced[0][0], true);
  if (drawn.cells_known) k.screen.cells_known = true;
  k.frame_depth = depth;
  open_frame(k);
}

}  // namespace door

void od_frame_begin() {
  door::Kit& k = door::kit();
  if (door::graphics() == door::Graphics::Plain) return;
  if (k.frame_depth++ == 0) door::open_frame(k);
}

void od_frame_end() {
  door::Kit& k = door::kit();
  if (k.frame_depth == 0) return;
  if (k.frame_depth > 1) {
    --k.frame_depth;
    return;
  }
  door::frame_flush();
  k.frame_depth = 0;
}
