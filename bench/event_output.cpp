// What the events send during play, for bench/run: each event played by a scripted ANSI caller who
// watches the screen, on the virtual clock (the games' own pauses; drawing takes no time, so the rates
// are an upper bound of the real ones). Not a test.
//
//   event_output SCREEN_DIRECTORY
//
// One line per event and line: its name and the bytes a second the caller's line carries (0: at once, a
// caller who gets every frame), then key=value pairs: seconds of play, frames, frames shown (frames that
// sent something), bytes, the average and the worst second in bytes per second, and the same two for a
// full redraw of the screen at every frame.
// Play is the frames themselves: what is sent between two frames of a game. The screens and prompts
// between matches and around a game are not play.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "tournament/events/horse_race.h"
#include "tournament/events/joust.h"
#include "tournament/events/river_rapids.h"

namespace {

constexpr int kGaugeColumn = 18;

std::string row_text(int row) {
  std::string text;
  for (const door::Cell& c : door::kit().screen.cells[row - 1]) text += static_cast<char>(c.ch);
  return text;
}

bool screen_shows(const std::string& text) {
  for (int row = 1; row <= door::kRows; ++row)
    if (row_text(row).find(text) != std::string::npos) return true;
  return false;
}

bool prompt_open() { return screen_shows("Make your choice"); }

// The number shown there; -1 while nothing is (a slow line may not have shown the gauges yet).
int number_at(int row, int column, int width) {
  std::string text = row_text(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(width));
  if (text.find_first_of("0123456789") == std::string::npos) return -1;
  return std::atoi(text.c_str());
}

// A whole screen sent again: every cell, the colour whenever it changes, from the top left corner.
size_t full_redraw_bytes() {
  const door::ShadowScreen& s = door::kit().screen;
  size_t bytes = 3;  // ESC[H
  int attrib = s.attrib;
  for (int i = 0; i < door::kRows * door::kColumns - 1; ++i) {
    const door::Cell& cell = s.cells[i / door::kColumns][i % door::kColumns];
    bytes += door::ansi_attrib_change(attrib, cell.attrib).size() + 1;
    attrib = cell.attrib;
  }
  return bytes;
}

// Bytes and full-redraw bytes by second of play.
class Meter {
 public:
  Meter(door::FakeLink& link, door::VirtualClock& clock, long line_rate)
      : link_(link), clock_(clock), line_rate_(line_rate) {}

  // At each wait of the game: a frame has ended when the wait before it also ended a frame.
  void frame() {
    int64_t now = clock_.monotonic_ms();
    size_t sent = link_.sent().size();
    if (in_play_) {
      play_ms_ += now - last_ms_;
      int64_t second = play_ms_ / 1000;
      sent_by_second_[second] += sent - last_sent_;
      redraw_by_second_[second] += full_redraw_bytes();
      ++frames_;
      if (sent > last_sent_) ++shown_;
    }
    in_play_ = true;
    last_ms_ = now;
    last_sent_ = sent;
  }
  // Anything that is not a frame: a prompt, a screen between matches.
  void pause() { in_play_ = false; }

  void report(const char* name) const {
    size_t total = 0, redraw_total = 0, worst = 0, redraw_worst = 0;
    for (const auto& [second, bytes] : sent_by_second_) {
      total += bytes;
      // The last second is partial: its rate is over the time it lasted.
      if (second < play_ms_ / 1000 && bytes > worst) worst = bytes;
    }
    for (const auto& [second, bytes] : redraw_by_second_) {
      redraw_total += bytes;
      if (second < play_ms_ / 1000 && bytes > redraw_worst) redraw_worst = bytes;
    }
    double seconds = play_ms_ / 1000.0;
    std::printf("%s line=%ld seconds=%.1f frames=%ld shown=%ld bytes=%zu average=%.0f worst=%zu "
                "redraw_average=%.0f redraw_worst=%zu\n",
                name, line_rate_, seconds, frames_, shown_, total, total / seconds, worst, redraw_total / seconds,
                redraw_worst);
  }

 private:
  door::FakeLink& link_;
  door::VirtualClock& clock_;
  long line_rate_;
  bool in_play_ = false;
  int64_t last_ms_ = 0;
  size_t last_sent_ = 0;
  int64_t play_ms_ = 0;
  long frames_ = 0;
  long shown_ = 0;
  std::map<int64_t, size_t> sent_by_second_;
  std::map<int64_t, size_t> redraw_by_second_;
};

class Bench {
 public:
  Bench(const std::string& screens, long line_rate) : line_rate_(line_rate) {
    od_control = OdControl{};
    od_control.user_ansi = true;
    link_.line_rate(line_rate);
    door::kit_attach(&link_, &clock_);
    igm() = Module{};
    igm().doorpath = screens + "/";
    igm().polltime = 50;
    g_srand(1);
  }
  ~Bench() { door::kit_attach(nullptr, nullptr); }

  // Ten matches if the caller can: A and L in turn each frame, the strike when the next frame should
  // bring the distance inside the window.
  void joust() {
    Meter meter(link_, clock_, line_rate_);
    int16_t match = 1;
    int stride = 0;
    link_.decide([&]() -> std::string {
      if (prompt_open()) {
        meter.pause();
        if (screen_shows("You knocked him off")) ++match;
        return " ";
      }
      meter.frame();
      int speed = number_at(20, kGaugeColumn, 2), distance = number_at(21, kGaugeColumn, 3);
      int opponent = number_at(22, kGaugeColumn, 2);
      int gallop = speed / 6 + opponent / 6, target = 27 - 2 * match;
      int next = distance - gallop;
      if (distance >= 0 && next > match / 2 + 1 && next - gallop < target - 1) return " ";
      stride = 1 - stride;
      return stride ? "A" : "L";
    });
    joust::Series series = joust::PlaySeries();
    meter.report("joust");
    std::printf("# joust: %d wins, score %d\n", series.match - 1, series.score);
  }

  // The best pace: A and L in turn, one each frame.
  void horse_race() {
    Meter meter(link_, clock_, line_rate_);
    int stride = 0;
    link_.decide([&]() -> std::string {
      if (prompt_open()) {
        meter.pause();
        return " ";
      }
      meter.frame();
      stride = 1 - stride;
      return stride ? "A" : "L";
    });
    horse_race::Result result = horse_race::PlayRace();
    meter.report("horse_race");
    std::printf("# horse race: score %d\n", result.score);
  }

  // The caller keeps to the middle of the river by its banks on the newest line.
  void river() {
    Meter meter(link_, clock_, line_rate_);
    link_.decide([&]() -> std::string {
      if (screen_shows("<Enter/Return>")) {
        meter.pause();
        return "\r";
      }
      meter.frame();
      int row = door::kit().screen.row, left = 0, right = 0, raft = 0;
      for (int column = 1; column <= door::kColumns; ++column) {
        const door::Cell& c = door::kit().screen.cells[row - 1][column - 1];
        if (c.attrib == 0x00) continue;  // the hint, unseen
        if (c.ch == 'V') raft = column;
        if (c.ch == '\\' || c.ch == '/') (left ? right : left) = column;
      }
      return raft - left > right - raft ? "4" : "6";
    });
    int16_t feet = RiverRapids();
    meter.report("river_rapids");
    std::printf("# river rapids: %d feet\n", feet);
  }

 private:
  long line_rate_;
  door::VirtualClock clock_;
  door::FakeLink link_{clock_};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCREEN_DIRECTORY\n", argv[0]);
    return 2;
  }
  for (long line_rate : {0L, 1440L}) {
    Bench(argv[1], line_rate).joust();
    Bench(argv[1], line_rate).horse_race();
    Bench(argv[1], line_rate).river();
  }
  return 0;
}
