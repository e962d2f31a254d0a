/*
 * Runs a twenty-frame key game and offers it to the tournament through kTilting, whose play
 * pointer leads to Play; Play loops over Frame, which counts rings in the shared Tilt, and turns
 * that count into the result.
 */
#include "tilting_event.h"

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/screens/prompt_box.h"
#include "tournament/events/play.h"

namespace {

constexpr int kFrames = 20;
constexpr int kRingPoints = 10;

struct Tilt {
  int16_t rings = 0;
};

// One frame: a spacebar takes a ring. False for Q.
bool Frame(Tilt& tilt, int frame) {
  char key = UpperKey(PlayKey());
  if (key == 'Q') return false;
  if (key == ' ') ++tilt.rings;
  od_frame_begin();
  FormatAt(5, 5, "`bright yellow`Rings: %2d  Frame: %2d", tilt.rings, frame);
  od_frame_end();
  PlayPause(100);
  return true;
}

GameResult Play(EventNumber) {
  if (!StartPrompt("TILTBACK", "Take the rings with the spacebar.", kReadyToBegin, PROMPT_MIDDLE)) return {};
  Tilt tilt;
  // Q makes Frame return false before it draws, which ends the loop early; rings taken until then
  // still score.
  for (int frame = 1; frame <= kFrames && Frame(tilt, frame); ++frame) {
  }
  // A frame adds at most one ring, so the top score is 20 * 10 = 200, well within int16_t.
  int16_t score = static_cast<int16_t>(kRingPoints * tilt.rings);
  return {.record = true, .score = score, .score_line = format_string("Your total score is `bright cyan`%d`cyan`", score)};
}

}  // namespace

const EventFrame kTilting = {
    .intro = {.screen = "QARNTILT", .instruction_screen = "TILTINST", .text = "`green`\n\rThe rings hang over the lists.\n\r"},
    .play = Play,
};
