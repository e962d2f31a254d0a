// Game frames: a frame is drawn on the shadow screen alone, then only what it changed goes to the caller.
// A game that scrolls a strip of ground or moves a rider by copying rectangles draws many cells that end
// the frame as they began it; over a slow line only the difference may travel. When the line is still
// carrying earlier frames, a frame waits and goes out merged with the next: the picture is updated as
// often as the line allows, and the game keeps its own pace.
#include <algorithm>

#include "door/door.h"
#include "door/kit.h"

namespace door {

// How long a game waits at most for its line to fall quiet, and how often it looks.
constexpr int64_t kQuietLineMaxMs = 30'000;
constexpr int64_t kQuietLineStepMs = 20;
constexpr int64_t kQuietLineMaxStepMs = 250;

namespace {

TerminalState current(const Kit& k) { return terminal_state(k); }
void restore(Kit& k, const TerminalState& state) { set_terminal_state(k, state); }

// The picture the terminal shows now is the base the next frame's changes are measured against.
void open_frame(Kit& k) {
  k.shown = current(k);
  for (auto& row : k.screen.written)
    for (bool& cell : row) cell = false;
}

// The line is busy when it still holds more than it carried since the frame before: it has work until
// the next frame ends, and a frame sent now would wait behind it. A frame goes out when the line is
// about to fall idle, so the caller sees each picture as soon as the line allows, and no later.
bool line_busy() {
  Kit& k = kit();
  if (!k.link) return false;
  size_t queued = k.link->queued();
  size_t carried = k.queued_after_frame > queued ? k.queued_after_frame - queued : 0;
  return queued > carried;
}

// Sends the difference between the frame's picture and what the terminal shows.
void send_frame(Kit& k) {
  int depth = k.frame_depth;
  k.frame_depth = 0;
  k.frame_held = false;
  // What the frame drew is the target; the terminal still shows what it showed when the frame began.
  ShadowScreen drawn = k.screen;
  restore(k, k.shown);
  bool forced[kRows][kColumns];
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      bool written = drawn.written[row][column];
      // Cells the caller's screen may not show as we think are sent when the frame wrote them.
      forced[row][column] = written && (invisible(drawn.cells[row][column]) || !k.screen.cells_known);
    }
  }
  send_picture(&drawn.cells[0][0], &forced[0][0]);
  ++k.frame_counts.sent;
  if (drawn.cells_known) k.screen.cells_known = true;
  k.frame_depth = depth;
  if (depth > 0) open_frame(k);
}

}  // namespace

void frame_flush() {
  Kit& k = kit();
  if (k.frame_depth > 0)
    send_frame(k);
  else
    settle_held_frame();
}

void settle_held_frame() {
  Kit& k = kit();
  if (!k.frame_held || k.frame_depth > 0) return;
  ShadowScreen& terminal = k.screen;
  int row = terminal.row, column = terminal.column, attrib = k.sent_attrib;
  bool cursor_known = terminal.cursor_known && !terminal.just_wrapped;
  restore(k, k.held);
  send_frame(k);
  if (cursor_known) od_set_cursor(row, column);
  od_set_attrib(attrib);
}

}  // namespace door

void od_frame_begin() {
  door::Kit& k = door::kit();
  // Nobody to send a frame to: what is drawn goes straight onto the screen, as it would for a plain caller.
  if (door::graphics() == door::Graphics::Plain || k.hidden || k.unseen) return;
  if (k.frame_depth++ > 0) return;
  if (k.frame_held) {
    // The held frame goes on: this one is drawn over it, measured against the same shown picture.
    door::restore(k, k.held);
    k.frame_held = false;
  } else {
    door::open_frame(k);
  }
}

void od_frame_end() {
  door::Kit& k = door::kit();
  if (k.frame_depth == 0 || k.hidden) return;
  if (k.frame_depth > 1) {
    --k.frame_depth;
    return;
  }
  ++k.frame_counts.drawn;
  bool first = k.first_frame_next;
  k.first_frame_next = false;
  if (first) ++k.frame_counts.first_drawn;
  if (door::line_busy()) {
    // Kept for the next frame; meanwhile the kit knows the terminal as it is.
    k.held = door::current(k);
    door::restore(k, k.shown);
    k.frame_held = true;
  } else {
    door::send_frame(k);
    if (first) ++k.frame_counts.first_sent;
  }
  k.frame_depth = 0;
  if (k.link) k.queued_after_frame = k.link->queued();
}

void od_frame_close() {
  door::Kit& k = door::kit();
  if (k.frame_depth == 0 || k.hidden) return;
  k.frame_depth = 1;
  od_frame_end();
}

void od_wait_quiet_line() {
  door::Kit& k = door::kit();
  door::settle_held_frame();
  k.first_frame_next = true;
  if (!k.link) return;
  k.link->flush();
  door::Clock& clock = door::kit_clock();
  const int64_t give_up = clock.monotonic_ms() + door::kQuietLineMaxMs;
  k.quieting = true;
  for (size_t queued; (queued = k.link->queued()) > 0 && !k.carrier_lost;) {
    int64_t now = clock.monotonic_ms();
    if (now >= give_up) break;
    // Looked at again when the line should have carried it all, if its speed is known.
    int64_t carried_ms = od_control.baud > 0 ? static_cast<int64_t>(queued) * 10'000 / od_control.baud : 0;
    int64_t step = std::clamp<int64_t>(carried_ms, door::kQuietLineStepMs, door::kQuietLineMaxStepMs);
    door::kit_wait_until(std::min(give_up, now + step), 0);
  }
  k.quieting = false;
}

void od_hide_drawing() {
  door::Kit& k = door::kit();
  if (k.hidden) return;
  if (k.frame_depth > 0) door::frame_flush();
  door::settle_held_frame();
  k.behind = door::current(k);
  // Frames opened before stay open around the hidden drawing; those opened meanwhile are not frames.
  k.hidden = true;
}

void od_show_drawing() {
  door::Kit& k = door::kit();
  if (!k.hidden) return;
  k.hidden = false;
  door::ShadowScreen drawn = k.screen;
  int attrib = drawn.attrib;
  door::restore(k, k.behind);
  if (door::graphics() == door::Graphics::Plain) {
    k.screen = drawn;  // a plain caller's screen is only text as it comes: nothing can be drawn again
    return;
  }
  int depth = k.frame_depth;
  k.frame_depth = 0;
  bool forced[door::kRows][door::kColumns] = {};
  door::send_picture(&drawn.cells[0][0], &forced[0][0]);
  if (drawn.saved_row != k.screen.saved_row || drawn.saved_column != k.screen.saved_column) {
    od_set_cursor(drawn.saved_row, drawn.saved_column);
    door::emit("\x1b[s");
  }
  od_set_cursor(drawn.row, drawn.column);
  od_set_attrib(attrib);
  k.frame_depth = depth;
  if (depth > 0) door::open_frame(k);
}
