// The joust: up to ten matches against knights of rising skill; the series' total is recorded under
// event number 10.
#pragma once

#include <cstdint>

// The event's entry from the courtyard, and its introduction (with the horse rent): 1 to go on, 0 to leave.
void Joust();
int JoustInit();
// The opponent's shield and pennant in the colours of the match (nothing for match 1).
void JoustColor(int match);

namespace joust {

constexpr int16_t kEventNumber = 10;
constexpr int kMatches = 10;
constexpr int kBlockWidth = 14;
constexpr int kBlockHeight = 3;

// Per series.
struct Series {
  int16_t score = 0;
  int16_t match = 1;
  bool won = true;    // the last match was won
  bool played = true; // false: the caller left at the start prompt
};

// Per match.
struct Match {
  explicit Match(int16_t number) : target(static_cast<int16_t>(27 - 2 * number)) {}
  int16_t target;              // a strike counts only at a distance below this
  int16_t distance = 300;      // between the riders
  int16_t last_distance = 300; // when the speed last changed
  int16_t speed = 2;           // the caller's, 2 to 20
  int16_t opponent_speed = 2;  // up to 20
  int16_t stride = 0;          // 0 expects A, 1 expects L
  int16_t opponent_stride = 0; // alternates every frame
  bool lowered = false;        // the caller has struck
  bool first_frame = true;     // the far view has not been drawn yet
  bool close = false;          // the close view has been set up
  int16_t caller_x = 3, opponent_x = 60;  // columns of the riders' blocks in the close view
  // Captured when the close view starts: the field, the caller's rider, the opponent's rider.
  unsigned char field[kBlockWidth * kBlockHeight * 2] = {};
  unsigned char rider[kBlockWidth * kBlockHeight * 2] = {};
  unsigned char opponent[kBlockWidth * kBlockHeight * 2] = {};
};

// One frame of a match. False when the caller gave up (Q): the match ends at once.
bool Frame(Match& match);
// Plays one match from its background to its judgement (from match 2 on after the match prompt).
// False when the caller chose Q at the match prompt: the series ends with the score so far.
bool PlayMatch(Series& series);
// The judgement of a match that has ended: score, won, and the box that tells the caller.
void Judge(Series& series, const Match& match);
// The start prompt and the matches. The total, the closing box and the score table follow in the frame.
Series PlaySeries();

}  // namespace joust
