#include "event_bench.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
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

// What the caller's terminal shows: the bytes the line has carried, interpreted as the terminal does.
class CallerView {
 public:
  explicit CallerView(door::FakeLink& link) : link_(link) {}

  void update() {
    size_t carried = link_.sent().size() - link_.queued();
    if (carried <= fed_) return;
    door::interpret(screen_, emulator_, link_.sent().data() + fed_, carried - fed_, false, od_control.user_row_shifts);
    // Screens cleared so far (a clear split over two updates is found too).
    for (size_t at = fed_ >= 3 ? fed_ - 3 : 0; (at = link_.sent().find("\x1b[2J", at)) != std::string::npos && at + 4 <= carried;
         ++at)
      ++clears_;
    fed_ = carried;
  }
  long clears() const { return clears_; }
  const door::ShadowScreen& screen() const { return screen_; }

  std::string row(int row) const {
    std::string text;
    for (const door::Cell& c : screen_.cells[row - 1]) text += static_cast<char>(c.ch);
    return text;
  }
  bool shows(const std::string& text) const {
    for (int r = 1; r <= door::kRows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The number shown there; -1 while nothing is (a slow line may not have shown the gauges yet).
  int number_at(int row, int column, int width) const {
    std::string text = this->row(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(width));
    if (text.find_first_of("0123456789") == std::string::npos) return -1;
    return std::atoi(text.c_str());
  }

 private:
  door::FakeLink& link_;
  door::ShadowScreen screen_;
  door::Emulator emulator_;
  size_t fed_ = 0;
  long clears_ = 0;
};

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

// Bytes, changed cells and full-redraw bytes by second of play, frames played and shown.
class Meter {
 public:
  Meter(door::FakeLink& link, door::VirtualClock& clock)
      : link_(link), clock_(clock), last_first_(door::kit().frame_counts.first_drawn) {}

  // At the pause after each frame. The first frame of a match or race begins play afresh: what came
  // before it was not play.
  void frame() {
    const door::FrameCounts& counts = door::kit().frame_counts;
    int64_t now = clock_.monotonic_ms();
    size_t sent = link_.sent().size();
    if (counts.first_drawn != last_first_) in_play_ = false;
    last_first_ = counts.first_drawn;
    if (in_play_) {
      play_ms_ += now - last_ms_;
      int64_t second = (play_ms_ - 1) / 1000;
      sent_by_second_[second] += sent - last_sent_;
      floor_by_second_[second] += static_cast<size_t>(counts.changed_cells - last_changed_);
      redraw_by_second_[second] += full_redraw_bytes();
      ++frames_;
      // A frame the line had no room for is held, and shows only merged into a later one; a game that
      // draws without frames (the river) shows what it sends.
      bool drew_a_frame = counts.drawn > last_drawn_;
      if (drew_a_frame ? counts.sent > last_pictures_ : sent > last_sent_) ++shown_;
    }
    in_play_ = true;
    last_ms_ = now;
    last_sent_ = sent;
    last_changed_ = counts.changed_cells;
    last_drawn_ = counts.drawn;
    last_pictures_ = counts.sent;
  }
  // Anything that is not a frame: a box, a screen between matches, the wait for a quiet line.
  void pause() { in_play_ = false; }

  double seconds() const { return play_ms_ / 1000.0; }
  long frames() const { return frames_; }

  void report(std::FILE* out, const std::string& name, long line, bool shifts, const door::FrameCounts& at_start,
              int score) const {
    const door::FrameCounts& counts = door::kit().frame_counts;
    double seconds = this->seconds();
    std::fprintf(out,
                 "%s line=%ld shifts=%d seconds=%.1f frames=%ld shown=%ld first=%ld first_shown=%ld bytes=%zu "
                 "average=%.0f worst=%zu floor=%.0f redraw_average=%.0f redraw_worst=%zu score=%d repairs=%ld",
                 name.c_str(), line, shifts ? 1 : 0, seconds, frames_, shown_, counts.first_drawn - at_start.first_drawn,
                 counts.first_sent - at_start.first_sent, total(sent_by_second_), total(sent_by_second_) / seconds,
                 worst(sent_by_second_), total(floor_by_second_) / seconds, total(redraw_by_second_) / seconds,
                 worst(redraw_by_second_), score, counts.repairs - at_start.repairs);
  }

 private:
  using BySecond = std::map<int64_t, size_t>;
  static size_t total(const BySecond& by) {
    size_t sum = 0;
    for (const auto& [second, value] : by) sum += value;
    return sum;
  }
  // The worst whole second (the last one is partial).
  size_t worst(const BySecond& by) const {
    size_t most = 0;
    for (const auto& [second, value] : by)
      if (second < (play_ms_ - 1) / 1000 && value > most) most = value;
    return most;
  }

  door::FakeLink& link_;
  door::VirtualClock& clock_;
  bool in_play_ = false;
  int64_t last_ms_ = 0;
  size_t last_sent_ = 0;
  long last_changed_ = 0, last_drawn_ = 0, last_pictures_ = 0, last_first_ = 0;
  int64_t play_ms_ = 0;
  long frames_ = 0;
  long shown_ = 0;
  BySecond sent_by_second_, floor_by_second_, redraw_by_second_;
};

// How the scripted caller plays one event, from what its terminal shows: what to type at the pause after
// a frame, and at a box (or a screen that waits for Enter), which is not play.
struct Player {
  std::function<std::string(const CallerView&)> frame;
  std::function<std::string(const CallerView&)> box = [](const CallerView&) { return std::string("\r"); };
  // A game that waits for a key outside its frames and boxes (the long bow's aim) asks this; none: nothing.
  std::function<std::string(const CallerView&)> key_wait = nullptr;
};

// Ten matches if the caller can: A and L in turn each frame, the strike when the next frame should
// bring the distance inside the window.
Player joust_player() {
  auto match = std::make_shared<int>(1);
  auto stride = std::make_shared<int>(0);
  return {
      .frame =
          [match, stride](const CallerView& view) {
            int speed = view.number_at(20, kGaugeColumn, 2), distance = view.number_at(21, kGaugeColumn, 3);
            int opponent = view.number_at(22, kGaugeColumn, 2);
            int gallop = speed / 6 + opponent / 6, target = 27 - 2 * *match;
            int next = distance - gallop;
            if (distance >= 0 && next > *match / 2 + 1 && next - gallop < target - 1) return std::string(" ");
            *stride = 1 - *stride;
            return std::string(*stride ? "A" : "L");
          },
      .box =
          [match](const CallerView& view) {
            if (view.shows("You knocked him off")) ++*match;
            return std::string(" ");
          },
  };
}

// The best pace: A and L in turn, one each frame.
Player horse_race_player() {
  auto stride = std::make_shared<int>(0);
  return {.frame = [stride](const CallerView&) {
    *stride = 1 - *stride;
    return std::string(*stride ? "A" : "L");
  }};
}

// The caller keeps to the middle of the river by its banks on the newest line it sees.
Player river_player() {
  return {.frame = [](const CallerView& view) {
    const door::ShadowScreen& s = view.screen();
    int row = s.row, left = 0, right = 0, raft = 0;
    for (int column = 1; column <= door::kColumns; ++column) {
      const door::Cell& c = s.cells[row - 1][column - 1];
      if (c.attrib == 0x00) continue;  // the hint, unseen
      if (c.ch == 'V') raft = column;
      if (c.ch == '\\' || c.ch == '/') (left ? right : left) = column;
    }
    return std::string(raft - left > right - raft ? "4" : "6");
  }};
}

unsigned char glyph_at(const CallerView& view, int row, int column) {
  return view.screen().cells[row - 1][column - 1].ch;
}

// The wall: a fast tapper who climbs at most every fourth frame (12 climbs a second) while nothing waits
// right above, and steps aside from a rock that may fall on the climber.
Player wall_player() {
  auto frame = std::make_shared<int>(0);
  return {.frame = [frame](const CallerView& view) {
    auto rock_near = [&view](int row, int column) {
      for (int c = column - 1; c <= column + 1; ++c)
        if (glyph_at(view, row, c) == 0xEC) return true;
      return false;
    };
    int at = 0;
    for (int column = 35; column <= 43; ++column)
      if (glyph_at(view, 10, column) == 0x01 || glyph_at(view, 10, column) == 0x02) at = column;
    ++*frame;
    if (at == 0) return std::string();
    if (rock_near(9, at)) {
      for (int step : {-1, 1}) {
        int to = at + step;
        bool safe = to >= 35 && to <= 43 && glyph_at(view, 10, to) == ' ' && !rock_near(9, to);
        if (safe) return std::string(step < 0 ? "4" : "6");
      }
      return std::string();
    }
    bool clear = glyph_at(view, 9, at) == ' ' && !rock_near(8, at);
    return std::string(*frame % 4 == 0 && clear ? "8" : "");
  }};
}

// The short bow: an arrow every fifth tick from the firing point nearest a target on the targets' rows.
Player short_bow_player() {
  auto tick = std::make_shared<int>(0);
  return {.frame = [tick](const CallerView& view) {
    if (++*tick % 5 != 0) return std::string();
    const int lanes[3] = {20, 40, 60};
    int best = 0, distance = 99;
    for (int row = 3; row <= 5; ++row) {
      for (int column = 10; column <= 70; ++column) {
        unsigned char c = glyph_at(view, row, column);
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
  auto last_mark = [](const CallerView& view) {
    for (int column = 75; column >= 1; --column)
      if (glyph_at(view, 22, column) != ' ') return column;
    return 0;
  };
  auto bow_shown = [](const CallerView& view) {
    for (int row = 10; row <= 20; ++row)
      if (glyph_at(view, row, 5) == ')') return true;
    return false;
  };
  return {
      // The meter: stopped on its first green mark, once the caller sees it.
      .frame =
          [=](const CallerView& view) {
            int mark = last_mark(view);
            return std::string(mark > 0 && bow_shown(view) && glyph_at(view, 23, mark) == 'G' ? " " : "");
          },
      // The aim: the bow held where it is, once the range is drawn afresh (no meter left on it).
      .key_wait =
          [=](const CallerView& view) { return std::string(bow_shown(view) && last_mark(view) == 0 ? " " : ""); },
  };
}

// The crossbow: the crossbow goes for the nearest target and fires once on its row.
Player crossbow_player() {
  return {.frame = [](const CallerView& view) {
    const auto& cells = view.screen().cells;
    int crossbow = 0, target = 0;
    for (int row = 3; row <= 18; ++row) {
      if (cells[row - 1][3].ch == 0x10) crossbow = row;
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
          [wind, table](const CallerView& view) {
            const int divisor[] = {4, 6, 9}, base[] = {12, 10, 9};
            int from = 11 - 65 / (*wind / divisor[table - 1] + base[table - 1]);
            const auto& cells = view.screen().cells;
            bool ready = cells[from - 2][0].ch == 0xDC && cells[from - 1][0].ch == 0xDF;
            return std::string(ready ? "x" : "");
          },
      .box =
          [wind](const CallerView& view) {
            for (int row = 1; row <= door::kRows; ++row) {
              size_t at = view.row(row).find("The wind speed is ");
              if (at != std::string::npos) *wind = std::atoi(view.row(row).c_str() + at + 18);
            }
            return std::string("\r");
          },
  };
}

Player default_player() {
  auto waits = std::make_shared<int>(0);
  return {.frame = [waits](const CallerView&) { return std::string(++*waits % 2 ? " " : ""); }};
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

// A box is open (a choice, or a prize's "Press the spacebar to continue"), or the screen waits for Enter.
bool box_shown(const CallerView& view) {
  return view.shows("Make your choice") || view.shows("Press the spacebar") || view.shows("<Enter/Return>");
}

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

// The kit and the module for one game: a caller on a line of line_rate bytes a second.
class Table {
 public:
  Table(const std::string& screens, long line_rate, bool shifts, uint32_t seed = 1) {
    od_control = OdControl{};
    od_control.user_ansi = true;
    od_control.user_row_shifts = shifts;
    link_.line_rate(line_rate);
    link_.decide_on_new_output();  // the caller looks at every frame, the first after a prompt too
    door::kit_attach(&link_, &clock_);
    igm() = Module{};
    igm().doorpath = screens + "/";
    igm().polltime = 50;
    g_srand(seed);
  }
  ~Table() { door::kit_attach(nullptr, nullptr); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  door::FakeLink& link() { return link_; }
  door::VirtualClock& clock() { return clock_; }

 private:
  door::VirtualClock clock_;
  door::FakeLink link_{clock_};
};

// Whether the game waits in the pause after a frame that has not been looked at yet: a pause between
// frames (not the wait for a quiet line before a match), each counted once.
class FramePauses {
 public:
  bool new_pause() {
    const door::Kit& k = door::kit();
    if (!k.pausing || k.quieting || PlayedFrames() == counted_) return false;
    counted_ = PlayedFrames();
    return true;
  }

 private:
  uint32_t counted_ = UINT32_MAX;
};

// The scripted caller's decision at each wait of the game.
class Caller {
 public:
  Caller(door::FakeLink& link, Meter& meter, Player player) : view_(link), meter_(meter), player_(std::move(player)) {}

  std::string decide() {
    view_.update();
    bool box = box_shown(view_);
    if (!box) answered_ = false;
    bool after_frame = pauses_.new_pause();
    if (after_frame) {
      meter_.frame();
      return player_.frame(view_);
    }
    meter_.pause();
    // A box is answered once: the next one comes on a screen cleared since, or after the caller saw the
    // box gone (the ranges' boxes open over the same picture).
    if (!box) return player_.key_wait && !door::kit().pausing ? player_.key_wait(view_) : std::string();
    if (answered_ && view_.clears() == answered_at_clears_) return {};
    answered_ = true;
    answered_at_clears_ = view_.clears();
    return player_.box(view_);
  }

 private:
  CallerView view_;
  Meter& meter_;
  Player player_;
  FramePauses pauses_;
  long answered_at_clears_ = -1;
  bool answered_ = false;
};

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

void MeasureRun(const BenchRun& run, const std::string& screens, long line_rate, bool shifts, std::FILE* out) {
  GameRecord record;
  {
    Table table(screens, line_rate, shifts);
    Meter meter(table.link(), table.clock());
    Caller caller(table.link(), meter, player_for(run.table));
    table.link().decide([&] { return caller.decide(); });
    door::FrameCounts at_start = door::kit().frame_counts;
    // Every game is recorded, so each line's game starts from the same seed and a slow line's game can be
    // played again on a fast line.
    GameResult result = RecordGame(run.event->frame->play, run.table, record);
    meter.report(out, run.name, line_rate, shifts, at_start, result.score);
  }
  if (line_rate > 0) {
    // The same game on a fast line: its pace must not depend on the line.
    Table table(screens, 0, shifts);
    Meter meter(table.link(), table.clock());
    FramePauses pauses;
    table.link().decide([&]() -> std::string {
      if (pauses.new_pause()) meter.frame();
      return "";
    });
    GameResult again = ReplayGame(run.event->frame->play, record);
    std::fprintf(out, " same_keys_seconds=%.1f same_keys_frames=%ld same_keys_score=%d", meter.seconds(), meter.frames(),
                 again.score);
  }
  std::fprintf(out, "\n");
}

GameResult RecordRun(const BenchRun& run, const std::string& screens, uint32_t seed, GameRecord& record) {
  Table table(screens, 0, false, seed);
  Meter meter(table.link(), table.clock());
  Caller caller(table.link(), meter, player_for(run.table));
  table.link().decide([&] { return caller.decide(); });
  return RecordGame(run.event->frame->play, run.table, record);
}
