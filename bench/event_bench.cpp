#include "event_bench.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"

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

  void report(const std::string& name, std::FILE* out) const {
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
    std::fprintf(out, "%s line=%ld seconds=%.1f frames=%ld shown=%ld bytes=%zu average=%.0f worst=%zu "
                 "redraw_average=%.0f redraw_worst=%zu\n",
                 name.c_str(), line_rate_, seconds, frames_, shown_, total, total / seconds, worst, redraw_total / seconds,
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

// How the scripted caller plays one event: what to type while a game waits between frames, and at a box
// (or a screen that waits for Enter), which is not play.
struct Player {
  std::function<std::string()> frame;
  std::function<std::string()> box = [] { return std::string("\r"); };
};

// Ten matches if the caller can: A and L in turn each frame, the strike when the next frame should
// bring the distance inside the window.
Player joust_player() {
  auto match = std::make_shared<int>(1);
  auto stride = std::make_shared<int>(0);
  return {
      .frame =
          [match, stride] {
            int speed = number_at(20, kGaugeColumn, 2), distance = number_at(21, kGaugeColumn, 3);
            int opponent = number_at(22, kGaugeColumn, 2);
            int gallop = speed / 6 + opponent / 6, target = 27 - 2 * *match;
            int next = distance - gallop;
            if (distance >= 0 && next > *match / 2 + 1 && next - gallop < target - 1) return std::string(" ");
            *stride = 1 - *stride;
            return std::string(*stride ? "A" : "L");
          },
      .box =
          [match] {
            if (screen_shows("You knocked him off")) ++*match;
            return std::string(" ");
          },
  };
}

// The best pace: A and L in turn, one each frame.
Player horse_race_player() {
  auto stride = std::make_shared<int>(0);
  return {.frame = [stride] {
    *stride = 1 - *stride;
    return std::string(*stride ? "A" : "L");
  }};
}

// The caller keeps to the middle of the river by its banks on the newest line.
Player river_player() {
  return {.frame = [] {
    int row = door::kit().screen.row, left = 0, right = 0, raft = 0;
    for (int column = 1; column <= door::kColumns; ++column) {
      const door::Cell& c = door::kit().screen.cells[row - 1][column - 1];
      if (c.attrib == 0x00) continue;  // the hint, unseen
      if (c.ch == 'V') raft = column;
      if (c.ch == '\\' || c.ch == '/') (left ? right : left) = column;
    }
    return std::string(raft - left > right - raft ? "4" : "6");
  }};
}

Player default_player() {
  auto waits = std::make_shared<int>(0);
  return {.frame = [waits] { return std::string(++*waits % 2 ? " " : ""); }};
}

Player player_for(EventNumber table) {
  switch (table) {
    case EVENT_JOUST:
      return joust_player();
    case EVENT_HORSE_RACE:
      return horse_race_player();
    case EVENT_RIVER_RAPIDS:
      return river_player();
    default:
      return default_player();
  }
}

// A box is open, or the screen waits for Enter.
bool box_shown() { return prompt_open() || screen_shows("<Enter/Return>"); }

// Lower case, and one underscore for every run of other characters: "Axe Throwing (25 feet)" becomes
// "axe_throwing_25_feet".
std::string run_name(const char* name) {
  std::string slug;
  for (const char* c = name; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)))
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    else if (!slug.empty() && slug.back() != '_')
      slug += '_';
  }
  while (!slug.empty() && slug.back() == '_') slug.pop_back();
  return slug;
}

}  // namespace

std::vector<BenchRun> BenchRuns(std::span<const Event> events) {
  std::vector<BenchRun> runs;
  for (const Event& event : events) {
    if (!event.frame) continue;
    for (int i = 0; i < event.table_count(); ++i) {
      EventNumber table = static_cast<EventNumber>(event.number + i);
      runs.push_back({.name = run_name(event.menu_name(table)), .event = &event, .table = table});
    }
  }
  return runs;
}

void MeasureRun(const BenchRun& run, const std::string& screens, long line_rate, std::FILE* out) {
  door::VirtualClock clock;
  door::FakeLink link(clock);
  od_control = OdControl{};
  od_control.user_ansi = true;
  link.line_rate(line_rate);
  door::kit_attach(&link, &clock);
  igm() = Module{};
  igm().doorpath = screens + "/";
  igm().polltime = 50;
  g_srand(1);

  Meter meter(link, clock, line_rate);
  Player player = player_for(run.table);
  link.decide([&]() -> std::string {
    if (box_shown()) {
      meter.pause();
      return player.box();
    }
    meter.frame();
    return player.frame();
  });
  GameResult result = run.event->frame->play(run.table);
  meter.report(run.name, out);
  std::fprintf(out, "# %s: score %d (%s)\n", run.name.c_str(), result.score, result.score_line.c_str());
  door::kit_attach(nullptr, nullptr);
}
