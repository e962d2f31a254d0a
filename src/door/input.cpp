// Keys from the caller, and the one wait loop every pause of the module goes through.
#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "door/door.h"
#include "door/kit.h"

namespace door {

Clock& kit_clock() {
  static RealClock real;
  Kit& k = kit();
  return k.clock ? *k.clock : real;
}

void kit_take_bytes(const char* data, size_t length) {
  Kit& k = kit();
  bool any_key = false;
  std::string keys = without_terminal_answers(data, length);
  for (char byte : keys) {
    auto c = static_cast<unsigned char>(byte);
    if (c == 0) continue;  // BBS links pad with NULs; CR NUL is one Enter
    bool follows_cr = k.after_cr;
    k.after_cr = false;
    if (c == '\n' && follows_cr) continue;
    if (c == 0x7F) c = '\b';
    // Typed ahead past the buffer: dropped, as a serial line's buffer drops what overruns it.
    if (k.pending_keys.size() >= kKeyBufferSize) continue;
    k.pending_keys += static_cast<char>(c);
    k.after_cr = c == '\r';
    any_key = true;
  }
  if (any_key) kit_note_key();
}

namespace {

constexpr size_t kReadChunk = 256;
// What one look takes from the link at most: everything a caller typed ahead is taken in at once (past
// the key buffer it is dropped), but a stream that never ends cannot hold the look.
constexpr int kChunksPerLook = 1024;

// Reads from the link what has come in; false when the connection is gone.
bool read_link(int timeout_ms) {
  Kit& k = kit();
  char buffer[kReadChunk];
  int n = k.link->receive(buffer, sizeof buffer, timeout_ms);
  for (int chunk = 1; n > 0; ++chunk) {
    kit_take_bytes(buffer, static_cast<size_t>(n));
    if (static_cast<size_t>(n) < sizeof buffer || chunk == kChunksPerLook) break;
    n = k.link->receive(buffer, sizeof buffer, 0);
  }
  if (n < 0) {
    kit_lose_carrier();
    return false;
  }
  if (k.watching && k.link->take_file_change()) k.file_changed = true;
  if (k.watching && !k.link->watching()) {
    k.watching = false;    // the watch has ended: whoever waits for the file looks at it in passes now
    k.file_changed = true;  // ... beginning at once
  }
  return true;
}

int minutes_left() { return std::min(od_control.user_timelimit, kit().door_minutes_left); }

// What of `ends` holds now, as OdWake bits.
unsigned wait_ended(unsigned ends, int minutes_at_start) {
  Kit& k = kit();
  unsigned woke = 0;
  if ((ends & END_ON_KEY) && !k.pending_keys.empty()) woke |= WAKE_KEY;
  if ((ends & END_ON_FILE) && k.file_changed) {
    k.file_changed = false;
    woke |= WAKE_FILE;
  }
  if ((ends & END_ON_MINUTE) && minutes_left() != minutes_at_start) woke |= WAKE_MINUTE;
  return woke;
}

}  // namespace

void kit_poll() {
  Kit& k = kit();
  if (k.link && !k.carrier_lost && !od_control.no_caller) read_link(0);
  release_answer_part();
  kit_check_timers();
}

unsigned kit_wait_until(int64_t deadline_ms, unsigned ends) {
  Kit& k = kit();
  Clock& clock = kit_clock();
  const int minutes_at_start = minutes_left();
  // The caller sees what was drawn before a key is waited for; a game's pause after a frame the line
  // had no room for keeps it held.
  if ((ends & END_ON_KEY) || k.frame_depth > 0) frame_flush();
  for (;;) {
    kit_check_timers();
    release_answer_part();
    if (k.carrier_lost) return 0;
    if (unsigned woke = wait_ended(ends, minutes_at_start)) return woke;
    int64_t now = clock.monotonic_ms();
    if (deadline_ms != kForever && now >= deadline_ms) return WAKE_DEADLINE;
    int64_t until = std::min(deadline_ms, kit_next_timer_ms());
    if (!k.answer_part.empty()) until = std::min(until, k.answer_until_ms);  // its bytes become keys then
    int timeout = until == kForever ? -1 : static_cast<int>(std::clamp<int64_t>(until - now, 0, INT_MAX));
    if (!k.link || od_control.no_caller) {
      if (timeout < 0) return 0;  // nothing can ever arrive
      clock.sleep_ms(timeout);
      continue;
    }
    if (!read_link(timeout)) return 0;
  }
}

}  // namespace door

char od_get_key(bool wait) {
  door::Kit& k = door::kit();
  if (k.pending_keys.empty()) {
    if (wait)
      door::kit_wait(door::kForever, true);
    else
      door::kit_poll();
  }
  if (k.pending_keys.empty()) return 0;
  char key = k.pending_keys.front();
  k.pending_keys.erase(0, 1);
  return key;
}

void od_clear_keybuffer() {
  door::Kit& k = door::kit();
  // Everything already sent goes, also more than one read brings in (an answerback, keys held down).
  do {
    k.pending_keys.clear();
    door::kit_poll();
  } while (!k.pending_keys.empty());
}

char od_get_answer(const char* keys) {
  if (!keys || !*keys) return 0;
  for (;;) {
    char key = od_get_key(true);
    if (key == 0) return 0;  // the caller is gone
    int wanted = std::toupper(static_cast<unsigned char>(key));
    for (const char* p = keys; *p; ++p)
      if (std::toupper(static_cast<unsigned char>(*p)) == wanted) return *p;
  }
}
