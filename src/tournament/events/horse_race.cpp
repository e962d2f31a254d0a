// The horse race. The track scrolls past a horse drawn in one place: each frame takes one key (the others
// wait for later frames), erases and redraws the horse, copies the scenery and the track one column to the
// left, brings a new ground sign in at the right and, near the end, the finish post; then waits 500 /
// speed ms. The score is 1000 less three points for every second the race took.
#include "tournament/events/horse_race.h"

#include <cstdio>

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "tournament/events/event_frame.h"
#include "tournament/events/field.h"

namespace {

// ---- Texts ----

constexpr const char* kIntroLines[] = {
    "`green`\n\rYou take your steed up to the starting gate and wait for your chance.\n\r",
    "The time has finally arrived, and you hear the squire calling out your \n\r",
    "name.  You and your horse take your position.\n\r\n\r",
    kMarshallAsks,
};
constexpr const char* kRemember = "Rember to use A and L to speed your horse up or Q to quit";
constexpr const char* kReady = "Press the spacebar when you are ready to begin or `bright cyan`q`cyan`)uit";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan`";

constexpr const char* kEraseHorseTop = "`brown`           ";    // 11 blanks
constexpr const char* kEraseHorseBottom = "`white`            ";  // 12 blanks
constexpr const char* kHorseTop = "`brown`  ___`white`\"";
constexpr const char* kHorseLegs[2] = {"`white`'`brown`//  \\\\", "`white`'`brown`\\\\  //"};
constexpr const char* kPostTop = "`bright red`< ";
constexpr const char* kPostBottom = "`bright yellow` |";

// ---- The track ----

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

void print_at(int row, int column, const char* text) {
  od_set_cursor(row, column);
  od_printf("%s", text);
}

// Columns 2 to 75 of the rows move one to the left.
void scroll_left(int top, int bottom) { CopyCells(2, top, kLastColumn, bottom, 1, top); }

// 2. The key. False for Q.
bool take_key(horse_race::Race& r, char key) {
  if ((key == 'A' && r.stride == 0) || (key == 'L' && r.stride == 1)) {
    r.stride = static_cast<int16_t>(1 - r.stride);
    if (r.distance + 5 > r.last_distance && r.speed < 20) ++r.speed;
    r.last_distance = r.distance;
  } else if (key == 'Q') {
    return false;
  } else if (key != 0) {
    // A stray key brings the horse back to a trot.
    r.speed = 2;
    r.last_distance = static_cast<int16_t>(r.distance + 10);
  }
  return true;
}

// The cursor goes to the top before the horse rent and again after it.
constexpr EventIntro kHorseIntro = {"QARNHORS", "HORSINST", kIntroLines, true, 1, 1};

GameResult play_race(int16_t) {
  horse_race::Result race = horse_race::PlayRace();
  GameResult result;
  result.played = race.played;
  result.score = race.score;
  std::snprintf(igm().prompt, sizeof igm().prompt, kTotalScore, race.score);
  result.score_line = igm().prompt;
  return result;
}

constexpr EventFrame kHorseRace = {kHorseIntro, horse_race::kEventNumber, nullptr, true, play_race};

}  // namespace

int HorseInit() { return IntroduceEvent(kHorseIntro); }

void HorseRace() { PlayEvent(kHorseRace); }

namespace horse_race {

bool Frame(Race& r) {
  char key = UpperKey(od_get_key(false));  // 1. other waiting keys stay for later frames
  if (!take_key(r, key)) return false;     // 2.
  od_frame_begin();                        // only what changed goes over the line
  print_at(kHorseTopRow, kEraseColumn, kEraseHorseTop);      // 3.
  print_at(kHorseLegsRow, kEraseColumn, kEraseHorseBottom);
  if (r.distance % kSceneryEvery == 0) scroll_left(kSceneryTop, kSceneryBottom);  // 4.
  scroll_left(kTrackTop, kTrackBottom);    // 5.
  od_set_cursor(kGroundRow, kLastColumn);
  PrintGroundSign();
  if (r.distance == kPostAt && !r.finish_drawn) {  // 6.
    print_at(kHorseTopRow, kPostColumn, kPostTop);
    print_at(kHorseLegsRow, kPostColumn, kPostBottom);
    r.finish_drawn = true;
  }
  print_at(kHorseTopRow, kHorseColumn, kHorseTop);  // 7.
  print_at(kHorseLegsRow, kHorseColumn, kHorseLegs[r.stride]);
  od_frame_end();
  // 8. A caller who stops pumping loses 2 every frame, down to 2 or 3.
  if (r.distance + 5 < r.last_distance && r.speed >= 4) r.speed = static_cast<int16_t>(r.speed - 2);
  od_sleep(500 / r.speed);                 // 9.
  --r.distance;                            // 10.
  return true;
}

int16_t Score(int64_t seconds) {
  int64_t score = 1000 - 3 * seconds;
  return static_cast<int16_t>(score < 0 ? 0 : score);
}

Result PlayRace() {
  Result result;
  if (!StartPrompt("HORSBACK", kRemember, kReady, PROMPT_MIDDLE)) {
    result.played = false;
    return result;
  }
  od_wait_quiet_line();  // the caller sees the race from its first frame; the clock starts after
  Race race;
  race.start_time = od_time();
  while (race.distance > 0) {
    if (!Frame(race)) break;
  }
  result.score = Score(od_time() - race.start_time);
  return result;
}

}  // namespace horse_race
