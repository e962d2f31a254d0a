// The river rapids: a raft steered down a narrowing river, five points a foot, recorded under event
// number 9. The only event that also plays in plain text.
#pragma once

#include <cstdint>

// The event's entry from the courtyard, and its introduction: 1 to go on, 0 to leave.
void RiverEvent();
int RiverInit();
// Runs one river and returns the feet survived, or 0 when that count is exactly 1.
int16_t RiverRapids();
// Moves the cursor n columns to the right (a plain caller gets n blanks); nothing when n <= 0.
void SpaceRight(int n);

namespace river_rapids {

constexpr int16_t kEventNumber = 9;

// Per run.
struct Run {
  int16_t left = 30;       // column of the left bank
  int16_t right = 54;      // column of the right bank
  int16_t raft = 42;       // column of the raft
  int16_t drift = 1;       // the river drifts 1 right, 0 left
  int16_t bend_count = 0;  // lines since the river last narrowed
  int32_t feet = 0;        // lines survived
};

// One line of the river. False when the raft hit a bank.
bool Line(Run& run);
// The score of a run of so many feet: five points a foot, held to the score's 16-bit field.
int16_t Score(int32_t feet);

}  // namespace river_rapids
