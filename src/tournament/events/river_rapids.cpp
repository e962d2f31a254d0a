// The river rapids. The river is drawn one line at a time at the bottom of the screen and the terminal's
// own scrolling moves the picture up: each line is the woods (ANSI callers), the two banks and the raft,
// and an invisible hint for callers who listen. The keys 4 and 6 steer; the river drifts, turns back at
// the screen's edges and narrows every 15 lines until the raft must hit a bank.
#include "tournament/events/river_rapids.h"

#include <string>

#include "door/door.h"
#include "sdk/core/bounded.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/key_wait.h"
#include "sdk/screens/prompt_box.h"
#include "sdk/screens/screens.h"
#include "tournament/events/play.h"

namespace {

// ---- Texts ----

// The introduction, before the marshall's question.
constexpr const char* kIntroText =
    "`green`\n\rYou approach the river and pick out a raft.  Hoping \n\r"
    "your past experiences will help you succeed today, you climb in and wait.\n\r\n\r";
constexpr const char* kShoveOff = "You shove off and prepare for a wild ride.";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan` (`bright cyan`%d`cyan` feet).";
constexpr const char* kHitTheBank = "`bright red`       You hit the river bank!!!\n\r\n\r";
constexpr const char* kMadeIt = "`green`You made it `bright green`%d`green` feet down the river.\n\r";
constexpr const char* kPressEnter = "`Green`Press `bright green`<Enter/Return>`green` to continue...";
// The key that steers toward the middle, printed black on black a step back: "\b4" or "\b6".
constexpr const char* kHint = "`black on black`%s%c";
constexpr const char* kStepBack = "\b";

// The terminal's own cursor codes, as the river's rules have them: the kit places the cursor only by
// row and column, and the river draws where the terminal's scrolling has put it.
constexpr const char* kSaveCursor = "\x1b[s";
constexpr const char* kRestoreCursor = "\x1b[u";

// ---- Colours (foreground, background) ----

struct Colour {
  int foreground, background;
};
constexpr Colour kWater = {6, 1};      // brown on blue
constexpr Colour kRaft = {6, 0};       // brown on black
constexpr Colour kUnseen = {0, 0};     // black on black
constexpr Colour kTreeColours[] = {{2, 0}, {10, 0}, {6, 0}};  // green, bright green, brown on black
constexpr char kTrees[] = {'\x06', '\x05', '\x9D'};            // spade, club, yen

constexpr int kNarrowEvery = 15;
constexpr int kRightWoodsEnd = 74;
constexpr int kFirstColumn = 1, kLastColumn = 75;
constexpr int kLineMs = 150;

// ---- State ----

// Per run.
struct Run {
  int16_t left = 30;       // column of the left bank
  int16_t right = 54;      // column of the right bank
  int16_t raft = 42;       // column of the raft
  int16_t drift = 1;       // the river drifts 1 right, 0 left
  int16_t bend_count = 0;  // lines since the river last narrowed
  int32_t feet = 0;        // lines survived
};

bool ansi() { return od_control.user_ansi; }

void colour(Colour c) { od_set_color(c.foreground, c.background); }

// A cursor move of `columns` (one digit, or two with `two_digits`) in `direction`: C forward, D back.
void move_cursor(int columns, bool two_digits, char direction) {
  std::string digits = two_digits ? format_string("%d%d", columns / 10, columns % 10) : std::to_string(columns);
  od_disp_emu(("\x1b[" + digits + direction).c_str(), true);
}

// Moves the cursor n columns to the right (a plain caller gets n blanks); nothing when n <= 0.
void SpaceRight(int n) {
  if (n <= 0) return;
  if (ansi())
    move_cursor(n, true, 'C');
  else
    od_repeat(' ', static_cast<uint8_t>(n));
}

// Trees are green four times in five; the rest bright green or brown, half and half.
int pick() {
  if (g_rand(100) < 80) return 0;
  return g_rand(100) < 50 ? 1 : 2;
}

// 1. and 3. Trees scattered from the cursor on, in skips of 0 to 7 columns while pos is below `until`,
// a tree where pos is at most `last`. Returns how far the cursor went. A skip of 0 is sent as nothing:
// terminals read ESC[0C as one column, and the woods would creep into the river (or, on the right, to
// the last column, where a tree would scroll the screen).
int woods(int until, int last) {
  int moved = 0;
  for (int pos = 1; pos < until;) {
    colour(kTreeColours[pick()]);
    int skip = g_rand(7);
    pos += skip;
    if (skip > 0) move_cursor(skip, false, 'C');
    moved += skip;
    if (pos <= last) {
      od_putch(kTrees[pick()]);
      ++moved;
    }
    ++pos;
  }
  return moved;
}

// 2. The banks and the raft; the water between is skipped, not painted.
void river(const Run& run) {
  const char* bank = run.drift == 1 ? "\\" : "/";
  colour(kWater);
  SpaceRight(run.left - 1);
  od_printf("%s", bank);
  SpaceRight(run.raft - run.left - 1);
  colour(kRaft);
  od_putch('V');
  colour(kWater);
  SpaceRight(run.right - run.raft - 1);
  od_printf("%s", bank);
  colour(kUnseen);
}

// 11. The raft of the line just drawn is taken away, so only the newest line shows one.
void erase_raft(int old_right, int old_raft) {
  od_disp_emu(kSaveCursor, true);
  move_cursor(old_right - old_raft + 1, true, 'D');
  colour(kUnseen);
  od_putch(' ');
  od_disp_emu(kRestoreCursor, true);
}

// 6. to 8. The river drifts, reverses now and then, narrows, and turns back at the screen's edges.
void river_moves(Run& run) {
  if (g_rand(99) < 20) {
    run.drift = static_cast<int16_t>(1 - run.drift);
  } else {
    int16_t step = run.drift == 1 ? 1 : -1;
    run.left = static_cast<int16_t>(run.left + step);
    run.right = static_cast<int16_t>(run.right + step);
  }
  if (++run.bend_count == kNarrowEvery) {
    run.bend_count = 0;
    if (g_rand(99) < 50)
      ++run.left;
    else
      --run.right;
  }
  if (run.left < kFirstColumn) {
    run.drift = 1;
    ++run.left;
    ++run.right;
  } else if (run.right > kLastColumn) {
    run.drift = 0;
    --run.left;
    --run.right;
  }
}

// One line of the river (each step as numbered in the rules of the river). False when the raft hit a bank.
bool Frame(Run& run) {
  if (ansi()) {  // 1. the left woods
    od_disp_emu(kSaveCursor, true);
    woods(run.left - 1, run.left);
    od_disp_emu(kRestoreCursor, true);
  }
  river(run);    // 2.
  if (ansi()) {  // 3. the right woods, and the key that steers toward the middle, unseen
    od_disp_emu(kSaveCursor, true);
    int moved = woods(kRightWoodsEnd - run.right, kRightWoodsEnd - run.right);
    char key = run.raft - run.left > run.right - run.raft ? '4' : '6';
    // The hint steps back onto the woods; with no woods drawn that would be the bank itself.
    od_printf(kHint, moved > 0 ? kStepBack : "", key);
    od_disp_emu(kRestoreCursor, true);
  }
  int old_right = run.right, old_raft = run.raft;  // 4.
  for (char key; (key = PlayKey()) != 0;) {         // 5. every waiting key
    if (key == '4') --run.raft;
    if (key == '6') ++run.raft;
  }
  river_moves(run);  // 6. to 8.
  if (run.raft <= run.left || run.raft >= run.right) return false;  // 9.
  PlayPause(kLineMs);  // 10.
  ++run.feet;
  if (ansi()) erase_raft(old_right, old_raft);  // 11.
  od_printf("\r\n");  // 12. the terminal scrolls
  return true;
}

// 3. The raft hit a bank: the node catches up with the others, then the crash picture. The feet
// survived, or 0 when that count is exactly 1.
int16_t crash(const Run& run) {
  NodeUpkeep();
  g_clr_scr();
  g_send_file("SIBL0030");
  if (ansi()) od_set_cursor(1, 1);
  od_printf("%s", kHitTheBank);
  int16_t feet = bounded<int16_t>(run.feet);
  od_printf(kMadeIt, feet);
  od_printf("%s", kPressEnter);
  PlayAnswer("\n\r");
  return static_cast<int16_t>(feet == 1 ? 0 : feet);
}

// One river, from the start picture to the crash: the feet survived.
int16_t ride() {
  Run run;
  g_clr_scr();
  colour(kWater);
  g_srand(static_cast<uint32_t>(PlayMsec()));
  g_send_file("SIBL0001");
  od_printf("\n\r");
  od_wait_quiet_line();  // the river starts once the caller sees its banks
  while (Frame(run)) {
  }
  return crash(run);
}

// The start prompt stands over whatever the screen shows; five points a foot.
GameResult Play(EventNumber) {
  if (!StartPrompt(nullptr, kShoveOff, kReadyToBeginStop, PROMPT_MIDDLE)) return {};
  int16_t feet = ride();
  int16_t score = RiverScore(feet);
  return {.record = true, .score = score, .score_line = format_string(kTotalScore, score, feet)};
}

}  // namespace

const EventFrame kRiverRapids = {
    // The cursor goes to the top twice (there is no horse to rent between); the instructions are for
    // every caller, as the river plays in plain text too.
    .intro = {.screen = "QARNRIVR", .instruction_screen = "RIVRINST", .text = kIntroText, .text_row = 1,
              .text_row_after_rent = 1, .instructions_for_everyone = true},
    .needs_ansi = false,
    .play = Play,
};

int16_t RiverScore(int32_t feet) { return bounded<int16_t>(5 * static_cast<int64_t>(feet)); }
