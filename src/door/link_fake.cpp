/*
 * Time moves here only inside receive(), which jumps the virtual clock to whichever comes first of
 * a file change, a scripted arrival or the end of the wait. Scripted arrivals and file changes sit
 * in two queues ordered by time, and receive() takes from their fronts. When the script is empty,
 * the deciding callback may refill it, and failing that time simply passes. Sending never waits:
 * it records the bytes and pushes back the moment the line falls free.
 */
#include "door/link.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace door {

void FakeLink::send(const char* data, size_t length) {
  sent_.append(data, length);
  if (line_rate_ > 0) {
    int64_t now_us = clock_.monotonic_ms() * 1000;
    // An idle line starts from now, a busy one from the end of its backlog: at 1000 bytes a
    // second, 500 bytes sent at 2,000,000 us keep it busy until 2,500,000.
    line_free_us_ = std::max(line_free_us_, now_us) + static_cast<int64_t>(length) * 1'000'000 / line_rate_;
  }
}

size_t FakeLink::queued() {
  if (line_rate_ <= 0) return 0;
  int64_t busy_us = line_free_us_ - clock_.monotonic_ms() * 1000;
  return busy_us <= 0 ? 0 : static_cast<size_t>(busy_us * line_rate_ / 1'000'000);
}

void FakeLink::type(const std::string& bytes, int64_t after_ms) {
  // Delays add up: at 1000, delays of 100 and then 50 give arrivals at 1100 and 1150.
  int64_t base = script_.empty() ? clock_.monotonic_ms() : std::max(script_.back().at_ms, clock_.monotonic_ms());
  script_.push_back({base + after_ms, bytes});
}

void FakeLink::type_at(int64_t at_ms, const std::string& bytes) {
  // Inserting after equal times keeps bytes due at the same moment in the order they were
  // scripted.
  auto pos = std::upper_bound(script_.begin(), script_.end(), at_ms,
                              [](int64_t t, const Arrival& a) { return t < a.at_ms; });
  script_.insert(pos, {at_ms, bytes});
}

void FakeLink::change_file_at(int64_t at_ms) {
  changes_.insert(std::upper_bound(changes_.begin(), changes_.end(), at_ms), at_ms);
}

bool FakeLink::watch_file(const std::string& directory, const std::string& name, bool every_write) {
  (void)directory;
  (void)name;
  (void)every_write;
  watching_ = watchable_;
  return watching_;
}

bool FakeLink::take_file_change() {
  bool changed = file_changed_;
  file_changed_ = false;
  return changed;
}

int FakeLink::receive(char* buffer, size_t capacity, int timeout_ms) {
  if (capacity == 0) return 0;
  if (timeout_ms != 0 && when_waiting_) when_waiting_();
  // Read after the callback, so any time that passes in it counts.
  int64_t now = clock_.monotonic_ms();
  // A change of the watched file that comes before the next key, within the wait, ends it first.
  if (watching_ && !changes_.empty()) {
    int64_t change = changes_.front();
    int64_t next_key = script_.empty() ? INT64_MAX : script_.front().at_ms;
    int64_t wait_ends = timeout_ms < 0 ? INT64_MAX : now + timeout_ms;
    if (change < next_key && change <= wait_ends) {
      clock_.advance_to(change);
      changes_.pop_front();
      file_changed_ = true;
      return 0;
    }
  }
  if (now >= hang_up_at_) return -1;
  bool new_output = decide_on_new_output_ && sent_.size() != decided_sent_;
  if (script_.empty() && decide_ && timeout_ms != 0 && (now > decided_at_ || new_output)) {
    decided_at_ = now;
    decided_sent_ = sent_.size();
    std::string keys = decide_();
    if (!keys.empty()) script_.push_back({now, keys});
  }
  if (script_.empty()) {
    if (hang_up_) return -1;
    // Nobody will ever type: let the time pass so time limits and inactivity still come. A program that
    // still waits a virtual month later waits for a key its test never scripted (or its watching caller
    // never decides on): end it loudly rather than spin for ever.
    if (ran_out_at_ms_ < 0) ran_out_at_ms_ = now;
    if (now - ran_out_at_ms_ > kGiveUpAfterMs) {
      std::fprintf(stderr, "FakeLink: the scripted keys ran out and the program still waits for one\n");
      std::abort();
    }
    if (decide_) {
      // Stopping at the hang-up time lets the next call report the drop at that very moment.
      clock_.sleep_ms(timeout_ms < 0 ? 100 : std::min<int64_t>(timeout_ms, hang_up_at_ - now));
      return 0;
    }
    clock_.sleep_ms(timeout_ms < 0 ? 24 * 3600 * 1000 : timeout_ms);
    return 0;
  }
  ran_out_at_ms_ = -1;
  Arrival& next = script_.front();
  if (next.at_ms > now) {
    // A key due exactly as the wait ends still arrives: at 1000 with a timeout of 50, one at 1050
    // is read, one at 1051 is not.
    if (timeout_ms >= 0 && next.at_ms > now + timeout_ms) {
      clock_.sleep_ms(timeout_ms);
      return 0;
    }
    clock_.advance_to(next.at_ms);
  }
  size_t n = std::min(capacity, next.bytes.size());
  std::memcpy(buffer, next.bytes.data(), n);
  // What did not fit stays in front with its old time, so the next call gets it without waiting.
  next.bytes.erase(0, n);
  if (next.bytes.empty()) script_.pop_front();
  return static_cast<int>(n);
}

}  // namespace door
