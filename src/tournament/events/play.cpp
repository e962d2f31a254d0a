#include "tournament/events/play.h"

#include <cstdarg>
#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/screens/screens.h"

namespace {

constexpr int kScreenCells = 80 * 25;
constexpr int16_t kClockTicks = 600;
constexpr int kStatusEvery = 10;

}  // namespace

void PrintAt(int row, int column, const char* text) {
  od_set_cursor(row, column);
  od_printf("%s", text);
}

void FormatAt(int row, int column, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat_string(format, args);
  va_end(args);
  PrintAt(row, column, text.c_str());
}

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

bool GameClock::running() const { return PlaySeconds() - start_ < kSeconds; }

int GameClock::seconds_left() const { return static_cast<int>(kSeconds - (PlaySeconds() - start_)); }

bool GameClock::status_tick() {
  bool due = ticks_ % kStatusEvery == 0;
  ticks_ = static_cast<int16_t>(ticks_ - 1);
  if (due) od_set_cursor(1, 1);
  return due;
}
