// The wait between the polls of a key prompt.
#include "door/door.h"
#include "door/kit.h"

bool od_wait_key(uint16_t milliseconds) {
  door::kit_wait(door::mswait_deadline(door::kit_clock().monotonic_ms(), milliseconds), true);
  return !door::kit().pending_keys.empty();
}
