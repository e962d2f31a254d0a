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

unsigned char glyph_at(int row, int column) { return door::kit().screen.cells[row - 1][column - 1].ch; }

// The wall: a fast tapper who climbs at most every fourth frame (12 climbs a second) while nothing waits
// right above, and steps aside from a rock that may fall on the climber.
Player wall_player() {
  auto frame = std::make_shared<int>(0);
  return {.frame = [frame] {
    auto rock_near = [](int row, int column) {
      for (int c = column - 1; c <= column + 1; ++c)
        if (glyph_at(row, c) == 0xEC) return true;
      return false;
    };
    int at = 0;
    for (int column = 35; column <= 43; ++column)
      if (glyph_at(10, column) == 0x01 || glyph_at(10, column) == 0x02) at = column;
    ++*frame;
    if (at == 0) return std::string();
    if (rock_near(9, at)) {
      for (int step : {-1, 1}) {
        int to = at + step;
        bool safe = to >= 35 && to <= 43 && glyph_at(10, to) == ' ' && !rock_near(9, to);
        if (safe) return std::string(step < 0 ? "4" : "6");
      }
      return std::string();
    }
    bool clear = glyph_at(9, at) == ' ' && !rock_near(8, at);
    return std::string(*frame % 4 == 0 && clear ? "8" : "");
  }};
}

// The short bow: an arrow every fifth tick from the firing point nearest a target on the targets' rows.
Player short_bow_player() {
  auto tick = std::make_shared<int>(0);
  return {.frame = [tick] {
    if (++*tick % 5 != 0) return std::string();
    const int lanes[3] = {20, 40, 60};
    int best = 0, distance = 99;
    for (int row = 3; row <= 5; ++row) {
      for (int column = 10; column <= 70; ++column) {
        unsigned char c = glyph_at(row, column);
        if (c != '^' && c != '#' && c != '*') continue;
        for (int lane = 0; lane < 3; ++lane) {
          if (std::abs(column - lanes[lane]) < distance) {
            distance = std::abs(column - lanes[lane]);
            best = lane;
          }
        }
      }
    }
    return std::string(1, static_cast<char>('4' + best));
  }};
}

// The long bow: the bow held where it is, the marker stopped on its first green mark.
Player long_bow_player() {
  return {.frame = [] {
    int mark = 0;
    for (int column = 75; column >= 1 && mark == 0; --column)
      if (glyph_at(22, column) != ' ') mark = column;
    bool bow = false;
    for (int row = 10; row <= 20; ++row) bow |= glyph_at(row, 5) == ')';
    if (bow && mark == 0) return std::string(" ");
    return std::string(bow && glyph_at(23, mark) == 'G' ? " " : "");
  }};
}

// The crossbow: the crossbow goes for the nearest target and fires once on its row.
Player crossbow_player() {
  return {.frame = [] {
    const auto& cells = door::kit().screen.cells;
    int crossbow = 0, target = 0;
    for (int row = 3; row <= 18; ++row) {
      if (cells[row - 1][3].ch == 0x1A) crossbow = row;
      for (int column = 50; column <= 70; ++column) {
        unsigned char ch = cells[row - 1][column - 1].ch;
        bool glyph = ch == '^' || ch == '#' || ch == '*';
        if (glyph && (cells[row - 1][column - 1].attrib & 0xF0) == 0x10 && (!target || std::abs(row - crossbow) < std::abs(target - crossbow)))
          target = row;
      }
    }
    if (!crossbow || !target) return std::string();
    if (target == crossbow) return std::string(" ");
    return std::string(target < crossbow ? "8" : "2");
  }};
}

// The axes: each thrown from the row that the wind in the first box brings down to the bullseye.
Player axe_player(EventNumber table) {
  auto wind = std::make_shared<int>(0);
  return {
      .frame =
          [wind, table] {
            const int divisor[] = {4, 6, 9}, base[] = {12, 10, 9};
            int from = 11 - 65 / (*wind / divisor[table - 1] + base[table - 1]);
            const auto& cells = door::kit().screen.cells;
            bool ready = cells[from - 2][0].ch == 0xDC && cells[from - 1][0].ch == 0xDF;
            return std::string(ready ? "x" : "");
          },
      .box =
          [wind] {
            for (int row = 1; row <= door::kRows; ++row) {
              size_t at = row_text(row).find("The wind speed is ");
              if (at != std::string::npos) *wind = std::atoi(row_text(row).c_str() + at + 18);
            }
            return std::string("\r");
          },
  };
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
    case EVENT_WALL_SCALING:
      return wall_player();
    case EVENT_SHORT_BOW:
      return short_bow_player();
    case EVENT_LONG_BOW:
      return long_bow_player();
    case EVENT_CROSSBOW_NOVICE:
    case EVENT_CROSSBOW_EXPERT:
      return crossbow_player();
    case EVENT_AXE_25:
    case EVENT_AXE_50:
    case EVENT_AXE_75:
      return axe_player(table);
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
