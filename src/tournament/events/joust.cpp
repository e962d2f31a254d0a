// The joust. The caller spurs the horse with A and L in turn, watches the distance close, and strikes
// with the spacebar inside a window that narrows from match to match. Each frame reads one key, draws the
// far view (both riders galloping on scrolling ground) or the close view (the riders' pictures copied
// towards each other), lets the opponent ride, shows the gauges and waits 2 x target + 50 ms.
#include "tournament/events/joust.h"

#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"
#include "sdk/screens/screens.h"
#include "tournament/events/play.h"
#include "tournament/events/riding.h"

namespace {

// ---- Texts ----

// The introduction, before the marshall's question.
constexpr const char* kIntroText =
    "`black on cyan`\n\rYou take your steed up to\n\r"
    "the starting line and wait\n\r"
    "for your opponent.  The time\n\r"
    "has finally arrived, and you\n\r"
    "hear a trumpet signaling all\n\r"
    "is ready.  You check your\n\r"
    "shield and lance one last time.\n\r";
constexpr const char* kPrepare = "Prepare for match number `bright cyan`%d`cyan`.";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan` (`bright cyan`%d`cyan` wins)";

// How a match ends, and the judgement's box for each: what happened, and what comes next (for a win, a
// format of the score and the wins so far).
enum Outcome { WON, KNOCKED_OFF, TOO_EARLY };
constexpr const char* kVerdicts[][2] = {
    {"You knocked him off of his horse!", "Your total score so far is `bright cyan`%d`cyan` (`bright cyan`%d`cyan` wins)"},
    {"You were knocked off of your horse!", "Press a key to see your total score."},
    {"You jousted to early and dropped your lance!", "Press a key to see your total score."},
};

constexpr const char* kWhiteBlanks = "`white`  ";
constexpr const char* kSlashes = "`brown`//";
constexpr const char* kBackslashes = "`brown`\\\\";

// ---- The field ----

constexpr int kMatches = 10;
constexpr int kBlockWidth = 14;
constexpr int kBlockHeight = 3;

// The opponent's shield and pennant, by match (match 1 keeps the screen's own colours).
constexpr int kJoustColours[kMatches + 1] = {-1, -1, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02, 0x03, 0x05};
constexpr unsigned char kShield = 0xB6;
constexpr unsigned char kPennant = 0x10;

constexpr int kSpurWithin = 10;       // steps of distance a stride may come after the last and still spur
constexpr int kFarViewBeyond = 57;    // the far view is drawn while the distance is above this
constexpr int kLegsRow = 9;
constexpr int kGroundRow = 10;
constexpr int kLeftGroundEnd = 37;    // the caller's ground: columns 1 to 37
constexpr int kRightGroundStart = 39; // the opponent's: columns 39 to 75
constexpr int kRightGroundEnd = 75;
constexpr int kCallerLegs[2] = {4, 10};
constexpr int kOpponentLegs[2] = {65, 71};
constexpr int kRidersTop = 7, kRidersBottom = 9;
constexpr int kFieldLeft = 40, kFieldTop = 13;
constexpr int kCallerStart = 3, kOpponentStart = 60;
constexpr int kGaugeColumn = 18;
constexpr int kSpeedRow = 20, kDistanceRow = 21, kOpponentSpeedRow = 22;

// ---- State ----

// Per series.
struct Series {
  int16_t score = 0;
  int16_t match = 1;
  bool won = true;  // the last match was won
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
  int16_t caller_x = kCallerStart, opponent_x = kOpponentStart;  // columns of the riders' blocks, close up
  // Captured when the close view starts: the field, the caller's rider, the opponent's rider.
  unsigned char field[kBlockWidth * kBlockHeight * 2] = {};
  unsigned char rider[kBlockWidth * kBlockHeight * 2] = {};
  unsigned char opponent[kBlockWidth * kBlockHeight * 2] = {};
};

// Columns per frame a rider moves (speed / 6), at least one for drawing.
int16_t gallop(int16_t speed) { return static_cast<int16_t>(speed / 6 < 1 ? 1 : speed / 6); }

// The opponent's shield and pennant in the colours of the match (nothing for match 1).
void JoustColor(int match) {
  if (match < 2 || match > kMatches) return;
  od_set_attrib(kJoustColours[match]);
  od_set_cursor(8, 69);
  od_putch(static_cast<char>(kShield));
  od_set_cursor(5, 75);
  od_putch(static_cast<char>(kPennant));
}

// A rider's two legs at row 9: stride 0 slashes first, stride 1 backslashes first.
void legs(int16_t stride, int first, int second) {
  PrintAt(kLegsRow, first, stride == 0 ? kSlashes : kBackslashes);
  PrintAt(kLegsRow, second, stride == 0 ? kBackslashes : kSlashes);
}

void ground_signs(int column, int count) {
  od_set_cursor(kGroundRow, column);
  for (int i = 0; i < count; ++i) PrintGroundSign();
}

const char* speed_colour(int16_t speed) {
  if (speed < 10) return "`bright red`";
  if (speed < 15) return "`bright yellow`";
  return "`bright green`";
}

// ---- One frame (each step as numbered in the rules of the joust) ----

// 2. The key. False for Q.
bool take_key(Match& m, char key) {
  if (InStride(m.stride, key)) {
    Spur(m.speed, m.last_distance, m.distance, kSpurWithin);
  } else if (key == ' ') {
    m.lowered = true;
  } else if (key == 'Q') {
    return false;
  } else if (key != 0) {
    m.speed = static_cast<int16_t>(m.speed - g_rand(5));
    if (m.speed < 2) m.speed = 2;
  }
  return true;
}

// 4. Both riders gallop on the spot while the ground runs past them.
void far_view(Match& m) {
  if (m.first_frame) {
    // The little tree by the field goes to both ends of the horizon.
    CopyCells(1, 11, 2, 15, 1, 5);
    CopyCells(1, 11, 2, 15, 74, 5);
    m.first_frame = false;
  }
  for (int column : kCallerLegs) PrintAt(kLegsRow, column, kWhiteBlanks);
  int n = gallop(m.speed);
  CopyCells(n + 1, kGroundRow, kLeftGroundEnd, kGroundRow, 1, kGroundRow);
  ground_signs(kLeftGroundEnd - n, n);
  legs(m.stride, kCallerLegs[0], kCallerLegs[1]);

  for (int column : kOpponentLegs) PrintAt(kLegsRow, column, kWhiteBlanks);
  int o = gallop(m.opponent_speed);
  CopyCells(kRightGroundStart, kGroundRow, kRightGroundEnd - o, kGroundRow, kRightGroundStart + o, kGroundRow);
  ground_signs(kRightGroundStart, o);
  legs(m.opponent_stride, kOpponentLegs[0], kOpponentLegs[1]);
  m.opponent_stride = static_cast<int16_t>(1 - m.opponent_stride);
}

void put_block(int left, const unsigned char* block) {
  od_puttext(left, kRidersTop, left + kBlockWidth - 1, kRidersBottom, block);
}

// 5. The riders' pictures move towards each other over the field.
void close_view(Match& m) {
  if (!m.close) {
    CopyCells(39, 3, 39, 8, 38, 5);  // the tilt post comes closer
    PrintAt(kGroundRow, 38, "`brown`^");
    int right = kBlockWidth - 1;
    od_gettext(kFieldLeft, kFieldTop, kFieldLeft + right, kFieldTop + kBlockHeight - 1, m.field);
    od_gettext(kCallerStart, kRidersTop, kCallerStart + right, kRidersBottom, m.rider);
    od_gettext(kOpponentStart, kRidersTop, kOpponentStart + right, kRidersBottom, m.opponent);
    m.close = true;
  }
  put_block(m.caller_x, m.field);
  m.caller_x = static_cast<int16_t>(m.caller_x + gallop(m.speed));
  put_block(m.caller_x, m.rider);
  legs(m.stride, m.caller_x + 1, m.caller_x + 7);

  put_block(m.opponent_x, m.field);
  m.opponent_x = static_cast<int16_t>(m.opponent_x - gallop(m.opponent_speed));
  put_block(m.opponent_x, m.opponent);
  legs(m.opponent_stride, m.opponent_x + 5, m.opponent_x + 11);
  m.opponent_stride = static_cast<int16_t>(1 - m.opponent_stride);
}

// 6. A caller who stops pumping loses 2 every 10 units of distance.
void slow_down(Match& m) {
  if (m.distance + 10 < m.last_distance && m.speed >= 4) {
    m.speed = static_cast<int16_t>(m.speed - 2);
    m.last_distance = m.distance;
  }
}

// 7. The opponent spurs while far away and tires at the top.
void opponent_rides(Match& m) {
  if (m.opponent_speed < m.distance / 10.0) ++m.opponent_speed;
  if (m.opponent_speed > 20) m.opponent_speed = 20;
  if (m.opponent_speed > 15) m.opponent_speed = static_cast<int16_t>(m.opponent_speed - g_rand(3));
}

// 10. The riders close in by a sixth of each one's speed.
int16_t closing(const Match& m) { return static_cast<int16_t>(m.speed / 6 + m.opponent_speed / 6); }

// 8. The gauges. The letter after the distance names its colour invisibly, for callers who listen. The
// colour tells where a strike typed now lands: it is read on the next stride, so the distance is
// coloured as this stride leaves it. Green: the lance reaches him.
void gauges(const Match& m) {
  od_set_cursor(kSpeedRow, kGaugeColumn);
  od_printf("%s%2d", speed_colour(m.speed), m.speed);
  od_set_cursor(kDistanceRow, kGaugeColumn);
  int next = m.distance - closing(m);
  if (next > 2 * m.target)
    od_printf("`bright red`%3d`black on black`R", m.distance);
  else if (next > m.target)
    od_printf("`bright yellow`%3d`black on black`Y", m.distance);
  else
    od_printf("`bright green`%3d`black on black`G", m.distance);
  od_set_cursor(kOpponentSpeedRow, kGaugeColumn);
  od_printf("%s%2d", speed_colour(m.opponent_speed), m.opponent_speed);
}

// One frame of a match. False when the caller gave up (Q): the match ends at once.
bool Frame(Match& m) {
  char key = UpperKey(PlayKey());          // 1. one key counts per frame
  DropKeys();
  if (!take_key(m, key)) return false;     // 2.
  od_frame_begin();                        // 3. only what changed goes over the line
  if (m.distance > kFarViewBeyond)
    far_view(m);                           // 4.
  else
    close_view(m);                         // 5.
  slow_down(m);                            // 6.
  opponent_rides(m);                       // 7.
  gauges(m);                               // 8.
  od_frame_end();
  PlayPause(2 * m.target + 50);            // 9.
  m.distance = static_cast<int16_t>(m.distance - closing(m));  // 10.
  return true;
}

// ---- The series ----

// The judgement of a match that has ended: score, won, and the box that tells the caller.
void judge(Series& series, const Match& m) {
  Outcome outcome = !m.lowered ? KNOCKED_OFF : m.distance < m.target ? WON : TOO_EARLY;
  const char* const* verdict = kVerdicts[outcome];
  series.won = outcome == WON;
  if (!series.won) {
    PlayPrompt(verdict[0], verdict[1], "ANY", PROMPT_MIDDLE);
    return;
  }
  if (m.speed > m.opponent_speed)
    series.score = static_cast<int16_t>(series.score + (m.target - m.distance) * 25 + (m.speed - m.opponent_speed) * 10);
  else
    series.score = static_cast<int16_t>(series.score + (m.target - m.distance) * 10);
  std::string so_far = format_string(verdict[1], series.score, series.match);
  ++series.match;
  PlayPrompt(verdict[0], so_far.c_str(), "ANY", PROMPT_MIDDLE);
}

// Plays one match from its background to its judgement (from match 2 on after the match prompt).
// False when the caller chose Q at the match prompt: the series ends with the score so far.
bool play_match(Series& series) {
  if (series.match > 1) {
    g_clr_scr();
    g_send_file("JOUSSTRT");
    JoustColor(series.match);
    std::string prepare = format_string(kPrepare, series.match);
    if (PlayPrompt(prepare.c_str(), kReadyToBegin, kStartKeys, PROMPT_BOTTOM) == 'Q') return false;
  }
  g_clr_scr();
  g_send_file("JOUSBACK");
  JoustColor(series.match);
  od_wait_quiet_line();  // the caller sees the match from its first frame
  Match match(series.match);
  int lists_end = series.match / 2 + 1;
  bool gave_up = false;
  while (!match.lowered && match.distance > lists_end) {
    if (!Frame(match)) {
      gave_up = true;
      break;
    }
  }
  // A strike typed while the last stride was shown in green still lands, though the lists closed on it.
  if (!gave_up && !match.lowered && UpperKey(PlayKey()) == ' ') match.lowered = true;
  judge(series, match);
  return true;
}

// The start prompt and the matches. The total, the closing box and the score table follow in the frame.
GameResult Play(EventNumber) {
  // The start prompt stands on JOUSSTRT as it is: match 1 has no colours of its own.
  if (!StartPrompt("JOUSSTRT", kRememberAandL, kReadyToBegin, PROMPT_BOTTOM)) return {};
  Series series;
  while (series.won && series.match <= kMatches) {
    if (!play_match(series)) break;
  }
  return {.record = true, .score = series.score,
          .score_line = format_string(kTotalScore, series.score, series.match - 1)};
}

}  // namespace

const EventFrame kJoust = {
    // The text moves to row 8 for the horse rent and to row 10 after it.
    .intro = {.screen = "QARNJOUS", .instruction_screen = "JOUSINST", .text = kIntroText, .horse_needed = true,
              .text_row = 8, .text_row_after_rent = 10},
    .play = Play,
    .rules = 2,  // 2: a strike in the last stride counts
};
