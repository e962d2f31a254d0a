// Axe throwing. Before the first throw the wind is drawn and told; before each later one the total (or
// that the axe was dropped). A throw: the axe slides down the left edge, a row a step, its row written
// unseen for callers who listen, until a key throws it; an axe that reaches row 20 is dropped and thrown
// again under the same number. It then spins over 65 columns, a picture on every odd column, dropping a
// row at every multiple of the drop interval, and scores by the ring of the row it ends on.
#include "tournament/events/axe_throwing.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"
#include "sdk/screens/screens.h"
#include "tournament/events/axe_art.h"
#include "tournament/events/play.h"

namespace {

// ---- Texts ----

// The introduction, before the marshall's question.
constexpr const char* kIntroText =
    "`green`You walk up to the axe throwing event and wait for your turn to show your\n\r"
    "stuff.  You're turn is fast approaching and before you realize it your\n\r"
    "name is called.\n\r\n\r";
constexpr const char* kWhichDistance = "Which throwing event do you want to participate in?";
constexpr const char* kDistances =
    "`bright cyan`1`cyan`) 25 feet, `bright cyan`2`cyan`) 50 feet, `bright cyan`3`cyan`) 75 feet";
constexpr const char* kWind = "The wind speed is `bright cyan`%d`cyan` miles per hour.";
constexpr const char* kReadyToStart =
    "Press the spacebar when you are ready to start or `bright cyan`q`cyan`)uit.";
constexpr const char* kDroppedIt = "We won't count that throw since you dropped the axe!";
constexpr const char* kReadyToThrow =
    "Press the spacebar when you are ready to throw or `bright cyan`q`cyan`)uit.";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan`";  // between throws and at the end
// For callers without ANSI who ask for instructions; the last two lines unseen, for callers whose
// software reads them out.
constexpr const char* kPlainInstructions[] = {
    "This game requires ANSI\n\r",
    "`black on black`If you are a blind caller, you can play this game with ANSI\n\r",
    "`black on black`Numbers will be called out to guide your throw\n\r",
};

constexpr const char* kSlideRow = "`black on black`%d";  // the sliding axe's row, unseen

// ---- The range, by distance (1 = 25 feet, 2 = 50 feet, 3 = 75 feet) ----

constexpr int kDistanceCount = 3;
constexpr const char* kRangePictures[kDistanceCount] = {"SIBL0002", "SIBL0003", "SIBL0004"};

// The target's rings about its centre row: a throw ending within `reach` rows of row 11 scores `points`
// (the innermost ring that holds it); farther out scores nothing.
constexpr int kCentreRow = 11;
struct Ring {
  int reach;
  int16_t points;
};
constexpr int kRingCount = 4;
constexpr Ring kRings[kDistanceCount][kRingCount] = {
    {{0, 50}, {2, 25}, {5, 10}, {8, 5}},  // 25 feet: rows 3 to 19
    {{0, 50}, {2, 25}, {4, 10}, {6, 5}},  // 50 feet: rows 5 to 17
    {{0, 50}, {1, 25}, {2, 10}, {3, 5}},  // 75 feet: rows 8 to 14
};
constexpr int32_t kBullseyeGold[kDistanceCount] = {50, 250, 500};

// The axe drops a row every (wind / divisor + base) columns: the stronger the wind, the fewer rows.
struct Drop {
  int divisor, base;
};
constexpr Drop kDrops[kDistanceCount] = {{4, 12}, {6, 10}, {9, 9}};
constexpr int16_t kNoDrop = 80;  // farther than the flight: a dropped axe stays on the ground

constexpr int kThrows = 5;
constexpr int16_t kStrongestWind = 40;
constexpr int kHighestStart = 5;   // the slide starts on rows 1 to 6
constexpr int kGroundRow = 20;     // an axe that slides to here is dropped
constexpr int kSlideMs = 55, kSlideSpread = 15;
constexpr int kFlight = 65;        // columns
constexpr int kSpinMs = 50;
constexpr int kAxeWidth = 5;       // a picture of the axe: five columns, two rows
constexpr int kScreenColumns = 80, kScreenRows = 25;

// ---- State ----

// One game: five counted throws at one distance.
struct Range {
  explicit Range(EventNumber table) : distance(table) {}
  int16_t distance;               // 1 to 3: also the table it is recorded in
  int16_t axe_score = 0;          // the game's total
  int16_t throw_number = 1;       // 1 to 5; a dropped throw is made again under its number
  int16_t wind = 0;               // miles per hour, drawn before throw 1
  int16_t axe_row = 0;            // the row of the axe's upper half
  int16_t slide_pause = 0;        // ms a step while it slides, drawn for each throw
  int16_t drop_interval = kNoDrop;
  int16_t spin_frame = 1;         // which of the four pictures of the turning axe
  bool dropped = false;           // the throw just made was not counted
  // The range as its picture drew it (character and attribute a cell): what an axe that moves on leaves.
  unsigned char range[kScreenColumns * kScreenRows * 2] = {};
};

// One picture of the axe, its upper half at (row, column).
void draw_axe(const AxeTurn& turn, int row, int column) {
  od_set_cursor(row, column);
  DisplayImbedded(nullptr, turn.top, nullptr, nullptr);
  od_set_cursor(row + 1, column);
  DisplayImbedded(nullptr, turn.bottom, nullptr, nullptr);
}

// The range's own cells back where the axe's picture stood: blanks in the colour in force would take
// whatever colour the last frame ended with, and leave a trail over any picture.
void erase_axe(const Range& r, int row, int column) {
  unsigned char cells[kAxeWidth * 2 * 2];
  for (int line = 0; line < 2; ++line)
    std::memcpy(cells + line * kAxeWidth * 2, r.range + ((row - 1 + line) * kScreenColumns + column - 1) * 2,
                kAxeWidth * 2);
  od_puttext(column, row, column + kAxeWidth - 1, row + 1, cells);
}

// ---- A throw (each step as numbered in the rules of the axe throwing) ----

// 1. The axe slides down until a key throws it. False when it reached the ground first: dropped. Keys
// typed before the slide (the Enter of the last prompt) do not throw.
bool slide(Range& r) {
  DropKeys();
  r.axe_row = static_cast<int16_t>(1 + g_rand(kHighestStart));
  r.slide_pause = static_cast<int16_t>(kSlideMs + g_rand(kSlideSpread) + g_rand(kSlideSpread));
  char key = 0;
  while (key == 0 && r.axe_row < kGroundRow) {
    // No frame: the row number must reach the caller before the axe is drawn over it.
    FormatAt(r.axe_row, 1, kSlideRow, r.axe_row);
    draw_axe(kAxeTurns[0], r.axe_row, 1);
    PlayPause(r.slide_pause);
    key = PlayKey();
    erase_axe(r, r.axe_row, 1);
    ++r.axe_row;
  }
  return r.axe_row < kGroundRow;
}

// 2. How often the axe drops in this wind; a dropped axe is not counted and stays on the ground.
void judge_release(Range& r, bool thrown) {
  r.dropped = !thrown;
  if (r.dropped) {
    --r.throw_number;
    r.drop_interval = kNoDrop;
    return;
  }
  const Drop& drop = kDrops[r.distance - 1];
  r.drop_interval = static_cast<int16_t>(r.wind / drop.divisor + drop.base);
}

// 3. The flight: a picture on every odd column, each a frame; the last stays in the target.
void fly(Range& r) {
  r.spin_frame = 1;
  od_frame_begin();
  for (int c = 1; c <= kFlight; ++c) {
    if (c % r.drop_interval == 0 && r.axe_row < kGroundRow) ++r.axe_row;
    if (c % 2 == 0) continue;
    r.spin_frame = static_cast<int16_t>(r.spin_frame % kAxeTurnCount + 1);
    draw_axe(kAxeTurns[r.spin_frame - 1], r.axe_row, c);
    od_frame_end();
    PlayPause(kSpinMs);
    od_frame_begin();
    if (c != kFlight) erase_axe(r, r.axe_row, c);
  }
  od_frame_end();
}

// 4. The points of the ring the axe ended in; a bullseye also pays its gold.
void GetAxeScore(Range& r) {
  if (r.distance < 1 || r.distance > kDistanceCount) return;
  int off_centre = std::abs(r.axe_row - kCentreRow);
  for (const Ring& ring : kRings[r.distance - 1]) {
    if (off_centre > ring.reach) continue;
    r.axe_score = static_cast<int16_t>(r.axe_score + ring.points);
    break;
  }
  if (off_centre == 0) PayBullseye(kBullseyeGold[r.distance - 1]);
}

void throw_axe(Range& r) {
  od_wait_quiet_line();        // the caller sees the slide from its top
  judge_release(r, slide(r));  // 1. and 2.
  fly(r);                      // 3.
  GetAxeScore(r);              // 4.
  ++r.throw_number;
}

// Before a throw: the wind for the first (drawn anew when a dropped first throw is made again), the
// total or the dropped axe for the others. False for Q: the game goes to its finish.
bool ready(Range& r) {
  if (r.throw_number == 1) {
    r.wind = g_rand(kStrongestWind);
    std::string wind = format_string(kWind, r.wind);
    return PlayPrompt(wind.c_str(), kReadyToStart, kStartKeys, PROMPT_MIDDLE) != 'Q';
  }
  PlayWait(500);
  std::string said = r.dropped ? std::string(kDroppedIt) : format_string(kTotalScore, r.axe_score);
  return PlayPrompt(said.c_str(), kReadyToThrow, kStartKeys, PROMPT_MIDDLE) != 'Q';
}

// ---- The game ----

EventNumber ChooseDistance() {
  char key = PromptBox(kWhichDistance, kDistances, "123", PROMPT_MIDDLE);
  return static_cast<EventNumber>(EVENT_AXE_25 + (key - '1'));
}

// The range and five counted throws; Q at a prompt ends the game with the total so far, which is
// recorded like a full one. The finish's second of wait, the closing box and the table follow in the frame.
GameResult Play(EventNumber table) {
  Range r(table);
  g_clr_scr();
  g_send_file(kRangePictures[r.distance - 1]);
  od_gettext(1, 1, kScreenColumns, kScreenRows, r.range);
  while (r.throw_number <= kThrows) {
    if (!ready(r)) break;
    throw_axe(r);
  }
  return {.record = true, .score = r.axe_score, .score_line = format_string(kTotalScore, r.axe_score)};
}

}  // namespace

const EventFrame kAxeThrowing = {
    .intro = {.screen = "QARNAXE", .instruction_screen = "AXEINST", .text = kIntroText,
              .plain_instructions = kPlainInstructions, .blank_line_after_answer = true},
    .choose_table = ChooseDistance,
    .play = Play,
    .closing = {.wait_ms = 1000},
};
