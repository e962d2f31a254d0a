// The long bow. Each game draws a wind, then plays a practice shot and three that count. A shot: the
// range is drawn afresh, the caller raises and lowers the bow with 8 and 2 and holds it with the
// spacebar, which fixes the aim value (wind, elevation and 25); a marker then runs along the meter two
// columns every 50 ms until the spacebar stops it, red far from the aim value, yellow nearer, green
// close; the arrow flies over scrolling scenery and the stop is scored.
#include "tournament/events/long_bow.h"

#include <iterator>
#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"
#include "sdk/screens/screens.h"
#include "tournament/events/play.h"

namespace {

// ---- Texts ----

// The introduction: its pictures, and its text before the marshall's question.
constexpr EventIntro kIntro = {
    .screen = "QARNBOW",
    .instruction_screen = "BOWINST",
    .text = "`green`\n\rWalking over to the long bow range, you notice that most of the\n\r"
            "contestants are complaining about the difficulty of the competition. \n\r"
            "Deciding you can do better than all of them, you wait for your turn.\n\r\n\r",
};

// The boxes before the shots: the wind before the first two (by its sign), the last shot's worth before
// the others, each with its prompt.
constexpr const char* kWindTold[] = {
    "There is a `bright cyan`tailwind`cyan` of `bright cyan`%d`cyan` miles per hour.",
    "There is a `bright cyan`headwind`cyan` of `bright cyan`%d`cyan` miles per hour.",
};
constexpr const char* kShotWorth = "That shot was worth `bright cyan`%d`cyan`.  Your total score is `bright cyan`%d`cyan`";
struct BoxBefore {
  bool tells_wind;
  const char* prompt;
};
constexpr BoxBefore kBoxBefore[] = {
    {true, "Press the spacebar to shoot your practice shot or `bright cyan`q`cyan`)uit."},
    {true, "Press the spacebar to start your competition shots or `bright cyan`q`cyan`)uit."},
    {false, "Press the spacebar to shoot again or `bright cyan`q`cyan`)uit"},
    {false, "Press the spacebar to shoot again or `bright cyan`q`cyan`)uit"},
};

// The finish.
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan`";
constexpr const char* kContinueOrQuit = "Press the spacebar to continue or `bright cyan`q`cyan`)uit";

// The status line, its arrow pointing the wind's way. The arrows are printable glyphs: the arrows of
// the control range are Ctrl-Z, ESC and XON on the wire (a line with flow control swallows XON).
constexpr const char* kWindLine = "`bright white`Wind:`bright green` %c %d MPH     `bright white`Score: `bright green`%d";
constexpr char kTailwindGlyph = '\xAF', kHeadwindGlyph = '\xAE';  // right and left
// The bow, and beside it the elevation (20 less its row), black on black for callers who listen.
constexpr const char* kBow = "`bright white`%c`black on black`%d";
constexpr char kBowGlyph = ')';
constexpr const char* kNoBow = "`bright white` ";

// The meter's marks, each with its letter on the row below for callers who listen.
struct Mark {
  const char* look;  // the mark, with the diamond as its argument where it has one
  const char* letter;
};
constexpr Mark kRed = {"`bright red`%c", "`black on black`R"};
constexpr Mark kYellow = {"`bright yellow`%c", "`black on black`Y"};
constexpr Mark kOnTheMark = {"`bright green`X", "`black on black`X"};
constexpr Mark kGreen = {"`bright green`%c", "`black on black`G"};
constexpr char kDiamond = '\x04';

// The flight: grass on row 19 as it scrolls in, the arrow (a space before it while it climbs, its
// shaft's gap), the target where it lands, and the posts along the bottom of the scenery band.
constexpr const char* kGrass[] = {"`green`,", "`bright green`.", "`brown`,", "`bright green`."};
constexpr const char* kArrowNear = "`brown` %c";
constexpr const char* kArrowFar = "`brown`%c";
constexpr char kArrowGlyph = '\x10';
constexpr const char* kTarget = "`bright red`%c";
constexpr char kTargetGlyph = '\xE9';
constexpr const char* kPostColours[2] = {"`brown`%c", "`bright black`%c"};
constexpr char kPosts[2] = {'\xC4', '\xB4'};  // a rail, and a post with its rail

// ---- The range ----

constexpr int16_t kHighest = 10, kLowest = 20, kFirstElevation = 15;
constexpr int kBowColumn = 5;
constexpr int kMeterRow = 22, kLetterRow = 23;
constexpr int16_t kMeterEnd = 75;
constexpr int kMeterMs = 50;
constexpr int kBandTop = 4, kBandBottom = 8, kBandRight = 75;
constexpr int kGrassRow = 19, kGroundRow = 20;
constexpr int kFirstColumn = 3, kLastColumn = 70, kTurnColumn = 35, kShaftUntil = 42, kTargetShownAt = 68;
constexpr int kTargetColumn = 74;
// A column of flight. The flight has no pause in its rules: on a modem its pace was the line's. Written
// at once, as the kit does, it would be over before a caller saw it; so it gets a pace of its own, and
// a slow line is sent the columns it has room for.
constexpr int kFlightMs = 20;
constexpr int16_t kBullseye = 250;
constexpr int32_t kBullseyePrize = 500;

// ---- State ----

// Per game: the wind and the elevation hold for all four shots.
struct Range {
  int16_t shot = 1;  // 1 the practice shot, 2 to 4 the shots that count (a box before each)
  int16_t total = 0;
  int16_t last_score = 0;
  int16_t wind = 0;       // miles per hour
  int16_t wind_sign = 1;  // +1 headwind, -1 tailwind
  int16_t elevation = kFirstElevation;  // the bow's row
};

// ---- Before a shot ----

// The box before each shot. False for Q, which goes straight to the finish.
bool ready(Range& g) {
  const BoxBefore& box = kBoxBefore[g.shot - 1];
  if (g.shot == 1) {
    g_send_file("BOWBACK");
    g.wind = g_rand(40);
    g.wind_sign = static_cast<int16_t>(g_rand(5) >= 3 ? 1 : -1);
  }
  if (g.shot == 2) g.total = 0;  // before the box: a Q there records none of the practice shot's points
  if (!box.tells_wind) PlayWait(1000);
  std::string told = box.tells_wind ? format_string(kWindTold[g.wind_sign > 0], g.wind)
                                    : format_string(kShotWorth, g.last_score, g.total);
  return PlayPrompt(told.c_str(), box.prompt, kStartKeys, PROMPT_MIDDLE) != 'Q';
}

// ---- One shot (each step as numbered in the rules of the long bow) ----

// 2. 8 raises the bow, 2 lowers it, within rows 10 to 20; the spacebar holds it.
void aim(Range& g) {
  for (;;) {
    od_frame_begin();
    FormatAt(g.elevation, kBowColumn, kBow, kBowGlyph, kLowest - g.elevation);
    od_frame_end();
    char key = PlayWaitKey();
    if (key == ' ') return;
    if (key != '8' && key != '2') continue;  // the bow is drawn again where it is
    PrintAt(g.elevation, kBowColumn, kNoBow);
    if (key == '8' && g.elevation > kHighest) --g.elevation;
    if (key == '2' && g.elevation < kLowest) ++g.elevation;
  }
}

// 4.1 The mark at meter position p against the aim value v, in floating point.
const Mark& mark_for(int16_t p, int16_t v) {
  if (p < 2.0 * v / 5 || p > 8.0 * v / 5) return kRed;
  if (p < 5.0 * v / 6 || p > 7.0 * v / 6) return kYellow;
  if (p == v - 1) return kOnTheMark;
  return kGreen;
}

// 4. The marker runs until the spacebar stops it or it reaches the end. The position scored is two past
// the last mark drawn (75 when nothing stops it). Keys typed before the meter starts do not count: a
// space left over from the elevation would stop it at once.
int16_t meter(int16_t v) {
  DropKeys();
  int16_t position = 1;
  char key = 0;
  while (key != ' ' && position < kMeterEnd) {
    const Mark& mark = mark_for(position, v);
    od_frame_begin();
    FormatAt(kMeterRow, position, mark.look, kDiamond);
    PrintAt(kLetterRow, position, mark.letter);
    od_frame_end();
    key = PlayKey();  // 4.2
    PlayPause(kMeterMs);
    position = static_cast<int16_t>(position + 2);
  }
  return position;
}

// 5.1 Every fourth column the scenery band moves a column left and a new post stands at its end.
void band_moves(int column, bool& tee) {
  if (column % 4 != 0) return;
  CopyCells(2, kBandTop, kBandRight, kBandBottom, 1, kBandTop);
  FormatAt(kBandBottom, kBandRight, kPostColours[g_rand(2) == 1], kPosts[tee]);
  tee = !tee;
}

// 5.2 and 5.3 The grass runs two columns left and the ground five, new cells coming in at the right.
void ground_moves() {
  CopyCells(3, kGrassRow, 75, kGrassRow, 1, kGrassRow);
  od_set_cursor(kGrassRow, 74);  // its last two columns: 74 and 75
  for (int i = 0; i < 2; ++i) od_printf("%s", kGrass[g_rand(3)]);
  CopyCells(6, kGroundRow, 75, kGroundRow, 1, kGroundRow);
  od_set_cursor(kGroundRow, 71);
  for (int i = 0; i < 5; ++i) PrintGroundSign();
}

// 5. The arrow's flight, the same for every shot: up from row 17 to row 10 and down to row 19, where
// it lands on the target; a column a frame. The height is in quarter rows.
void flight(int16_t elevation) {
  PrintAt(elevation, kBowColumn, " ");
  int height = 72;
  bool tee = true;
  for (int column = kFirstColumn; column <= kLastColumn; ++column) {
    od_frame_begin();
    band_moves(column, tee);                 // 5.1
    ground_moves();                          // 5.2, 5.3
    PrintAt(height / 4, column - 1, "  ");   // 5.4
    height += column < kTurnColumn ? -1 : 1;  // 5.5
    FormatAt(height / 4, column, column < kShaftUntil ? kArrowNear : kArrowFar, kArrowGlyph);
    if (column == kTargetShownAt) FormatAt(kGrassRow, kTargetColumn, kTarget, kTargetGlyph);
    od_frame_end();
    PlayPause(kFlightMs);
  }
  FormatAt(kGrassRow, kLastColumn, kTarget, kTargetGlyph);
}

void shoot(Range& g) {
  g_send_file("BOWBACK");  // 1.
  FormatAt(1, 1, kWindLine, g.wind_sign > 0 ? kHeadwindGlyph : kTailwindGlyph, g.wind, g.total);
  od_wait_quiet_line();    // the caller sees the range before the bow is aimed
  aim(g);                  // 2.
  auto aim_value = static_cast<int16_t>(g.wind_sign * g.wind + g.elevation + 25);  // 3.
  int16_t position = meter(aim_value);  // 4.
  flight(g.elevation);     // 5.
  g.last_score = GetBowScore(position, aim_value);  // 6.
  g.total = static_cast<int16_t>(g.total + g.last_score);
  ++g.shot;
}

// A game: the shots until the fourth or a Q at a box; the total goes to the finish, whose Q leaves
// without recording it.
GameResult Play(EventNumber) {
  Range g;
  g_clr_scr();
  while (g.shot <= static_cast<int>(std::size(kBoxBefore)) && ready(g)) shoot(g);
  return {.record = true, .score = g.total, .score_line = format_string(kTotalScore, g.total)};
}

}  // namespace

int16_t GetBowScore(int16_t position, int16_t aim) {
  double p = position, v = aim;
  // The multiples of v in 16 bits, as the rings were always worked out.
  auto twice = static_cast<int16_t>(2 * aim), thrice = static_cast<int16_t>(3 * aim);
  auto four = static_cast<int16_t>(4 * aim), five = static_cast<int16_t>(5 * aim);
  if (v / 5 > p || p > four / 5.0 + v) return 0;
  if (p < twice / 5.0 || p > thrice / 5.0 + v) return 10;
  if (p < five / 6.0 || p > v + v / 6) return 50;
  if (position != aim) return 100;
  PayBullseye(kBullseyePrize);
  return kBullseye;
}

const EventFrame kLongBow = {
    .intro = kIntro,
    .play = Play,
    // The finish: after a second, Q leaves without recording the total.
    .closing = {.prompt = kContinueOrQuit, .keys = kStartKeys, .wait_ms = 1000},
};
