// The real clock and the kit's time operations. Every wait goes through the kit, so the caller's keys
// are read, the carrier is watched and the time limits run while the module waits.
#include <cerrno>
#include <ctime>

#include "door/door.h"
#include "door/kit.h"

namespace door {

int64_t RealClock::monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

int64_t RealClock::wall_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

void RealClock::sleep_ms(int64_t ms) {
  if (ms <= 0) return;
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1'000'000)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int64_t mswait_deadline(int64_t now_ms, uint16_t milliseconds) {
  int64_t ms = milliseconds > kMswaitCapMs ? kMswaitCapMs : milliseconds;
  int64_t ticks = ms <= 10 ? 0 : (ms - 10) / kTickMs;
  // More than `ticks` boundaries must pass: the end is the (ticks + 1)th boundary after now.
  return (now_ms / kTickMs + ticks + 1) * kTickMs;
}

}  // namespace door

namespace {

// A wait that only passes time, noted as such for those who watch the kit (a benchmark's caller).
void pause_until(int64_t deadline_ms) {
  door::Kit& k = door::kit();
  bool outer = k.pausing;
  k.pausing = true;
  door::kit_wait(deadline_ms, false);
  k.pausing = outer;
}

}  // namespace

void mswait(uint16_t milliseconds) { pause_until(door::mswait_deadline(door::kit_clock().monotonic_ms(), milliseconds)); }

int64_t od_msec() { return door::kit_clock().monotonic_ms(); }

int64_t od_time() { return door::kit_clock().wall_seconds(); }

void od_sleep(int64_t milliseconds) {
  if (milliseconds <= 0) {
    door::kit_poll();
    return;
  }
  pause_until(door::kit_clock().monotonic_ms() + milliseconds);
}
