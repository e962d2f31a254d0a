// The crossbow. Sixty seconds of ticks: the status line every tenth tick, the targets placed anew after
// a hit (and, for novices, when the respawn timer runs out), expert targets stepping about, then one key:
// 8 and 2 move the crossbow, the spacebar fires a bolt along its row at the first target (in slot order)
// standing on that row. A tick without a shot pauses 25 ms.
//
// Callers who listen aim by numbers written blue on blue: each target's row after its glyph, and 1000
// plus the crossbow's row after the crossbow. A bolt hits when the two agree.
#include "tournament/events/crossbow.h"

#include <algorithm>
#include <array>
#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"
#include "tournament/events/play.h"

namespace {

// ---- Texts ----

// The introduction, before the marshall's question.
constexpr const char* kIntroText =
    "`green`You wander over to the crossbow event and\n\r"
    "wait to show your skill.  After waiting\n\r"
    "what seems like hours, you realize your\n\rname is being called.\n\r\n\r";
constexpr const char* kQuestion =
    "`green`The marshall asks, \n\r\"Do you need instructions (`bright green`y`green`/`bright green`N`green`) or "
    "`bright green`q`green`)uit?";
constexpr const char* kPlainInstructions[] = {
    "This game requires ANSI\n\r",
    "If you are a blind user, you may use ANSI in this game.\n\r",
    "You will receive imbedded information to help you aim.\n\r",
};
constexpr const char* kTwoCategories = "This is one of the hardest events, so we have two categories.";
constexpr const char* kWhichCategory =
    "Participate in the `bright cyan`N`cyan`)ovice or `bright cyan`e`cyan`)xpert event?";
constexpr const char* kSixtySeconds = "You have 60 seconds to accumulate your score.";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan` (`bright cyan`%d`cyan` hits)";
constexpr const char* kStatusLine =
    "`bright white on blue`Time Left: `bright red on black`%2.2d`bright white on blue`  Score: "
    "`bright yellow on black`%4.4d";

// The crossbow, three rows at column 1: the upper limb, the stock with the bolt and its number (1000 +
// its row, unseen), the lower limb. A crossbow that has moved draws its limbs over the old stock, its
// number too: a number left behind would name a row the crossbow has left.
struct CrossbowLines {
  const char* upper_limb;
  const char* stock;  // with the crossbow's number
  const char* lower_limb;
};
// The bolt's head is the triangle of character 16: the arrow of character 26 is Ctrl-Z on the wire.
constexpr const char* kStock = "`grey on blue`\xF0\xF0\xC4`bright white on blue`\x10`blue on blue` %d";
constexpr CrossbowLines kCrossbow = {"`brown on blue` \\", kStock, "`brown on blue` /"};
constexpr CrossbowLines kCrossbowMoved = {"`brown on blue` \\       ", kStock, "`brown on blue` /       "};
constexpr const char* kClearFour = "`blue on blue`    ";
constexpr int kCrossbowNumber = 1000;

// A bolt in flight: its shaft and head, and the field it leaves behind.
constexpr const char* kBolt = "`grey on blue`\xC4`bright white on blue`\x10`blue on blue`";
constexpr const char* kBoltGone = "`blue on blue`  ";

// ---- The range ----

constexpr int kSlots = 3;
struct TargetKind {
  const char* looks;  // the glyph, then the target's row unseen
  int16_t value;
};
constexpr TargetKind kTargets[kSlots] = {
    {"`bright white on blue`^`blue on blue` %d", 100},
    {"`brown on blue`#`blue on blue` %d", 50},
    {"`black on blue`*`blue on blue` %d", 10},
};
// A target and its number erased: on rows 3 to 9 three cells, on rows 10 to 18 four.
constexpr const char* kTargetGone[2] = {"`blue on blue`   ", "`blue on blue`    "};

constexpr int kTopRow = 3, kBottomRow = 18;         // the crossbow's rows and the targets' placing
constexpr int kExpertBottomRow = 15;                 // expert targets step no lower
constexpr int kTargetLeft = 50, kTargetRight = 70;
constexpr int kMissStop = 67;                        // a bolt that hits nothing flies on to column 70
constexpr int kTickMs = 25;
constexpr int16_t kMostPoints = INT16_MAX;

constexpr int16_t kRespawnTicks = 100, kRespawnFastest = 10, kRespawnQuicker = 5;
constexpr int8_t kFirstStep = 30;
constexpr int kStepTicks = 25;

// ---- State ----

// One game.
struct Shooting {
  explicit Shooting(EventNumber table) : category(table) {}
  EventNumber category;            // novice or expert: the table it is recorded in
  int16_t crossbow_row = 10;       // 3 to 18; the crossbow stands at column 1
  int16_t score = 0;
  int16_t hits = 0;
  int16_t respawn_timer = kRespawnTicks;  // ticks until novice targets jump
  int8_t move_countdown = kFirstStep;     // ticks until expert targets step
  bool new_targets = true;         // all three are to be placed anew
  bool first_placing = true;       // there are no old targets to erase yet
  bool tick_pause = true;          // cleared in a tick that fired
  GameClock clock;
  std::array<Slot, kSlots> targets = {};

  bool expert() const { return category == EVENT_CROSSBOW_EXPERT; }
};

void draw_crossbow(int row, const CrossbowLines& lines) {
  PrintAt(row - 1, 1, lines.upper_limb);
  FormatAt(row, 1, lines.stock, kCrossbowNumber + row);
  PrintAt(row + 1, 1, lines.lower_limb);
}

// Every target goes before any is drawn: one placed a few columns left of another would otherwise
// blank it. Each leaves its glyph and its number.
void erase_targets(const Shooting& s) {
  for (const Slot& target : s.targets) PrintAt(target.row, target.column, kTargetGone[target.row >= 10]);
}

// From left to right: a target's number never covers the glyph of one to its right.
void draw_targets(const Shooting& s) {
  std::array<int, kSlots> order = {0, 1, 2};
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return s.targets[a].column < s.targets[b].column; });
  for (int slot : order) FormatAt(s.targets[slot].row, s.targets[slot].column, kTargets[slot].looks, s.targets[slot].row);
}

int16_t held(int value, int low, int high) { return static_cast<int16_t>(std::clamp(value, low, high)); }

// ---- One tick (each step as numbered in the rules of the crossbow) ----

// 1. The status line at the first tick and every tenth after it; the timers count every tick.
void status(Shooting& s) {
  if (s.clock.status_tick()) od_printf(kStatusLine, s.clock.seconds_left(), s.score);
  s.tick_pause = true;
  --s.respawn_timer;
}

// 2. After a hit, at the start, and for novices when the respawn timer has run out: three new places.
void place_targets(Shooting& s) {
  if (!s.new_targets && (s.expert() || s.respawn_timer > 0)) return;
  s.respawn_timer = std::max<int16_t>(kRespawnFastest, static_cast<int16_t>(kRespawnTicks - kRespawnQuicker * s.hits));
  if (!s.first_placing) erase_targets(s);
  for (Slot& target : s.targets) {
    target.row = static_cast<int16_t>(kTopRow + g_rand(kBottomRow - kTopRow));
    target.column = static_cast<int16_t>(kTargetLeft + g_rand(kTargetRight - kTargetLeft));
  }
  draw_targets(s);
  s.new_targets = s.first_placing = false;
}

// 3. Expert targets step one row and one column at random every max(1, 25 - hits) ticks, never below
// row 15.
void step_targets(Shooting& s) {
  s.move_countdown = static_cast<int8_t>(s.move_countdown - 1);
  if (!s.expert() || s.move_countdown > 0) return;
  s.move_countdown = static_cast<int8_t>(std::max(0, kStepTicks - s.hits));
  erase_targets(s);
  for (Slot& target : s.targets) {
    target.row = held(target.row + (g_rand(1) == 0 ? -1 : 1), kTopRow, kExpertBottomRow);
    target.column = held(target.column + (g_rand(1) == 0 ? -1 : 1), kTargetLeft, kTargetRight);
  }
  draw_targets(s);
}

void move_crossbow(Shooting& s, int step) {
  s.crossbow_row = static_cast<int16_t>(s.crossbow_row + step);
  PrintAt(s.crossbow_row - 2 * step, 1, kClearFour);  // the limb the crossbow left behind
  draw_crossbow(s.crossbow_row, kCrossbowMoved);
}

// The bolt from the crossbow to the stop column, one cell a step and each step a frame of its own: it
// flies as fast as the line carries it, and a slow line shows fewer steps of it.
void fly_bolt(int row, int stop) {
  for (int c = 1; c <= stop; ++c) {
    od_frame_begin();
    if (c > 1) PrintAt(row, c + 1, kBoltGone);
    PrintAt(row, c + 2, kBolt);
    od_frame_end();
  }
  od_frame_begin();
  PrintAt(row, stop + 2, kBoltGone);
  od_frame_end();
}

// Firing: the first target in slot order on the crossbow's row is hit, however far along it stands.
void fire(Shooting& s) {
  int stop = kMissStop;
  int hit = -1;
  for (int slot = 0; slot < kSlots && hit < 0; ++slot) {
    if (s.targets[slot].row == s.crossbow_row) hit = slot;
  }
  if (hit >= 0) {
    s.score = static_cast<int16_t>(std::min<int>(kMostPoints, s.score + kTargets[hit].value));
    stop = s.targets[hit].column;
    s.new_targets = true;
  }
  od_frame_end();  // what the tick drew goes first
  fly_bolt(s.crossbow_row, stop);
  od_frame_begin();
  if (hit >= 0) {
    ++s.hits;
    Burst(s.crossbow_row, stop + 1);
  }
  draw_crossbow(s.crossbow_row, kCrossbow);
}

// 4. One key. False for Q: the game ends and its score is recorded.
bool take_key(Shooting& s, char key) {
  switch (key) {
    case '2':
      if (s.crossbow_row < kBottomRow) move_crossbow(s, 1);
      break;
    case '8':
      if (s.crossbow_row > kTopRow) move_crossbow(s, -1);
      break;
    case 'Q':
      return false;
    case ' ':
      fire(s);
      s.tick_pause = false;
      break;
    default:
      break;
  }
  return true;
}

// One tick. False when the caller ended the game with Q.
bool Tick(Shooting& s) {
  od_frame_begin();  // only what changed goes over the line
  status(s);         // 1.
  place_targets(s);  // 2.
  step_targets(s);   // 3.
  bool going = take_key(s, UpperKey(PlayKey()));  // 4.
  od_frame_end();
  if (going && s.tick_pause) PlayPause(kTickMs);  // 5.
  return going;
}

// ---- The game ----

EventNumber ChooseCategory() {
  return PromptBox(kTwoCategories, kWhichCategory, "NE\n\r", PROMPT_MIDDLE) == 'E' ? EVENT_CROSSBOW_EXPERT
                                                                                  : EVENT_CROSSBOW_NOVICE;
}

// The start prompt and sixty seconds of ticks. The closing box and the table follow in the frame.
GameResult Play(EventNumber table) {
  if (!StartPrompt("CROSBACK", kSixtySeconds, kReadyToBeginStop, PROMPT_MIDDLE)) return {};
  od_wait_quiet_line();  // the caller sees the butts before the minute starts
  Shooting s(table);
  od_frame_begin();
  draw_crossbow(s.crossbow_row, kCrossbow);
  od_frame_end();
  s.clock.start();
  while (s.clock.running()) {
    if (!Tick(s)) break;
  }
  return {.record = true, .score = s.score, .score_line = format_string(kTotalScore, s.score, s.hits)};
}

}  // namespace

const EventFrame kCrossbow = {
    .intro = {.screen = "CROSSBOW", .instruction_screen = "CROSINST", .text = kIntroText, .question = kQuestion,
              .plain_instructions = kPlainInstructions},
    .choose_table = ChooseCategory,
    .play = Play,
};
