// The horse race: 500 steps of track against the clock, recorded under event number 0.
#pragma once

#include <cstdint>

// The event's entry from the courtyard, and its introduction (with the horse rent): 1 to go on, 0 to leave.
void HorseRace();
int HorseInit();

namespace horse_race {

constexpr int16_t kEventNumber = 0;

// Per race.
struct Race {
  int16_t distance = 500;       // steps left to the finish; one step per frame
  int16_t last_distance = 500;  // when the speed last rose
  int16_t speed = 2;            // 2 to 20; sets the frame time
  int16_t stride = 0;           // 0 expects A, 1 expects L
  bool finish_drawn = false;    // the finish post has been drawn in this race
  int64_t start_time = 0;       // the clock, in seconds, when the race started
};

// One frame. False when the caller stopped the race (Q).
bool Frame(Race& race);
// 1000 less three points a second, never below 0.
int16_t Score(int64_t seconds);
// The start prompt and the race; played is false when the caller left at the prompt.
struct Result {
  bool played = true;
  int16_t score = 0;
};
Result PlayRace();

}  // namespace horse_race
