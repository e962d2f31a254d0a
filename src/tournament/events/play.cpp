/*
 * Places text, moves screen cells, times games and shows prompts on behalf of the single events.
 * Formatted text and the burst both end in the one helper that sets the cursor and prints.
 * Prompts, pauses, clock readings and gold go through the Play functions and random signs through
 * g_rand, so adding, dropping or reordering such a call changes what an existing recording
 * replays.
 */
#include "tournament/events/play.h"

#include <cstdarg>
#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"
#include "sdk/screens/screens.h"
#include "tournament/events/event_frame.h"

namespace {

constexpr int kScreenCells = 80 * 25;
constexpr int16_t kClockTicks = 600;
constexpr int kStatusEvery = 10;

constexpr const char* kGroundSigns[] = {"`green`^", "`bright green`^", "`brown`^", " "};

constexpr int kBurstStepMs = 25;
constexpr const char* kBurstCentre = "`bright red on blue`X";
constexpr const char* kBurstGone = "`bright red on blue` ";
constexpr const char* kBlueBlank = "`blue on blue` ";

constexpr const char* kBullseye =
    "`bright white`BULLSEYE!!!`cyan`  You scored a perfect hit and receive a `bright cyan`%ld`cyan` gold bonus!";

}  // namespace

void PrintAt(int row, int column, const char* text) {
  od_set_cursor(row, column);
  od_printf("%s", text);
}

// The text is formatted first and then printed through "%s", so a percent sign brought in by an
// argument is not read as a format again.
void FormatAt(int row, int column, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat_string(format, args);
  va_end(args);
  PrintAt(row, column, text.c_str());
}

// The whole source is read before anything is written, so the two rectangles may overlap: columns
// 3 to 75 copied to column 1 land on 1 to 73, and 74 and 75 keep their old cells.
void CopyCells(int left, int top, int right, int bottom, int to_left, int to_top) {
  unsigned char cells[kScreenCells * 2];
  if (!od_gettext(left, top, right, bottom, cells)) return;
  od_puttext(to_left, to_top, to_left + (right - left), to_top + (bottom - top), cells);
}

char UpperKey(char key) { return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key; }

bool StartPrompt(const char* background, const char* line1, const char* line2, int position) {
  if (background) {
    g_clr_scr();
    g_send_file(background);
  }
  return PlayPrompt(line1, line2, kStartKeys, position) != 'Q';
}

void GameClock::start() {
  start_ = PlaySeconds();
  ticks_ = kClockTicks;
}

// Each call takes a fresh clock reading, which a recording stores. Started at 100, it is true
// through 159 and false at 160.
bool GameClock::running() const { return PlaySeconds() - start_ < kSeconds; }

int GameClock::seconds_left() const { return static_cast<int>(kSeconds - (PlaySeconds() - start_)); }

// The count is tested before it drops, so 600 draws at once, 599 to 591 do not, and 590 draws
// again.
bool GameClock::status_tick() {
  bool due = ticks_ % kStatusEvery == 0;
  ticks_ = static_cast<int16_t>(ticks_ - 1);
  if (due) od_set_cursor(1, 1);
  return due;
}

void PrintGroundSign() { od_printf("%s", kGroundSigns[g_rand(3)]); }

void Burst(int row, int column) {
  PrintAt(row, column, kBurstCentre);
  PlayPause(kBurstStepMs);
  // The strokes in the red in force: backslashes on the falling diagonal, slashes on the rising one.
  PrintAt(row - 1, column - 1, "\\");
  PrintAt(row - 1, column + 1, "/");
  PrintAt(row + 1, column - 1, "/");
  PrintAt(row + 1, column + 1, "\\");
  PlayPause(kBurstStepMs);
  // Only this first blank sets blue on blue; the three after it carry no colour code and rely on
  // it.
  PrintAt(row - 1, column - 1, kBlueBlank);
  PrintAt(row - 1, column + 1, " ");
  PrintAt(row + 1, column - 1, " ");
  PrintAt(row + 1, column + 1, " ");
  PlayPause(kBurstStepMs);
  PrintAt(row, column, kBurstGone);
}

void PayBullseye(int32_t gold) {
  std::string told = format_string(kBullseye, static_cast<long>(gold));
  PlayPrompt(told.c_str(), kPressSpaceToContinue, "\n\r ", PROMPT_MIDDLE);
  PlayPrize(gold);
}
