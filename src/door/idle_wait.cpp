// The waits of a key prompt: the wait between the polls of a pass, and the wait that sleeps until
// something can have changed (a key, the watched file, the caller's minutes, a deadline).
#include "door/door.h"
#include "door/kit.h"

bool od_wait_key(uint16_t milliseconds) {
  door::kit_wait(door::mswait_deadline(door::kit_clock().monotonic_ms(), milliseconds), true);
  return !door::kit().pending_keys.empty();
}

bool od_watch_file(const char* directory, const char* name, bool every_write) {
  door::Kit& k = door::kit();
  k.watching = k.link && directory && name && k.link->watch_file(directory, name, every_write);
  k.file_changed = false;
  return k.watching;
}

bool od_watching() { return door::kit().watching; }

unsigned od_wait_event(int64_t deadline_ms) {
  static_assert(OD_NO_DEADLINE == door::kForever);
  // Without a watch only a watch that ended reports a file change, so nobody sleeps on a dead watch.
  return door::kit_wait_until(deadline_ms, door::END_ON_KEY | door::END_ON_FILE | door::END_ON_MINUTE);
}
