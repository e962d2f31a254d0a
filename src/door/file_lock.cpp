// Locks on shared files: open-file-description locks over the whole file, and the wait for one that
// another process holds.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "door/kit.h"
#include "door/link.h"
#include "door/regular_file.h"

namespace door {

namespace {

// Once the wait's time is up the timer goes on waking the process at this pace, in case its first
// signal came just before the wait began (and so ended no wait).
constexpr int64_t kWakeAgainMs = 10;
// Until then it wakes the wait at this pace, so a hang-up that came just before the wait began ends it
// all the same.
constexpr int64_t kLookForHangUpMs = 250;
// A wait that begins after the caller hung up waits at most this long: the visit has a few seconds to
// save what it can before the BBS kills it, and the record and the hand-over file are still to be written.
constexpr int64_t kWaitAfterHangUpMs = 1000;

bool hung_up() { return StdioLink::ending_signal() != 0; }

struct flock whole_file(short lock_type) {
  struct flock lock = {};
  lock.l_type = lock_type;
  lock.l_whence = SEEK_SET;  // from the start, however long the file grows
  return lock;
}

int try_lock(int fd, short lock_type) {
  struct flock lock = whole_file(lock_type);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool held_by_another(int error) { return error == EAGAIN || error == EACCES; }

// The signal of the wake-up timer: its arrival only ends the wait it interrupts.
int wake_signal() { return SIGRTMIN; }
void on_wake(int) {}

timespec span(int64_t ms) { return {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000}; }

// A timer that sends the wake signal after first_ms, then every kWakeAgainMs until it goes; the signal
// is caught (without restarting what it interrupts) and let through while the timer stands.
class WakeTimer {
 public:
  explicit WakeTimer(int64_t first_ms) {
    struct sigaction action = {};
    action.sa_handler = on_wake;
    sigemptyset(&action.sa_mask);
    if (::sigaction(wake_signal(), &action, &old_action_) != 0) return;
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, wake_signal());
    ::sigprocmask(SIG_UNBLOCK, &wake, &old_mask_);
    struct sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = wake_signal();
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    armed_ = true;
    if (!set(first_ms)) {
      ::timer_delete(timer_);
      armed_ = false;
    }
  }
  // The next wake-up in ms (at most kLookForHangUpMs away), then every kWakeAgainMs.
  bool set(int64_t ms) {
    itimerspec when = {span(kWakeAgainMs), span(ms < kLookForHangUpMs ? (ms > 0 ? ms : 1) : kLookForHangUpMs)};
    return ::timer_settime(timer_, 0, &when, nullptr) == 0;
  }
  ~WakeTimer() {
    if (armed_) ::timer_delete(timer_);
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    ::sigaction(wake_signal(), &old_action_, nullptr);
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;
  explicit operator bool() const { return armed_; }

 private:
  struct sigaction old_action_ = {};
  sigset_t old_mask_ = {};
  timer_t timer_ = {};
  bool armed_ = false;
};

}  // namespace

// Without a timer to end a wait in the queue: a look at every short pause until the time is up.
int RealClock::look_now_and_then(int fd, short lock_type, int64_t deadline) {
  const bool hung_up_before = hung_up();
  for (;;) {
    if (!hung_up_before && hung_up()) return EINTR;
    int64_t left = deadline - monotonic_ms();
    if (left <= 0) return try_lock(fd, lock_type);
    sleep_ms(left < kWakeAgainMs ? left : kWakeAgainMs);
    int error = try_lock(fd, lock_type);
    if (!held_by_another(error)) return error;
  }
}

int Clock::lock_file(int fd, short lock_type, int64_t wait_ms) {
  int error = try_lock(fd, lock_type);
  if (!held_by_another(error) || wait_ms <= 0) return error;
  sleep_ms(wait_ms);
  return try_lock(fd, lock_type);
}

// A hang-up (or a termination signal) ends the wait at once, with EINTR; a wait that begins after one
// is short.
int RealClock::lock_file(int fd, short lock_type, int64_t wait_ms) {
  int error = try_lock(fd, lock_type);
  if (!held_by_another(error) || wait_ms <= 0) return error;
  const bool hung_up_before = hung_up();
  if (hung_up_before && wait_ms > kWaitAfterHangUpMs) wait_ms = kWaitAfterHangUpMs;
  const int64_t deadline = monotonic_ms() + wait_ms;
  WakeTimer timer(wait_ms);
  if (!timer) return look_now_and_then(fd, lock_type, deadline);
  for (;;) {
    if (!hung_up_before && hung_up()) return EINTR;
    struct flock lock = whole_file(lock_type);
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return 0;
    // The timer, a hang-up, or another signal (the wait goes on until its time is up).
    if (errno != EINTR) return errno;
    int64_t left = deadline - monotonic_ms();
    if (left <= 0) return try_lock(fd, lock_type);
    if (!hung_up_before && hung_up()) return EINTR;
    timer.set(left);
  }
}

int lock_file(int fd, short lock_type, int64_t wait_ms) {
  Clock& clock = kit_clock();
  int error = clock.lock_file(fd, lock_type, 0);
  if (!held_by_another(error) || wait_ms <= 0) return error;
  // The caller sees what was sent before the wait (a collision notice among it) while it lasts.
  Kit& k = kit();
  frame_flush();
  if (k.link) k.link->flush();
  return clock.lock_file(fd, lock_type, wait_ms);
}

}  // namespace door
