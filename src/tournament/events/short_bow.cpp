// The short bow. Three targets fly along rows 3 to 5, right on rows 3 and 5 and left on row 4, turning
// at columns 10 and 70; every hit makes them move more often. Arrows fly straight up a row a tick from
// the firing points of 4, 5 and 6, at most five at once and 75 in all. Each tick draws the status line
// every tenth time, places the targets that were hit, moves the targets when their countdown runs out,
// moves every arrow and judges it, takes one key and waits 20 ms.
#include "tournament/events/short_bow.h"

#include <algorithm>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"
#include "tournament/events/play.h"

namespace {

// ---- Texts ----

// The introduction: its pictures, its text, and the marshall's question on two lines.
constexpr EventIntro kIntro = {
    .screen = "QARNSBOW",
    .instruction_screen = "SBOWINST",
    .text = "`green`\n\rWalking over to the tower, you notice the pigeons\n\r"
            "in their cages.  For a moment you are concerned,\n\r"
            "but the feeling passes as your name is called.\n\r\n\r",
    .question = "`green`The marshall asks,\n\r \"Do you need instructions (`bright green`y`green`/`bright green`N`green`) "
                "or `bright green`q`green`)uit?",
};

// The start prompt, the status line and the total.
constexpr const char* kSixtySeconds = "You have 60 seconds and 75 arrows to accumulate your score.";
constexpr const char* kStatusLine =
    "`bright white on blue`Time Left: `bright red on black`%2.2d`bright white on blue`  Score: "
    "`bright red on black`%4.4d`bright white on blue`  Arrows Left: `bright red on black`%4.4d";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan` (`bright cyan`%d`cyan` hits)";

// An arrow, and an empty cell of the blue field. The arrow is an up-pointing glyph that is no control
// code (character 24 cancels a terminal's sequence).
constexpr const char* kArrow = "`bright white on blue`%c";
constexpr char kArrowGlyph = '\x1E';
constexpr const char* kBlueBlank = "`blue on blue` ";

// ---- The field ----

// A target slot's kind: how it is drawn and what a hit is worth. The white one carries its column,
// blue on blue: unseen on the field, read by a screen reader.
struct TargetKind {
  const char* look;
  bool shows_column;
  int16_t value;
};
constexpr TargetKind kTargets[] = {
    {"`bright white on blue`^`blue on blue` %d", true, 50},
    {"`brown on blue`#", false, 25},
    {"`black on blue`*", false, 10},
};

// Where an arrow of 4, 5 and 6 starts: the middle archer stands two rows nearer.
constexpr Slot kFiringPoints[] = {{.row = 20, .column = 20}, {.row = 18, .column = 40}, {.row = 20, .column = 60}};

constexpr int16_t kTopTargetRow = 3, kMiddleTargetRow = 4, kBottomTargetRow = 5;
constexpr int16_t kLeftEnd = 10, kRightEnd = 70;
constexpr int16_t kArrows = 75;
constexpr int8_t kMoveEvery = 10;  // ticks between moves, one fewer for every hit
constexpr int kTickMs = 20;

// ---- State ----

// Per round.
struct Round {
  int16_t score = 0;
  int16_t hits = 0;
  int16_t arrows_left = kArrows;
  int8_t move_countdown = kMoveEvery;  // ticks until the targets next move
  bool respawn = true;                 // some target needs a new place
  GameClock clock;
  Slot arrows[5];                      // in flight
  Slot targets[std::size(kTargets)];   // by kind
};

void draw_target(int kind, const Slot& target) {
  if (kTargets[kind].shows_column)
    FormatAt(target.row, target.column, kTargets[kind].look, target.column);
  else
    PrintAt(target.row, target.column, kTargets[kind].look);
}

void blank(const Slot& slot) { PrintAt(slot.row, slot.column, kBlueBlank); }

// ---- One tick (each step as numbered in the rules of the short bow) ----

// 1. Every tenth tick.
void status_line(Round& r) {
  if (r.clock.status_tick()) od_printf(kStatusLine, r.clock.seconds_left(), r.score, r.arrows_left);
}

// 2. A target hit in the last tick comes back anywhere on rows 3 to 5.
void new_places(Round& r) {
  if (!r.respawn) return;
  for (int kind = 0; kind < static_cast<int>(std::size(r.targets)); ++kind) {
    Slot& target = r.targets[kind];
    if (!target.vacant()) continue;
    target.row = static_cast<int16_t>(kTopTargetRow + g_rand(2));
    target.column = static_cast<int16_t>(kLeftEnd + g_rand(kRightEnd - kLeftEnd));
    draw_target(kind, target);
  }
  r.respawn = false;
}

// 3. Right along rows 3 and 5, left along row 4; past the left end up or down to row 3 or 5, past the
// right end onto row 4.
void move_target(Slot& target) {
  if (target.row == kMiddleTargetRow)
    --target.column;
  else
    ++target.column;
  if (target.column < kLeftEnd) {
    target.column = kLeftEnd;
    target.row = g_rand(3) < 2 ? kTopTargetRow : kBottomTargetRow;
  } else if (target.column > kRightEnd) {
    target.column = kRightEnd;
    target.row = kMiddleTargetRow;
  }
}

// 3. When the countdown runs out the targets move, every max(1, 10 - hits) ticks. All leave their
// places before any is drawn, so none wipes out a neighbour's new place.
void move_targets(Round& r) {
  if (--r.move_countdown > 0) return;
  r.move_countdown = static_cast<int8_t>(std::max(1, kMoveEvery - r.hits));
  for (const Slot& target : r.targets)
    if (!target.vacant()) blank(target);
  for (Slot& target : r.targets)
    if (!target.vacant()) move_target(target);
  for (int kind = 0; kind < static_cast<int>(std::size(r.targets)); ++kind)
    if (!r.targets[kind].vacant()) draw_target(kind, r.targets[kind]);
}

// 4.2 The first target on the arrow's very cell, slots 0, 1, 2 in turn, is hit: the arrow and the target
// go, and the target comes back next tick.
void judge(Round& r, Slot& arrow) {
  for (int kind = 0; kind < static_cast<int>(std::size(r.targets)); ++kind) {
    Slot& target = r.targets[kind];
    if (!target.stands_at(arrow.row, arrow.column)) continue;
    ++r.hits;
    r.score = static_cast<int16_t>(r.score + kTargets[kind].value);
    Burst(arrow.row, arrow.column);
    r.respawn = true;
    arrow.vacate();
    target.vacate();
    return;
  }
}

// 4. Each arrow goes up a row: among the targets it is judged, above them it is gone.
void fly(Round& r, Slot& arrow) {
  --arrow.row;  // 4.1 (its old place was blanked at the start of the tick)
  if (arrow.row >= kTopTargetRow && arrow.row <= kBottomTargetRow)
    judge(r, arrow);  // 4.2
  else if (arrow.row < kTopTargetRow)
    arrow.vacate();  // 4.3
  if (!arrow.vacant()) FormatAt(arrow.row, arrow.column, kArrow, kArrowGlyph);  // 4.4
}

// 5. 4, 5 or 6 fires from its point into the first free slot; with five in the air, or none left,
// nothing happens and no arrow is spent.
void fire(Round& r, char key) {
  if (key < '4' || key > '6' || r.arrows_left <= 0) return;
  for (Slot& arrow : r.arrows) {
    if (!arrow.vacant()) continue;
    arrow = kFiringPoints[key - '4'];
    --r.arrows_left;
    return;
  }
}

// One tick. False when the caller ends the round (Q).
bool Tick(Round& r) {
  od_frame_begin();  // only what changed goes over the line
  status_line(r);    // 1.
  // 4.1 first for every arrow: a target's new place may be the cell an arrow leaves.
  for (const Slot& arrow : r.arrows)
    if (!arrow.vacant()) blank(arrow);
  new_places(r);    // 2.
  move_targets(r);  // 3.
  for (Slot& arrow : r.arrows)
    if (!arrow.vacant()) fly(r, arrow);  // 4.
  od_frame_end();
  char key = PlayKey();  // 5.
  if (key == 'q' || key == 'Q') return false;
  fire(r, key);
  PlayPause(kTickMs);  // 6.
  return true;
}

// The start prompt and the round, to its score; Q during the round keeps the score reached.
GameResult Play(EventNumber) {
  if (!StartPrompt("SBOWBACK", kSixtySeconds, kReadyToBeginStop, PROMPT_MIDDLE)) return {};
  od_wait_quiet_line();  // the caller sees the range before the minute starts
  Round round;
  round.clock.start();
  while (round.clock.running() && Tick(round)) {
  }
  return {.record = true, .score = round.score, .score_line = format_string(kTotalScore, round.score, round.hits)};
}

}  // namespace

const EventFrame kShortBow = {.intro = kIntro, .play = Play};
