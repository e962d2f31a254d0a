// What the games share: text placed at a cell, the upper-case key, rectangles of cells copied across
// the screen, the start prompt, places that may be empty, the 60-second clock of the timed games, and
// the pieces several games draw alike (ground signs, the burst of a hit, a bullseye's prize).
// Keys, pauses and clock readings come from replay.h, so a game stays replayable.
#pragma once

#include <cstdint>

#include "tournament/events/replay.h"

// ---- Drawing ----

// Text (colour codes allowed, never a format) at (row, column).
void PrintAt(int row, int column, const char* text);
// A formatted text (colour codes allowed) at (row, column).
void FormatAt(int row, int column, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The cells of the rectangle (left, top) to (right, bottom) copied so that its top-left cell lands on
// (to_left, to_top): how pictures move and strips scroll without being drawn again. A rectangle that
// leaves the screen copies nothing.
void CopyCells(int left, int top, int right, int bottom, int to_left, int to_top);

// ---- Keys ----

// A key as the games compare it: upper case.
char UpperKey(char key);

// ---- The start prompt ----

// The keys of every start prompt: Enter and the spacebar start, Q quits.
inline constexpr const char* kStartKeys = "\n\rQ ";
// Its usual second line, without and with a full stop.
inline constexpr const char* kReadyToBegin =
    "Press the spacebar when you are ready to begin or `bright cyan`q`cyan`)uit";
inline constexpr const char* kReadyToBeginStop =
    "Press the spacebar when you are ready to begin or `bright cyan`q`cyan`)uit.";

// Clears the screen and shows the background (nullptr: the prompt stands over the screen as it is), then
// the box with kStartKeys. False when the caller chose Q.
bool StartPrompt(const char* background, const char* line1, const char* line2, int position);

// ---- Places ----

// A thing's place on the screen, or none: row 0 is a vacant slot (a rock that fell off, an arrow not
// fired, a target to be placed anew).
struct Slot {
  int16_t row = 0;
  int16_t column = 0;

  bool vacant() const { return row == 0; }
  void vacate() { row = column = 0; }
  // The slot holds something at exactly this cell; a vacant slot never does.
  bool stands_at(int r, int c) const { return !vacant() && row == r && column == c; }
};

// ---- The 60-second games ----

// A timed game's clock (wall scaling, the short bow, the crossbow): 60 whole seconds of the clock from
// start(), tested before every tick, and a status line on the top row at the first tick and every tenth
// after it.
class GameClock {
 public:
  static constexpr int kSeconds = 60;

  // The 60 seconds start now.
  void start();
  // Fewer than 60 whole seconds have passed: another tick runs.
  bool running() const;
  // 60 less the whole seconds passed, as the status line shows it.
  int seconds_left() const;
  // Counts one tick. True when this tick draws the status line; the cursor then stands at row 1, column 1.
  bool status_tick();

 private:
  int64_t start_ = 0;
  int16_t ticks_ = 600;  // counts down; the status line is drawn when it is a multiple of 10
};

// ---- Pieces several games share: ground, hits, prizes ----

// One ground sign where the cursor stands, chosen by g_rand(3): a green, bright green or brown "^", or
// a blank in the colour in force (the riding games' ground, the long bow's grass).
void PrintGroundSign();

// The burst of a hit at (row, column) on a blue field (the short bow, the crossbow): a red X, four
// strokes around it, the strokes taken away, then a red blank where the target was; 25 ms between steps.
void Burst(int row, int column);

// A bullseye's prize: the box that tells the caller of the gold, then the gold on hand grows by it
// (PlayPrize: never when the game is played again).
void PayBullseye(int32_t gold);
