// The river rapids. The river is drawn one line at a time at the bottom of the screen and the terminal's
// own scrolling moves the picture up: each line is the woods (ANSI callers), the two banks and the raft,
// and an invisible hint for callers who listen. The keys 4 and 6 steer; the river drifts, turns back at
// the screen's edges and narrows every 15 lines until the raft must hit a bank.
#include "tournament/events/river_rapids.h"

#include <cstdio>
#include <string>

#include "door/door.h"
#include "sdk/core/bounded.h"
#include "sdk/screens/key_wait.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "sdk/core/random.h"
#include "sdk/screens/screens.h"
#include "tournament/events/event_frame.h"

namespace {

// ---- Texts ----

constexpr const char* kIntroLines[] = {
    "`green`\n\rYou approach the river and pick out a raft.  Hoping \n\r",
    "your past experiences will help you succeed today, you climb in and wait.\n\r\n\r",
    kMarshallAsks,
};
constexpr const char* kShoveOff = "You shove off and prepare for a wild ride.";
constexpr const char* kReady = "Press the spacebar when you are ready to begin or `bright cyan`q`cyan`)uit.";
constexpr const char* kTotalScore = "Your total score is `bright cyan`%d`cyan` (`bright cyan`%d`cyan` feet).";
constexpr const char* kHitTheBank = "`bright red`       You hit the river bank!!!\n\r\n\r";
constexpr const char* kMadeIt = "`green`You made it `bright green`%d`green` feet down the river.\n\r";
constexpr const char* kPressEnter = "`Green`Press `bright green`<Enter/Return>`green` to continue...";
// The key that steers toward the middle, printed black on black a step back: "\b4" or "\b6".
constexpr const char* kHint = "`black on black`%s%c";
constexpr const char* kStepBack = "\b";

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

bool ansi() { return od_control.user_ansi; }

void colour(Colour c) { od_set_color(c.foreground, c.background); }

void send_sequence(const std::string& bytes) {
  for (char c : bytes) od_emulate(c);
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
    if (skip > 0) send_sequence("\x1b[" + std::to_string(skip) + "C");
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
void river(const river_rapids::Run& run) {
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
  int back = old_right - old_raft + 1;
  send_sequence("\x1b[s\x1b[" + std::to_string(back / 10) + std::to_string(back % 10) + "D");
  colour(kUnseen);
  od_putch(' ');
  send_sequence("\x1b[u");
}

// 6. to 8. The river drifts, reverses now and then, narrows, and turns back at the screen's edges.
void river_moves(river_rapids::Run& run) {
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

// 3. The raft hit a bank: the node catches up with the others, then the crash picture.
int16_t crash(const river_rapids::Run& run) {
  NodeUpkeep();
  g_clr_scr();
  g_send_file("SIBL0030");
  if (ansi()) od_set_cursor(1, 1);
  od_printf("%s", kHitTheBank);
  int16_t feet = bounded<int16_t>(run.feet);
  od_printf(kMadeIt, feet);
  od_printf("%s", kPressEnter);
  od_get_answer("\n\r");
  return static_cast<int16_t>(feet == 1 ? 0 : feet);
}

// The cursor goes to the top twice (there is no horse to rent between); the instructions are for every
// caller, as the river plays in plain text too.
constexpr EventIntro kRiverIntro = {"QARNRIVR", "RIVRINST", kIntroLines, false, 1, 1, kRequiresAnsi, true};

// The start prompt stands over whatever the screen shows; five points a foot.
GameResult play_river(int16_t) {
  GameResult result;
  if (!StartPrompt(nullptr, kShoveOff, kReady, PROMPT_MIDDLE)) return result;
  result.played = true;
  int16_t feet = RiverRapids();
  result.score = river_rapids::Score(feet);
  std::snprintf(igm().prompt, sizeof igm().prompt, kTotalScore, result.score, feet);
  result.score_line = igm().prompt;
  return result;
}

constexpr EventFrame kRiver = {kRiverIntro, river_rapids::kEventNumber, nullptr, false, play_river};

}  // namespace

int RiverInit() { return IntroduceEvent(kRiverIntro); }

void RiverEvent() { PlayEvent(kRiver); }

void SpaceRight(int n) {
  if (n <= 0) return;
  if (ansi())
    send_sequence("\x1b[" + std::to_string(n / 10) + std::to_string(n % 10) + "C");
  else
    od_repeat(' ', static_cast<uint8_t>(n));
}

namespace river_rapids {

bool Line(Run& run) {
  if (ansi()) {  // 1. the left woods
    send_sequence("\x1b[s");
    woods(run.left - 1, run.left);
    send_sequence("\x1b[u");
  }
  river(run);    // 2.
  if (ansi()) {  // 3. the right woods, and the key that steers toward the middle, unseen
    send_sequence("\x1b[s");
    int moved = woods(kRightWoodsEnd - run.right, kRightWoodsEnd - run.right);
    char key = run.raft - run.left > run.right - run.raft ? '4' : '6';
    // The hint steps back onto the woods; with no woods drawn that would be the bank itself.
    od_printf(kHint, moved > 0 ? kStepBack : "", key);
    send_sequence("\x1b[u");
  }
  int old_right = run.right, old_raft = run.raft;  // 4.
  for (char key; (key = od_get_key(false)) != 0;) {  // 5. every waiting key
    if (key == '4') --run.raft;
    if (key == '6') ++run.raft;
  }
  river_moves(run);  // 6. to 8.
  if (run.raft <= run.left || run.raft >= run.right) return false;  // 9.
  od_sleep(150);     // 10.
  ++run.feet;
  if (ansi()) erase_raft(old_right, old_raft);  // 11.
  od_printf("\r\n");  // 12. the terminal scrolls
  return true;
}

int16_t Score(int32_t feet) { return bounded<int16_t>(5 * static_cast<int64_t>(feet)); }

}  // namespace river_rapids

int16_t RiverRapids() {
  river_rapids::Run run;
  g_clr_scr();
  colour(kWater);
  g_srand(static_cast<uint32_t>(od_msec()));
  g_send_file("SIBL0001");
  od_printf("\n\r");
  while (river_rapids::Line(run)) {
  }
  return crash(run);
}
