// The receiving side of the actions between nodes. Senders append to ACTION.<node> under its exclusive
// lock; this node takes the batch by renaming the file to ACTTEMP.<node> while it holds that lock, so
// no sender is in the middle of a record and every later record starts a fresh ACTION file.
#include "sdk/nodes/receive_actions.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "door/door.h"
#include "sdk/nodes/actions.h"
#include "sdk/files/files.h"
#include "sdk/screens/key_wait.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"

namespace {

constexpr int kGreen = 2;  // the text colour left behind

// The window of an incoming action and of the warning.
constexpr int kWindowLeft = 9;
constexpr int kWindowTop = 10;
constexpr int kWindowRight = 71;
constexpr int kWindowBottom = 14;
constexpr int kTextColumn = 10;
constexpr int kBorderColour = 2;
constexpr int kTitleColour = 10;
constexpr int kInsideColour = 2;
constexpr int kPressKeyRow = 14;
constexpr int kPressKeyColumn = 26;
constexpr int kTextColumns = kWindowRight - kTextColumn;  // up to the right border

constexpr const char* kAnnouncementTitle = "Incoming Inter-IGM Announcement";
constexpr const char* kPressAnyKey = "`dark green`< `bright green`Press any key to continue`dark green` >";
constexpr const char* kPlainHeading = "`Bright green`INCOMING INTER-IGM ACTION!\n\r\n\r";

constexpr const char* kWarningTitle = "Warning";
constexpr const char* kWarningLong =
    "`Bright Red flashing`Warning!`Dark Green` Incoming action and your hit points are low. "
    "(`Bright green`%d `dark green`of `Bright green` %d`dark green`)\n\r";
constexpr const char* kWarningLine = "`Bright Red flashing`Warning!`Dark Green` Incoming action and your hit points are low. \n\r";
constexpr const char* kWarningHitPoints = "(`Bright green`%d `dark green`of `Bright green` %d`dark green`)\n\r";
constexpr const char* kQuickHealQuestion =
    "`Dark Green`Do you want to Quick Heal (`Bright Green`Y`dark green`/`bright green`n`dark green`)? : ";
constexpr const char* kAnswerEcho = "`Bright Green`%c\n\r";

enum class Display { Inline, Window, Plain };

Display display_for(int inline_display) {
  if (inline_display == 1) return Display::Inline;
  bool graphics = od_control.user_ansi || od_control.user_avatar || od_control.user_rip;
  return graphics ? Display::Window : Display::Plain;
}

void* open_window(const char* title) {
  return od_window_create(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, title, kBorderColour,
                          kTitleColour, kInsideColour, 0);
}

// A whole-screen form for callers without a window (a plain caller, or none could be made).
class SavedScreen {
 public:
  SavedScreen() {
    od_save_screen(screen_);
    od_clr_scr();
  }
  ~SavedScreen() { od_restore_screen(screen_); }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  unsigned char screen_[4000] = {};
};

// ---- The low hit-point warning ----

// Warned when the hit points are below the maximum over (level + 2): 19 or less of 100 at level 3.
bool hit_points_low(const PlayerRecord& p) {
  int divisor = p.level + 2;
  return divisor > 0 && p.max_hit_points / divisor > p.hit_points;
}

// The question and its answer: Y, N or Enter, echoed. True unless the answer was N.
bool wants_quick_heal() {
  od_printf("%s", kQuickHealQuestion);
  char answer = od_get_answer("YN\r");
  od_printf(kAnswerEcho, answer);
  return answer != 'N';
}

bool ask_in_window(void* window, const PlayerRecord& p) {
  od_set_cursor(kWindowTop + 1, kTextColumn);
  od_printf("%s", kWarningLine);
  od_set_cursor(kWindowTop + 2, kTextColumn);
  od_printf(kWarningHitPoints, p.hit_points, p.max_hit_points);
  od_set_cursor(kWindowTop + 3, kTextColumn);
  bool heal = wants_quick_heal();
  od_window_remove(window);
  return heal;
}

bool ask_on_clear_screen(const PlayerRecord& p) {
  SavedScreen saved;
  od_printf(kWarningLong, p.hit_points, p.max_hit_points);
  return wants_quick_heal();
}

void warn_of_low_hit_points(Display display) {
  const PlayerRecord& p = igm().player;
  if (!hit_points_low(p)) return;
  bool heal = false;
  if (display == Display::Inline) {
    od_printf(kWarningLong, p.hit_points, p.max_hit_points);
    heal = wants_quick_heal();
  } else {
    void* window = display == Display::Window ? open_window(kWarningTitle) : nullptr;
    heal = window ? ask_in_window(window, p) : ask_on_clear_screen(p);
  }
  if (heal) igm().seams.quick_heal(0);
}

// ---- Showing one action ----

// What of a text fits on a window's line of `columns`: its colour codes (between backquotes) take no
// room; it ends at its line end, or at any other control code, which would move the cursor off the line.
std::string within_columns(const char* text, int columns) {
  std::string shown;
  int used = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '`') {
      const char* close = std::strchr(p + 1, '`');
      if (!close) break;  // an unclosed colour code shows nothing after it
      shown.append(p, close + 1);
      p = close;
      continue;
    }
    if (static_cast<unsigned char>(*p) < 0x20 || used == columns) break;
    shown += *p;
    ++used;
  }
  return shown;
}

void show_in_window(void* window, const ActionRecord& r) {
  const char* texts[] = {r.text1, r.text2, r.text3};
  for (int i = 0; i < 3; ++i) {
    od_set_cursor(kWindowTop + 1 + i, kTextColumn);
    od_printf("%s", within_columns(texts[i], kTextColumns).c_str());
  }
  od_set_cursor(kPressKeyRow, kPressKeyColumn);
  od_printf("%s", kPressAnyKey);
  od_get_key(true);
  od_window_remove(window);
}

void show_on_clear_screen(const ActionRecord& r) {
  SavedScreen saved;
  od_printf("%s", kPlainHeading);
  od_printf("%s%s%s", r.text1, r.text2, r.text3);
  g_pause();
}

void show_action(const ActionRecord& r, Display display) {
  if (display == Display::Inline) {
    od_printf("%s%s%s", r.text1, r.text2, r.text3);
    return;
  }
  void* window = display == Display::Window ? open_window(kAnnouncementTitle) : nullptr;
  if (window) {
    show_in_window(window, r);
  } else {
    show_on_clear_screen(r);
  }
}

// ---- The batch ----

// ACTION becomes ACTTEMP while this node holds ACTION's exclusive lock, and the batch is read through
// that same open: no sender is in the middle of a record, a sender that opened the file before the
// rename finds it gone once it gets the lock and writes to a fresh ACTION, and no second open of the
// batch can collide with such a sender. Only whole records are taken: one cut short by a sender that
// died mid-write is never applied. False when there is nothing to take yet or the file could not be had
// or renamed: the records stay for the next look. An empty file is left alone: a sender has just made
// it and is about to write into it, and taking it away would only make that sender open it again.
bool take_batch(const std::string& action, const std::string& batch, std::vector<ActionRecord>& records) {
  SharedFile held = gopen(action, G_BINARY | G_EXISTING | G_NODE_FILE, SH_DENYRD_WR);
  if (!held) return false;
  struct stat info {};
  if (::fstat(::fileno(held.get()), &info) != 0 || info.st_size < ActionRecord::kSize) return false;
  if (std::rename(host_file(action).c_str(), batch.c_str()) != 0) return false;
  unsigned char bytes[ActionRecord::kSize];
  while (std::fread(bytes, 1, sizeof bytes, held.get()) == sizeof bytes) {
    records.emplace_back();
    DecodeActionRecord(bytes, records.back());
  }
  return true;
}

// A prompt inside the batch (the quick heal's) waits through the key wait, which must not take a second
// batch over the one in hand.
bool taking_actions = false;

class BatchInHand {
 public:
  BatchInHand() { taking_actions = true; }
  ~BatchInHand() { taking_actions = false; }
  BatchInHand(const BatchInHand&) = delete;
  BatchInHand& operator=(const BatchInHand&) = delete;
};

}  // namespace

void ProcessIGMAction(int inline_display) {
  Module& m = igm();
  if (taking_actions) return;
  const std::string action = OwnNodeFile("ACTION");
  const std::string batch = OwnNodeFile("ACTTEMP");
  if (!file_exists(action)) {
    od_set_attrib(kGreen);
    return;
  }
  remove_host_file(batch);
  std::vector<ActionRecord> records;
  if (!take_batch(action, batch, records)) return;

  BatchInHand in_hand;
  const Display display = display_for(inline_display);
  warn_of_low_hit_points(display);
  for (const ActionRecord& record : records) {
    AddActionChanges(m.player, record.changes);
    show_action(record, display);
  }
  remove_host_file(batch);
  WritePlayerInfo(m.player, m.lord.account, SOURCE_PLAYER);
  od_set_attrib(kGreen);
}

bool WatchActionFile() {
  std::string name = "ACTION." + igm().node;
  return od_watch_file(igm().doorpath.c_str(), name.c_str());
}
