// The horse race. The track scrolls past a horse drawn in one place: each frame takes one key (the others
// wait for later frames), erases and redraws the horse, copies the scenery and the track one column to the
// left, brings a new ground sign in at the right and, near the end, the finish post; then waits 500 /
// speed ms. The score is 1000 less three points for every second the race took.
#include "tournament/events/horse_race.h"

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/screens/prompt_box.h"
#include "tournament/events/play.h"
#include "tournament/events/riding.h"

namespace {

// ---- Texts ----

// The introduction, before the marshall's question.
constexpr const char* kIntroText =
    "`green`\n\rYou take your steed up to the starting gate and wait for your chance.\n\r"
    "The time has finally arrived, and you hear the squire calling out your \n\r"
    "name.  You and your horse take your position.\n\r\n\r";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan`";

constexpr const char* kEraseHorseTop = "`brown`           ";    // 11 blanks
constexpr const char* kEraseHorseBottom = "`white`            ";  // 12 blanks
constexpr const char* kHorseTop = "`brown`  ___`white`\"";
constexpr const char* kHorseLegs[2] = {"`white`'`brown`//  \\\\", "`white`'`brown`\\\\  //"};
constexpr const char* kPostTop = "`bright red`< ";
constexpr const char* kPostBottom = "`bright yellow` |";

// ---- The track ----

constexpr int kSpurWithin = 5;                      // steps a stride may come after the last and still spur
constexpr int kEraseColumn = 25;
constexpr int kHorseColumn = 30;
constexpr int kHorseTopRow = 8, kHorseLegsRow = 9;
constexpr int kSceneryTop = 4, kSceneryBottom = 7;   // scrolls every 50 steps
constexpr int kTrackTop = 8, kTrackBottom = 10;      // scrolls every step
constexpr int kGroundRow = 10;
constexpr int kLastColumn = 75;
constexpr int kSceneryEvery = 50;
constexpr int kPostAt = 39;                          // the distance at which the finish post appears
constexpr int kPostColumn = 73;

// ---- State ----

// Per race.
struct Race {
  int16_t distance = 500;       // steps left to the finish; one step per frame
  int16_t last_distance = 500;  // when the speed last rose
  int16_t speed = 2;            // 2 to 20; sets the frame time
  int16_t stride = 0;           // 0 expects A, 1 expects L
  bool finish_drawn = false;    // the finish post has been drawn in this race
};

// Columns 2 to 75 of the rows move one to the left.
void scroll_left(int top, int bottom) { CopyCells(2, top, kLastColumn, bottom, 1, top); }

// 2. The key. False for Q.
bool take_key(Race& r, char key) {
  if (InStride(r.stride, key)) {
    Spur(r.speed, r.last_distance, r.distance, kSpurWithin);
  } else if (key == 'Q') {
    return false;
  } else if (key != 0) {
    // A stray key brings the horse back to a trot.
    r.speed = 2;
    r.last_distance = static_cast<int16_t>(r.distance + 10);
  }
  return true;
}

// One frame (each step as numbered in the rules of the race). False when the caller stopped the race (Q).
bool Frame(Race& r) {
  char key = UpperKey(PlayKey());          // 1. other waiting keys stay for later frames
  if (!take_key(r, key)) return false;     // 2.
  od_frame_begin();                        // only what changed goes over the line
  PrintAt(kHorseTopRow, kEraseColumn, kEraseHorseTop);      // 3.
  PrintAt(kHorseLegsRow, kEraseColumn, kEraseHorseBottom);
  if (r.distance % kSceneryEvery == 0) scroll_left(kSceneryTop, kSceneryBottom);  // 4.
  scroll_left(kTrackTop, kTrackBottom);    // 5.
  od_set_cursor(kGroundRow, kLastColumn);
  PrintGroundSign();
  if (r.distance == kPostAt && !r.finish_drawn) {  // 6.
    PrintAt(kHorseTopRow, kPostColumn, kPostTop);
    PrintAt(kHorseLegsRow, kPostColumn, kPostBottom);
    r.finish_drawn = true;
  }
  PrintAt(kHorseTopRow, kHorseColumn, kHorseTop);  // 7.
  PrintAt(kHorseLegsRow, kHorseColumn, kHorseLegs[r.stride]);
  od_frame_end();
  // 8. A caller who stops pumping loses 2 every frame, down to 2 or 3.
  if (r.distance + 5 < r.last_distance && r.speed >= 4) r.speed = static_cast<int16_t>(r.speed - 2);
  PlayPause(500 / r.speed);                // 9.
  --r.distance;                            // 10.
  return true;
}

// 1000 less three points a second, never below 0.
int16_t score(int64_t seconds) {
  int64_t points = 1000 - 3 * seconds;
  return static_cast<int16_t>(points < 0 ? 0 : points);
}

// The start prompt and the race, to its score.
GameResult Play(EventNumber) {
  if (!StartPrompt("HORSBACK", kRememberAandL, kReadyToBegin, PROMPT_MIDDLE)) return {};
  Race race;
  int64_t start_time = PlaySeconds();
  while (race.distance > 0) {
    if (!Frame(race)) break;
  }
  int16_t points = score(PlaySeconds() - start_time);
  return {.record = true, .score = points, .score_line = format_string(kTotalScore, points)};
}

}  // namespace

const EventFrame kHorseRace = {
    // The cursor goes to the top before the horse rent and again after it.
    .intro = {.screen = "QARNHORS", .instruction_screen = "HORSINST", .text = kIntroText, .horse_needed = true,
              .text_row = 1, .text_row_after_rent = 1},
    .play = Play,
};
