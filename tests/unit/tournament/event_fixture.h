// A caller at the events: the kit on a link whose caller looks at the screen before each key, on the
// virtual clock, with the shipped screens in the module directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "screen_fixture.h"
#include "sdk/screens.h"

// The caller decides what to type each time the program waits (never while it only polls), from what
// the screen shows then. Keys already decided arrive at once; nobody typing lets the time pass.
class WatchingCaller final : public door::Link {
 public:
  using Decide = std::function<std::string()>;
  explicit WatchingCaller(door::VirtualClock& clock) : clock_(clock) {}

  void send(const char* data, size_t length) override { sent_.append(data, length); }
  int receive(char* buffer, size_t capacity, int timeout_ms) override {
    int64_t now = clock_.monotonic_ms();
    if (keys_.empty() && timeout_ms != 0 && now > decided_at_ && decide_) {
      decided_at_ = now;
      keys_ = decide_();
    }
    if (!keys_.empty()) {
      size_t n = std::min(capacity, keys_.size());
      std::memcpy(buffer, keys_.data(), n);
      keys_.erase(0, n);
      return static_cast<int>(n);
    }
    if (now >= hang_up_at_) return -1;  // a game that never ends loses its caller
    if (timeout_ms != 0) clock_.sleep_ms(timeout_ms < 0 ? 100 : timeout_ms);
    return 0;
  }

  void decide(Decide how) { decide_ = std::move(how); }
  const std::string& sent() const { return sent_; }
  void clear_sent() { sent_.clear(); }
  void hang_up_at(int64_t ms) { hang_up_at_ = ms; }

 private:
  door::VirtualClock& clock_;
  Decide decide_;
  std::string keys_;
  std::string sent_;
  int64_t decided_at_ = -1;
  int64_t hang_up_at_ = INT64_MAX;
};

class EventTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    caller_ansi();
    door::kit_attach(&caller, &clock);
    igm().polltime = 50;
    for (const auto& entry : std::filesystem::directory_iterator(QARNAIR_ART_DIR)) {
      std::string extension = entry.path().extension().string();
      if (extension == ".ANS" || extension == ".ASC")
        std::filesystem::create_symlink(entry.path(), dir.path() / entry.path().filename());
    }
  }

  // A prompt box is open on the screen.
  static bool prompt_open() { return screen_shows("Make your choice"); }
  // The number shown at (row, column), as the gauges print it.
  static int number_at(int row, int column, int width) {
    std::string text = row_text(row);
    return std::stoi(text.substr(static_cast<size_t>(column - 1), static_cast<size_t>(width)));
  }

  WatchingCaller caller{clock};
};
