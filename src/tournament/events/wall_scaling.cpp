// Wall scaling. The climber keeps to one row of the screen while the tower slides down a row for every
// climb, one rectangle copy of its face; rocks fall down the face, faster as the score grows, and windows
// slide by with the tower. 4 and 6 move the climber sideways, 8 climbs; a rock on the climber's head or a
// window in the way ends the climb. Each frame draws the status line every tenth time, refills the rocks
// and windows that left the face, lets the rocks fall when their delay runs out, takes one key and waits
// 20 ms.
#include "tournament/events/wall_scaling.h"

#include <algorithm>
#include <span>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"
#include "tournament/events/play.h"

namespace {

// ---- Texts ----

// The introduction: its pictures and its text, the cursor at the top twice (there is no horse to rent
// between).
constexpr EventIntro kIntro = {
    .screen = "QARNWALL",
    .instruction_screen = "WALLINST",
    .text = "`green`\n\rThe tower looms above you as you approach it.  Looking\n\r"
            "up, you decide it would be very bad to fall off.\n\r\n\r",
    .text_row = 1,
    .text_row_after_rent = 1,
};

// The start prompt and the status line.
constexpr const char* kSixtySeconds = "You have 60 seconds to climb the tower.";
constexpr const char* kStatusLine =
    "`bright white on blue`  Time Left: `bright red on black`%2.2d`bright white on blue`  Score: "
    "`bright yellow on black`%4.4d`bright white on blue`  ";

// What ends a climb, as its box tells it; and the total, five points a climb, shown as feet.
enum Hit { NOTHING, ROCK, WINDOW };
constexpr const char* kHitBy[] = {nullptr, "You have been hit by a rock!", "You hit a window!"};
constexpr const char* kSeeYourScore = "Press a key to see your score";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan` (`bright cyan`%d`cyan` feet).";
constexpr int16_t kPointsAClimb = 5;

// The climber (its face changes with every climb), the rocks and the windows on the grey of the wall.
constexpr const char* kClimber = "`bright white on grey`%c";
constexpr char kFaces[2] = {'\x01', '\x02'};
constexpr const char* kRock = "`brown on grey`%c";
constexpr char kRockGlyph = '\xEC';
constexpr const char* kWindow = "`dark grey on black`%c";
constexpr char kWindowGlyph = '\xD7';
constexpr const char* kWall = "`grey on grey` ";
// The face's top row after a climb: whatever the slide brought round from the bottom row goes, the
// face's columns 34 to 44 where rocks and windows live.
constexpr const char* kBareTopRow = "`grey on grey`           ";

// ---- The tower ----

constexpr int kClimberRow = 10;
constexpr int16_t kClimberStart = 39, kClimberLeft = 35, kClimberRight = 43;
constexpr int16_t kFaceLeft = 34, kFaceRight = 44;  // where rocks and windows live
constexpr int kTowerLeft = 31, kTowerRight = 47;    // what slides down with a climb
constexpr int16_t kTopRow = 3, kBottomRow = 23;     // rocks and windows
constexpr int kSlideBottom = 22;                    // rows 1 to 22 slide to rows 2 to 23
constexpr int16_t kSlowestFall = 20, kFastestFall = 5, kPointsFasterBy = 30;
constexpr int kFrameMs = 20;

// ---- State ----

// Per climb.
struct Climb {
  int16_t column = kClimberStart;  // on row 10
  int16_t score = 0;
  int16_t rock_delay = kSlowestFall;  // frames left until the rocks next fall one row
  Slot rocks[5];
  Slot windows[10];
  bool respawn_rocks = false, respawn_windows = false;  // an entry left the face, to be refilled
  GameClock clock;
};

// One of the slots stands on the climber's row at `column`.
bool on_climbers_row(std::span<const Slot> slots, int column) {
  return std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return s.stands_at(kClimberRow, column); });
}
bool rock_at(const Climb& c, int column) { return on_climbers_row(c.rocks, column); }
bool window_at(const Climb& c, int column) { return on_climbers_row(c.windows, column); }

void draw_climber(const Climb& c) { FormatAt(kClimberRow, c.column, kClimber, kFaces[c.score % 2 != 0]); }
void draw_rock(const Slot& rock) { FormatAt(rock.row, rock.column, kRock, kRockGlyph); }
void draw_window(const Slot& window) { FormatAt(window.row, window.column, kWindow, kWindowGlyph); }

// A place on the face: anywhere from `top` down to `top + rows`, in columns 34 to 44.
Slot place(int16_t top, int16_t rows) {
  Slot slot;
  slot.row = static_cast<int16_t>((rows > 0 ? g_rand(rows) : 0) + top);
  slot.column = static_cast<int16_t>(g_rand(kFaceRight - kFaceLeft) + kFaceLeft);
  return slot;
}

// Game step 3. The first rocks and windows, anywhere on rows 3 to 21, but never on the climber: the
// climb would end before it began, or a window would hide under the climber.
Slot first_place() {
  Slot slot;
  do slot = place(kTopRow, 18);
  while (slot.stands_at(kClimberRow, kClimberStart));
  return slot;
}

// ---- One frame (each step as numbered in the rules of the wall) ----

// 1. Every tenth frame.
void status_line(Climb& c) {
  if (c.clock.status_tick()) od_printf(kStatusLine, c.clock.seconds_left(), c.score);
}

// 2. What left the face comes back at its top.
void refill(std::span<Slot> slots, bool& respawn, void (*draw)(const Slot&)) {
  if (!respawn) return;
  for (Slot& slot : slots) {
    if (!slot.vacant()) continue;
    slot = place(kTopRow, 0);
    draw(slot);
  }
  respawn = false;
}

// 3. The rocks fall a row, drifting left or right or not at all, once their delay runs out: every 20
// frames at first, one frame sooner for every 30 points, every 5 frames from 450 on.
void rocks_fall(Climb& c) {
  if (--c.rock_delay > 0) return;
  c.rock_delay = std::max<int16_t>(kFastestFall, static_cast<int16_t>(kSlowestFall - c.score / kPointsFasterBy));
  // Every rock leaves its place before any lands: one falling onto another's last place stays in sight.
  for (const Slot& rock : c.rocks)
    if (!rock.vacant()) PrintAt(rock.row, rock.column, kWall);
  for (Slot& rock : c.rocks) {
    if (rock.vacant()) continue;
    int16_t drift = g_rand(2);  // 0 left, 1 right, 2 straight down
    if (drift == 0) --rock.column;
    if (drift == 1) ++rock.column;
    rock.column = std::clamp(rock.column, kFaceLeft, kFaceRight);
    if (++rock.row > kBottomRow) {
      rock.vacate();
      c.respawn_rocks = true;
    } else {
      draw_rock(rock);
    }
  }
  for (const Slot& window : c.windows)  // a rock may have passed over one
    if (!window.vacant()) draw_window(window);
}

// Every rock and window goes down a row with the tower; those on the bottom row leave the face.
void slide_down(std::span<Slot> slots, bool& respawn) {
  for (Slot& slot : slots) {
    if (slot.vacant()) continue;
    if (slot.row == kBottomRow) {
      slot.vacate();
      respawn = true;
    } else {
      ++slot.row;
    }
  }
}

// 5.2 A climb: the tower slides down a row within columns 31 to 47, its bottom row coming round to the
// top, bare of rocks and windows.
void climb_a_row(Climb& c) {
  c.score = static_cast<int16_t>(c.score + kPointsAClimb);
  unsigned char bottom_row[(kTowerRight - kTowerLeft + 1) * 2];
  od_gettext(kTowerLeft, kSlideBottom, kTowerRight, kSlideBottom, bottom_row);
  CopyCells(kTowerLeft, 1, kTowerRight, kSlideBottom, kTowerLeft, 2);
  od_puttext(kTowerLeft, 1, kTowerRight, 1, bottom_row);
  PrintAt(1, kFaceLeft, kBareTopRow);
  slide_down(c.rocks, c.respawn_rocks);
  slide_down(c.windows, c.respawn_windows);
}

// 5. 4, 6 or 8. What the climber ran into.
Hit take_key(Climb& c, char key) {
  PrintAt(kClimberRow, c.column, kWall);  // 5.1
  if (key == '4' && c.column > kClimberLeft) --c.column;  // 5.2
  if (key == '6' && c.column < kClimberRight) ++c.column;
  if (key == '8') climb_a_row(c);
  draw_climber(c);  // 5.3
  if (rock_at(c, c.column)) return ROCK;  // 5.4 (a rock and a window in one place: the rock)
  if (window_at(c, c.column)) return WINDOW;
  return NOTHING;
}

// The climb ends with a box over the last picture.
bool struck(Hit hit) {
  od_frame_end();
  PlayPrompt(kHitBy[hit], kSeeYourScore, "ANY", PROMPT_MIDDLE);
  return false;
}

// One frame. False when the climb is over: the climber was hit, or the caller chose Q.
bool Frame(Climb& c) {
  od_frame_begin();  // only what changed goes over the line
  status_line(c);    // 1.
  refill(c.rocks, c.respawn_rocks, draw_rock);  // 2.
  refill(c.windows, c.respawn_windows, draw_window);
  rocks_fall(c);     // 3.
  if (rock_at(c, c.column)) return struck(ROCK);  // 4. the frame ends with the box
  char key = PlayKey();  // 5. one key a frame, as it came
  if (key == 'q' || key == 'Q') {
    od_frame_end();
    return false;
  }
  if (key == '4' || key == '6' || key == '8') {
    if (Hit hit = take_key(c, key); hit != NOTHING) return struck(hit);
  }
  od_frame_end();
  PlayPause(kFrameMs);  // 6.
  return true;
}

// ---- The climb ----

// Game steps 2 to 4: the climber, the first rocks and windows, the 60 seconds.
void start(Climb& c) {
  od_frame_begin();
  draw_climber(c);
  for (Slot& rock : c.rocks) draw_rock(rock = first_place());
  for (Slot& window : c.windows) draw_window(window = first_place());
  od_frame_end();
  c.clock.start();
}

// The start prompt and the climb, to its score: five points a climb, shown as feet.
GameResult Play(EventNumber) {
  if (!StartPrompt("WALLBACK", kSixtySeconds, kReadyToBeginStop, PROMPT_MIDDLE)) return {};
  od_wait_quiet_line();  // the caller sees the tower before the minute starts
  Climb climb;
  start(climb);
  while (climb.clock.running() && Frame(climb)) {
  }
  return {.record = true, .score = climb.score,
          .score_line = format_string(kTotalScore, climb.score, climb.score / kPointsAClimb)};
}

}  // namespace

const EventFrame kWallScaling = {.intro = kIntro, .play = Play};
