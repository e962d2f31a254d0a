// The life of a visit: the kit's start, its time limits and carrier watch, the log, and the one way out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "door/config_reader.h"
#include "door/connection.h"
#include "door/door.h"
#include "door/kit.h"

namespace door {
namespace {

constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kIdleWarningLeadMs = 30'000;  // the inactivity warning comes this long before the end

const char* const kConfigMissing = "Unable to access configuration file.";

const char* locale_name() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return nullptr;
}

bool is_local_visit() { return od_control.force_local || od_control.baud == 0; }

int minutes_left(const Kit& k) { return std::min(od_control.user_timelimit, k.door_minutes_left); }

int64_t idle_limit_ms() { return static_cast<int64_t>(od_control.inactivity_seconds) * 1000; }

int64_t idle_warning_lead_ms() { return std::min(kIdleWarningLeadMs, idle_limit_ms() / 2); }

// Whether the caller's line has stopped taking what the visit sends, and since when (-1: it takes it).
int64_t line_stalled_since(const Kit& k) { return k.link ? k.link->stalled_since() : -1; }

// When the caller was last there: the last key, or the moment their line stopped taking what was sent
// when that came first (keys typed into a screen nobody reads do not keep the visit going).
int64_t caller_last_there_ms(const Kit& k) {
  int64_t stalled = line_stalled_since(k);
  return stalled >= 0 ? std::min(k.last_key_ms, stalled) : k.last_key_ms;
}

void log_visit_start() {
  char line[160];
  const std::string& who = od_control.user_name.empty() ? od_control.sysop_name : od_control.user_name;
  std::snprintf(line, sizeof line, "Begin visit: %s, node %d, %d minutes left",
                who.empty() ? "local" : who.c_str(), od_control.node, od_control.user_timelimit);
  od_log_write(line);
}

// What the caller reads when the kit ends the visit itself.
void forced_end(int errorlevel, const char* reason, const char* to_caller) {
  od_log_write(reason);
  if (to_caller) od_disp_str(to_caller);
  od_exit(errorlevel, false);
}

// ---- Warnings on the bottom row ----

constexpr int64_t kWarningShownMs = 10'000;  // a time-limit warning stays this long
constexpr uint8_t kWarningAttrib = 0x4F;     // bright white on red

void remove_warning() {
  Kit& k = kit();
  if (!k.warning.shown) return;
  k.warning.shown = false;
  if (graphics() == Graphics::Plain) return;
  // Cells the module has drawn over since keep what it drew.
  Cell row[kColumns];
  const Cell* now = k.screen.cells[kRows - 1];
  for (int c = 0; c < kColumns; ++c) {
    bool still_ours = now[c].ch == k.warning.drawn[c].ch && now[c].attrib == k.warning.drawn[c].attrib;
    row[c] = still_ours ? k.warning.covered[c] : now[c];
  }
  unsigned char block[kColumns * 2];
  for (int c = 0; c < kColumns; ++c) {
    block[c * 2] = row[c].ch;
    block[c * 2 + 1] = row[c].attrib;
  }
  od_puttext(1, kRows, kColumns, kRows, block);
}

// Shows a warning across the middle of the bottom row; od_puttext puts the cursor and the attribute back.
void show_warning(const std::string& text, bool idle, int64_t now) {
  Kit& k = kit();
  remove_warning();
  if (graphics() == Graphics::Plain) {
    od_disp_str(("\a\r\n" + text + "\r\n").c_str());
    return;
  }
  unsigned char block[kColumns * 2];
  od_gettext(1, kRows, kColumns, kRows, block);
  for (int c = 0; c < kColumns; ++c) k.warning.covered[c] = Cell{block[c * 2], block[c * 2 + 1]};
  int width = std::min<int>(static_cast<int>(text.size()), kColumns - 2);
  int start = (kColumns - width) / 2;
  for (int i = 0; i < width; ++i) {
    block[(start + i) * 2] = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    block[(start + i) * 2 + 1] = kWarningAttrib;
  }
  od_puttext(1, kRows, kColumns, kRows, block);
  for (int c = 0; c < kColumns; ++c) k.warning.drawn[c] = k.screen.cells[kRows - 1][c];
  k.warning.shown = true;
  k.warning.idle = idle;
  k.warning.remove_at_ms = idle ? kForever : now + kWarningShownMs;
  od_putch('\a');
}

std::string time_warning(int minutes) {
  return " Only " + std::to_string(minutes) + (minutes == 1 ? " minute is" : " minutes are") +
         " left for this visit. ";
}

std::string idle_warning(int64_t lead_ms) {
  return " Are you still there? Press a key within " + std::to_string(lead_ms / 1000) +
         " seconds, or the visit ends. ";
}

}  // namespace

void kit_note_key() {
  Kit& k = kit();
  k.last_key_ms = kit_clock().monotonic_ms();
  if (line_stalled_since(k) >= 0) return;  // still nobody reads: the inactivity clock runs on
  k.idle_warned = false;
  if (k.warning.shown && k.warning.idle && !k.exiting) remove_warning();
}

void kit_lose_carrier() {
  Kit& k = kit();
  if (k.carrier_lost) return;
  k.carrier_lost = true;
  od_control.od_error = ERR_NOCARRIER;
  if (k.started && !k.exiting) forced_end(OD_EXIT_CARRIER, "Carrier lost, visit ended", nullptr);
}

void kit_check_timers() {
  Kit& k = kit();
  if (!k.started || k.exiting) return;
  const int64_t now = kit_clock().monotonic_ms();
  if (k.warning.shown && now >= k.warning.remove_at_ms) remove_warning();
  if (!od_control.time_checks) return;
  while (now >= k.next_minute_ms) {
    if (od_control.user_timelimit > 0) --od_control.user_timelimit;
    if (k.door_minutes_left != INT_MAX && k.door_minutes_left > 0) --k.door_minutes_left;
    k.next_minute_ms += kMinuteMs;
  }
  int left = minutes_left(k);
  if (left <= 0)
    forced_end(OD_EXIT_TIMELIMIT, "Time limit reached, visit ended", "\r\n\r\nYour time for this visit is up.\r\n");
  // Warned once when five minutes or fewer are left (at once, for a caller who comes with little time),
  // and again at the last minute.
  if ((left <= 5 && k.time_warned == 0) || (left == 1 && k.time_warned > 1)) {
    k.time_warned = left;
    show_warning(time_warning(left), false, now);
  }
  if (od_control.inactivity_seconds > 0) {
    int64_t idle = now - caller_last_there_ms(k);
    if (idle >= idle_limit_ms())
      forced_end(OD_EXIT_INACTIVITY, "Inactivity timeout, visit ended",
                 "\r\n\r\nNo key for too long: the visit ends.\r\n");
    if (!k.idle_warned && idle >= idle_limit_ms() - idle_warning_lead_ms()) {
      k.idle_warned = true;
      show_warning(idle_warning(idle_limit_ms() - idle), true, now);
    }
  }
}

int64_t kit_next_timer_ms() {
  const Kit& k = kit();
  if (!k.started || k.exiting) return kForever;
  int64_t next = k.warning.shown ? k.warning.remove_at_ms : kForever;
  if (!od_control.time_checks) return next;
  next = std::min(next, k.next_minute_ms);
  if (od_control.inactivity_seconds > 0) {
    int64_t end = caller_last_there_ms(k) + idle_limit_ms();
    next = std::min(next, k.idle_warned ? end : end - idle_warning_lead_ms());
  }
  return next;
}

}  // namespace door

void od_init() {
  door::Kit& k = door::kit();
  if (k.started) return;
  // The caller on standard input and output, or on the descriptor the BBS handed over.
  const int fd = od_control.connection.fd;
  static door::StdioLink stdio(fd >= 0 ? fd : 0, fd >= 0 ? fd : 1);
  static door::RealClock real_clock;
  const bool own_link = k.link == nullptr;
  if (own_link) {
    k.link = &stdio;
    if (!od_control.no_caller && door::speaks_telnet(od_control.connection)) stdio.speak_telnet();
  }
  if (!k.clock) k.clock = &real_clock;
  k.link->open();

  if (od_control.config_reader && !door::read_config_file(od_control.config_file)) {
    std::string message = std::string(door::kConfigMissing) + "\r\n";
    k.link->send(message.data(), message.size());
    od_log_write(door::kConfigMissing);
    od_exit(OD_EXIT_CRITICAL, false);
  }
  if (own_link)
    stdio.set_utf8(door::wants_utf8(door::is_local_visit(), stdio.output_is_terminal(),
                                    std::getenv("QARNAIR_CHARSET"), door::locale_name()));

  const int64_t now = k.clock->monotonic_ms();
  k.last_key_ms = now;
  k.next_minute_ms = now + door::kMinuteMs;
  k.door_minutes_left = od_control.max_door_time > 0 ? od_control.max_door_time : INT_MAX;
  k.started = true;
  door::log_visit_start();
}

[[noreturn]] void od_exit(int errorlevel, bool hang_up) {
  (void)hang_up;  // the BBS owns the connection; a stdio door hangs up by ending
  door::Kit& k = door::kit();
  // A frame being drawn ends here: what it drew goes out, and the before-exit work's text follows it.
  door::frame_flush();
  k.frame_depth = 0;
  k.frame_held = false;
  // The before-exit work runs once, even when it ends the program itself (an exit from inside it).
  if (!k.exiting) {
    k.exiting = true;
    if (od_control.before_exit) od_control.before_exit();
  }
  if (k.started && !k.carrier_lost) {
    if (od_control.clear_on_exit) od_clr_scr();
    // Whatever shows next on the caller's terminal (the BBS, or the shell of a local visit) starts in the
    // terminal's own colours, not in the door's last colour.
    if (k.sent_attrib >= 0 && door::graphics() == door::Graphics::Ansi)
      door::emit(std::string("\x1b[0m"));
    else if (k.sent_attrib >= 0)
      od_set_attrib(0x07);
  }
  if (k.started) {
    char line[64];
    std::snprintf(line, sizeof line, "End visit, errorlevel %d", errorlevel);
    od_log_write(line);
    k.started = false;
  }
  if (k.link) {
    k.link->flush();
    k.link->close();
  }
  std::fflush(nullptr);
  std::exit(errorlevel);
}

std::optional<std::string> od_config_value(const char* keyword) {
  return door::config_value(od_control.config_file, keyword);
}

bool od_started() { return door::kit().started; }

bool od_window_size(int& columns, int& rows) {
  door::Kit& k = door::kit();
  return k.link && k.link->window_size(columns, rows);
}

bool od_carrier() {
  door::Kit& k = door::kit();
  if (!k.carrier_lost && k.link && !k.exiting) door::kit_poll();
  return !k.carrier_lost;
}

bool od_log_write(const char* text) {
  if (od_control.disable_logging) return true;
  if (od_control.log_file_name.empty() || !text) return false;
  std::FILE* log = std::fopen(od_control.log_file_name.c_str(), "a");
  if (!log) return false;
  std::string clean(text);
  for (char& c : clean)
    if (c == '\n' || c == '\r') c = ' ';  // one line per entry
  std::time_t now = static_cast<std::time_t>(od_time());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(log, "%s  %s\n", stamp, clean.c_str());
  return std::fclose(log) == 0;
}
