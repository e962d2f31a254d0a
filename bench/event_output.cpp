// What the events send during play, for bench/run: each event played by a scripted ANSI caller on the
// virtual clock (the games' own pauses; drawing takes no time, so the rates are an upper bound of the
// real ones), on a line of a given speed and with or without row shifts. The caller reads the screen as
// its terminal shows it, from the bytes the line has carried so far, and answers a prompt only once it
// has arrived, as a person would. Not a test.
//
//   event_output SCREEN_DIRECTORY
//
// One line per event, line and terminal: the event's name, then key=value pairs:
//   line      bytes a second the line carries (0: at once)
//   shifts    1 when the terminal has row shifts
//   seconds   seconds of play; frames, shown: frames drawn, and pictures the caller was sent
//   first, first_shown   first frames of a match or race, and those sent at once
//   bytes, average, worst   bytes of play, and bytes a second on average and in the worst second
//   floor     cells changed a second: one byte for each is the least any encoding sends
//   redraw_average, redraw_worst   the same for a full redraw of the screen at every frame
//   score     the game's score (joust: wins)
//   repairs   pictures whose cells had to be sent again (the encoder's model of the terminal erred: 0)
//   same_keys_seconds, same_keys_frames, same_keys_score   on a slow line: the same game (the same keys
//             at the same frames) on a fast line
// Play is the frames themselves: what is sent between two frames of a game. The screens and prompts
// between matches and around a game, and the waits for a quiet line before them, are not play.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
constexpr int kRiverLinePauseMs = 150;
constexpr long kFastLine = 0;
constexpr long kLines[] = {1440, 960};  // 14,400 and 9,600 bps

// What the caller's terminal shows: the bytes the line has carried, interpreted as the terminal does.
class CallerView {
 public:
  explicit CallerView(door::FakeLink& link) : link_(link) {}

  void update() {
    size_t carried = link_.sent().size() - link_.queued();
    if (carried <= fed_) return;
    door::interpret(screen_, emulator_, link_.sent().data() + fed_, carried - fed_, false, od_control.user_row_shifts);
    // Screens cleared so far (a clear split over two updates is found too).
    size_t from = fed_ >= 3 ? fed_ - 3 : 0;
    for (size_t at = from; (at = link_.sent().find("\x1b[2J", at)) != std::string::npos && at + 4 <= carried; ++at) ++clears_;
    fed_ = carried;
  }
  long clears() const { return clears_; }
  std::string row(int row) const {
    std::string text;
    for (const door::Cell& c : screen_.cells[row - 1]) text += static_cast<char>(c.ch);
    return text;
  }
  std::string text() const {
    std::string all;
    for (int r = 1; r <= door::kRows; ++r) all += row(r) + "\n";
    return all;
  }
  bool shows(const std::string& text) const { return this->text().find(text) != std::string::npos; }
  const door::ShadowScreen& screen() const { return screen_; }
  // The number shown there; -1 while nothing is.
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

// Bytes, changed cells and full-redraw bytes by second of play, frames drawn and shown.
class Meter {
 public:
  Meter(door::FakeLink& link, door::VirtualClock& clock) : link_(link), clock_(clock) {}

  // At the pause after each frame (the river: after each line).
  void frame() {
    const door::FrameCounts& counts = door::kit().frame_counts;
    int64_t now = clock_.monotonic_ms();
    size_t sent = link_.sent().size();
    if (in_play_) {
      play_ms_ += now - last_ms_;
      int64_t second = (play_ms_ - 1) / 1000;
      sent_by_second_[second] += sent - last_sent_;
      floor_by_second_[second] += counts.changed_cells - last_changed_;
      redraw_by_second_[second] += full_redraw_bytes();
      ++frames_;
      // A frame the line had no room for is held, and shows only merged into a later one.
      bool drawn_here = counts.drawn > last_drawn_;
      if (drawn_here ? counts.sent > last_pictures_ : sent > last_sent_) ++shown_;
    }
    in_play_ = true;
    last_ms_ = now;
    last_sent_ = sent;
    last_changed_ = counts.changed_cells;
    last_drawn_ = counts.drawn;
    last_pictures_ = counts.sent;
  }
  // Anything that is not a frame: a prompt, a screen between matches, the wait for a quiet line.
  void pause() { in_play_ = false; }

  std::string report(const char* name, long line, bool shifts, const door::FrameCounts& at_start, int score) const {
    const door::FrameCounts& counts = door::kit().frame_counts;
    double seconds = play_ms_ / 1000.0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s line=%ld shifts=%d seconds=%.1f frames=%ld shown=%ld first=%ld first_shown=%ld bytes=%zu "
                  "average=%.0f worst=%zu floor=%.0f redraw_average=%.0f redraw_worst=%zu score=%d repairs=%ld",
                  name, line, shifts ? 1 : 0, seconds, frames_, shown_, counts.first_drawn - at_start.first_drawn,
                  counts.first_sent - at_start.first_sent, total(sent_by_second_), total(sent_by_second_) / seconds,
                  worst(sent_by_second_), total(floor_by_second_) / seconds, total(redraw_by_second_) / seconds,
                  worst(redraw_by_second_), score, counts.repairs - at_start.repairs);
    return text;
  }
  double seconds() const { return play_ms_ / 1000.0; }
  long frames() const { return frames_; }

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
  long last_changed_ = 0, last_drawn_ = 0, last_pictures_ = 0;
  int64_t play_ms_ = 0;
  long frames_ = 0;
  long shown_ = 0;
  BySecond sent_by_second_, floor_by_second_, redraw_by_second_;
};

// What a caller typed, by the frame it typed it after and in the order of the prompts it answered.
struct Keys {
  std::map<long, std::string> after_frame;
  std::vector<std::string> at_prompts;
};

// A caller who watches its own screen: at the pause after each frame it decides on a key from what the
// screen shows; a prompt it answers once, when it has arrived. Or one who types the keys another typed,
// at the same frames.
class Caller {
 public:
  using Play = std::function<std::string(const CallerView&)>;
  using Answer = std::function<std::string(const CallerView&)>;

  Caller(door::FakeLink& link, Meter& meter, const char* prompt, Play play, Answer answer, Keys* record,
         const Keys* replay)
      : link_(link), view_(link), meter_(meter), prompt_(prompt), play_(std::move(play)), answer_(std::move(answer)),
        record_(record), replay_(replay) {}

  std::string decide() {
    view_.update();
    const door::Kit& k = door::kit();
    long drawn = k.frame_counts.drawn;
    // The pause after a frame, or after a line of the river (its own pause, no longer).
    bool after_line = lines_ && link_.waiting_ms() > 0 && link_.waiting_ms() <= line_pause_ms_;
    bool after_frame = !k.quieting && (lines_ ? after_line : drawn != last_drawn_);
    last_drawn_ = drawn;
    if (after_frame) {
      meter_.frame();
      frames_ = lines_ ? frames_ + 1 : drawn;
      std::string key = replay_ ? replayed_frame_key() : play_(view_);
      if (record_ && !key.empty()) record_->after_frame[frames_] = key;
      return key;
    }
    meter_.pause();
    // A prompt is answered once: the next one comes on a screen cleared since.
    if (!view_.shows(prompt_) || view_.clears() == answered_at_clears_) return {};
    answered_at_clears_ = view_.clears();
    std::string key = replay_ ? replayed_prompt_key() : answer_(view_);
    if (record_) record_->at_prompts.push_back(key);
    return key;
  }
  // The river draws lines, not frames, each followed by a pause of `pause_ms`.
  void lines(int pause_ms) {
    lines_ = true;
    line_pause_ms_ = pause_ms;
  }

 private:
  std::string replayed_frame_key() const {
    auto it = replay_->after_frame.find(frames_);
    return it == replay_->after_frame.end() ? std::string() : it->second;
  }
  std::string replayed_prompt_key() {
    return prompts_answered_ < replay_->at_prompts.size() ? replay_->at_prompts[prompts_answered_++] : " ";
  }

  door::FakeLink& link_;
  CallerView view_;
  Meter& meter_;
  std::string prompt_;
  Play play_;
  Answer answer_;
  Keys* record_;
  const Keys* replay_;
  long last_drawn_ = 0;
  long frames_ = 0;  // frames (or the river's lines) so far
  bool lines_ = false;
  int line_pause_ms_ = 0;
  long answered_at_clears_ = -1;
  size_t prompts_answered_ = 0;
};

struct Result {
  double seconds = 0;
  int score = 0;
  long frames = 0;
  std::string report;
};

class Bench {
 public:
  Bench(const std::string& screens, long line_rate, bool shifts) : line_rate_(line_rate), shifts_(shifts) {
    od_control = OdControl{};
    od_control.user_ansi = true;
    od_control.user_row_shifts = shifts;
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
  Result joust(Keys* record, const Keys* replay) {
    Meter meter(link_, clock_);
    int16_t match = 1;
    int stride = 0;
    Caller caller(
        link_, meter, "Make your choice",
        [&](const CallerView& view) -> std::string {
          int speed = view.number_at(20, kGaugeColumn, 2), distance = view.number_at(21, kGaugeColumn, 3);
          int opponent = view.number_at(22, kGaugeColumn, 2);
          int gallop = speed / 6 + opponent / 6, target = 27 - 2 * match;
          int next = distance - gallop;
          if (distance >= 0 && next > match / 2 + 1 && next - gallop < target - 1) return " ";
          stride = 1 - stride;
          return stride ? "A" : "L";
        },
        [&](const CallerView& view) -> std::string {
          if (view.shows("You knocked him off")) ++match;
          return " ";
        },
        record, replay);
    link_.decide([&] { return caller.decide(); });
    door::FrameCounts at_start = door::kit().frame_counts;
    joust::Series series = joust::PlaySeries();
    int wins = series.match - 1;
    return {meter.seconds(), wins, meter.frames(), meter.report("joust", line_rate_, shifts_, at_start, wins)};
  }

  // The best pace: A and L in turn, one each frame.
  Result horse_race(Keys* record, const Keys* replay) {
    Meter meter(link_, clock_);
    int stride = 0;
    Caller caller(
        link_, meter, "Make your choice",
        [&](const CallerView&) -> std::string {
          stride = 1 - stride;
          return stride ? "A" : "L";
        },
        [](const CallerView&) -> std::string { return " "; }, record, replay);
    link_.decide([&] { return caller.decide(); });
    door::FrameCounts at_start = door::kit().frame_counts;
    horse_race::Result result = horse_race::PlayRace();
    return {meter.seconds(), result.score, meter.frames(),
            meter.report("horse_race", line_rate_, shifts_, at_start, result.score)};
  }

  // The caller keeps to the middle of the river by its banks on the newest line it sees.
  Result river(Keys* record, const Keys* replay) {
    Meter meter(link_, clock_);
    Caller caller(
        link_, meter, "<Enter/Return>",
        [&](const CallerView& view) -> std::string {
          const door::ShadowScreen& s = view.screen();
          int row = s.row, left = 0, right = 0, raft = 0;
          for (int column = 1; column <= door::kColumns; ++column) {
            const door::Cell& c = s.cells[row - 1][column - 1];
            if (c.attrib == 0x00) continue;  // the hint, unseen
            if (c.ch == 'V') raft = column;
            if (c.ch == '\\' || c.ch == '/') (left ? right : left) = column;
          }
          return raft - left > right - raft ? "4" : "6";
        },
        [](const CallerView&) -> std::string { return "\r"; }, record, replay);
    caller.lines(kRiverLinePauseMs);
    link_.decide([&] { return caller.decide(); });
    door::FrameCounts at_start = door::kit().frame_counts;
    int16_t feet = RiverRapids();
    return {meter.seconds(), feet, meter.frames(), meter.report("river_rapids", line_rate_, shifts_, at_start, feet)};
  }

 private:
  long line_rate_;
  bool shifts_;
  door::VirtualClock clock_;
  door::FakeLink link_{clock_};
};

using Game = Result (Bench::*)(Keys*, const Keys*);

// The game on a fast line; on each slow line, then with the same keys on a fast line again.
void measure(const std::string& screens, Game game, bool shifts) {
  std::printf("%s\n", (Bench(screens, kFastLine, shifts).*game)(nullptr, nullptr).report.c_str());
  for (long line : kLines) {
    Keys keys;
    Result slow = (Bench(screens, line, shifts).*game)(&keys, nullptr);
    Result fast = (Bench(screens, kFastLine, shifts).*game)(nullptr, &keys);
    std::printf("%s same_keys_seconds=%.1f same_keys_frames=%ld same_keys_score=%d\n", slow.report.c_str(),
                fast.seconds, fast.frames, fast.score);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCREEN_DIRECTORY\n", argv[0]);
    return 2;
  }
  for (Game game : {&Bench::joust, &Bench::horse_race, &Bench::river})
    for (bool shifts : {false, true}) measure(argv[1], game, shifts);
  return 0;
}
