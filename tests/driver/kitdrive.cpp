// Test driver for the differential check of the shadow screen: runs the kit for an ANSI caller on a
// fake link with a seeded random mix of output operations, then writes what the caller received and
// snapshots of the shadow screen, so a reference terminal fed the same bytes can be compared cell for
// cell. Not shipped.
//
//   kitdrive SEED OPERATIONS DIRECTORY [shifts]
//
// With "shifts" the caller's terminal deletes and inserts characters (ESC[nP, ESC[n@) and has margins, as
// a cterm does: game frames may shift rows, parts of the screen scroll inside margins, and screen files
// holding the codes act on the terminal. Without it the
// terminal is ANSI.SYS, which ignores them.
// writes DIRECTORY/sent.bin (every byte sent) and DIRECTORY/shadow.txt: one snapshot every few
// operations, each a line "@ <bytes sent so far> <cursor row> <cursor column>" followed by 25 lines of
// 160 hexadecimal byte pairs (character, attribute) for the 80 cells of the row.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"

namespace {

constexpr int kSnapshotEvery = 16;

class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  // 0 to n - 1; the raw engine output keeps runs equal on every standard library.
  int below(int n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) { return items[below(static_cast<int>(N))]; }

 private:
  std::mt19937 engine_;
};

const char* const kDescriptions[] = {
    "bright green", "dark green", "green", "bright cyan", "cyan", "bright red on blue",
    "bright white on blue", "brown on grey", "black on black", "bright black on cyan",
    "dark grey on black", "Bright red flashing", "", "bright white on flashing red", "red blue green",
    "BRIGHT", "on blue", "yellow on magenta", "flashing cyan on red", "grey", "white on black",
};

const char* const kWords[] = {"Brenwick", "joust", "Kelmora", "horse", "gold", "the", "of", "axe",
                              "\xDB\xDB\xDB", "\xB0\xB1\xB2", "\x05", "\x7F", "\xC4\xC4", " ", "  ", "\t",
                              "\r\n", "\n", "\r", "\b", "\a", "\x0e\x0f", "\x18\x1a"};

std::string random_text(Dice& dice) {
  std::string text;
  int words = dice.between(1, 30);
  for (int i = 0; i < words; ++i) {
    text += dice.pick(kWords);
    if (dice.chance(60)) text += ' ';
  }
  return text;
}

std::string random_coloured_text(Dice& dice) {
  std::string text;
  int pieces = dice.between(1, 4);
  for (int i = 0; i < pieces; ++i) {
    if (dice.chance(70)) text += std::string("`") + dice.pick(kDescriptions) + "`";
    text += random_text(dice);
  }
  if (dice.chance(5)) text += "`unclosed red";
  return text.substr(0, 500);
}

// Bytes as a screen file holds them: text among ANSI sequences of every kind the interpreter knows.
std::string random_ansi(Dice& dice) {
  static const int kSgr[] = {0, 1, 5, 22, 25, 30, 31, 32, 33, 34, 35, 36, 37, 39,
                             40, 41, 42, 43, 44, 45, 46, 47, 49};
  static const char* const kFixed[] = {"\x1b[s", "\x1b[u", "\x1b[K",  "\x1b[0K", "\x1b[1K", "\x1b[2K", "\x1b[J",
                                       "\x1b[1J", "\x1b[2J", "\x0c",   "\x1b[m", "\x1b[H", "\x1b[P", "\x1b[3P",
                                       "\x1b[@",  "\x1b[2@", "\x1b[99P"};
  std::string out;
  int items = dice.between(1, 40);
  for (int i = 0; i < items; ++i) {
    switch (dice.below(6)) {
      case 0: {
        out += "\x1b[";
        int n = dice.between(1, 4);
        for (int k = 0; k < n; ++k) out += (k ? ";" : "") + std::to_string(dice.pick(kSgr));
        out += 'm';
        break;
      }
      case 1:
        out += "\x1b[" + std::to_string(dice.between(0, 30)) + ";" + std::to_string(dice.between(0, 90)) +
               (dice.chance(50) ? "H" : "f");
        break;
      case 2: {
        static const char kMoves[] = {'A', 'B', 'C', 'D'};
        out += "\x1b[" + (dice.chance(20) ? std::string() : std::to_string(dice.between(0, 90))) +
               dice.pick(kMoves);
        break;
      }
      case 3:
        if (dice.chance(15)) out += dice.pick(kFixed);
        break;
      default:
        out += random_text(dice);
        break;
    }
  }
  return out;
}

struct Snapshot {
  size_t offset;
  door::ShadowScreen screen;
};

class Run {
 public:
  Run(uint32_t seed, const std::string& directory, bool shifts) : dice_(seed), directory_(directory) {
    od_control = OdControl{};
    od_control.user_ansi = true;
    od_control.user_row_shifts = shifts;
    od_control.user_margins = shifts;
    door::kit_attach(&link_, &clock_);
  }

  void operate() {
    switch (dice_.below(19)) {
      case 0: case 1: case 2:
        od_printf("%s", random_coloured_text(dice_).c_str());
        break;
      case 3:
        od_set_cursor(dice_.between(1, 25), dice_.between(1, 80));
        break;
      case 4: case 5:
        od_disp_emu(random_ansi(dice_).c_str(), true);
        break;
      case 6:
        send_file();
        break;
      case 7: case 8:
        copy_rectangle();
        break;
      case 9:
        open_window();
        break;
      case 10:
        close_window();
        break;
      case 11:
        if (dice_.chance(30)) od_clr_scr(); else od_clr_line();
        break;
      case 12:
        od_repeat(static_cast<char>(dice_.pick(kRepeatable)), static_cast<uint8_t>(dice_.between(0, 120)));
        break;
      case 13:
        if (dice_.chance(50)) od_set_attrib(dice_.below(256)); else od_set_color(dice_.below(16), dice_.below(8));
        break;
      case 14:
        save_or_restore();
        break;
      case 15:
        od_draw_box(dice_.between(1, 60), dice_.between(1, 20), dice_.between(61, 80), dice_.between(21, 25));
        break;
      case 16: case 17:
        game_frame();
        break;
      case 18:
        if (!scroll_within_margins()) game_frame();
        break;
    }
  }

  void snapshot() { snapshots_.push_back({link_.sent().size(), door::kit().screen}); }

  bool write() const {
    std::ofstream sent(directory_ + "/sent.bin", std::ios::binary);
    sent << link_.sent();
    std::ofstream dump(directory_ + "/shadow.txt");
    static const char kHex[] = "0123456789abcdef";
    for (const Snapshot& s : snapshots_) {
      dump << "@ " << s.offset << ' ' << s.screen.row << ' ' << s.screen.column << '\n';
      for (const auto& row : s.screen.cells) {
        std::string line;
        for (const door::Cell& cell : row) {
          for (uint8_t b : {static_cast<uint8_t>(cell.ch), cell.attrib}) {
            line += kHex[b >> 4];
            line += kHex[b & 15];
          }
        }
        dump << line << '\n';
      }
    }
    return sent.good() && dump.good();
  }

 private:
  static constexpr unsigned char kRepeatable[] = {'-', '*', 0xC4, 0xDB, 0xB1, ' ', 0x05};

  void send_file() {
    std::string path = directory_ + "/screen.ans";
    std::ofstream(path, std::ios::binary) << random_ansi(dice_) << (dice_.chance(30) ? "\x1a" "SAUCE00" : "");
    od_send_file(path.c_str());
  }

  // A ground sign as the games draw them: three colours, or a blank in the colour in force.
  void sign() {
    static const char* const kSigns[] = {"`green`^", "`bright green`^", "`brown`^", " ", "`red on blue`*"};
    od_printf("%s", dice_.pick(kSigns));
  }

  // A strip of a row moved sideways by a rectangle copy, as the games scroll their ground, new signs
  // coming in where it left cells open.
  void scroll_strip() {
    int row = dice_.between(1, 25), left = dice_.between(1, 60), right = dice_.between(left + 5, 80);
    int n = dice_.between(1, 4) * (dice_.chance(50) ? -1 : 1), width = right - left + 1 - std::abs(n);
    std::vector<unsigned char> block(static_cast<size_t>(width) * 2);
    int from = n < 0 ? left - n : left, to = n < 0 ? left : left + n;
    od_gettext(from, row, from + width - 1, row, block.data());
    od_puttext(to, row, to + width - 1, row, block.data());
    od_set_cursor(row, n < 0 ? right + n + 1 : left);
    for (int i = 0; i < std::abs(n); ++i) sign();
  }

  // A part of the screen scrolled inside margins, as the busiest games move their pictures on a cterm,
  // then something drawn (the cursor may be saved and restored: the mode is off again).
  bool scroll_within_margins() {
    int left = dice_.between(1, 70), top = dice_.between(1, 22);
    int right = dice_.between(left + 1, 80), bottom = dice_.between(top + 1, 25);
    int up = dice_.chance(50) ? dice_.between(-3, 3) : 0, right_by = dice_.chance(50) ? dice_.between(-3, 3) : 0;
    if (!door::scroll_within_margins(left, top, right, bottom, up, right_by)) return false;
    if (dice_.chance(50)) od_printf("`bright red on blue`\x1b[s");
    od_printf("%s", random_coloured_text(dice_).substr(0, 30).c_str());
    return true;
  }

  // A frame of a game: drawn on the shadow alone, then only its changes are sent.
  void game_frame() {
    od_frame_begin();
    int steps = dice_.between(1, 10);
    for (int i = 0; i < steps; ++i) {
      if (dice_.chance(40)) {
        scroll_strip();
        continue;
      }
      switch (dice_.below(5)) {
        case 0:
          od_set_cursor(dice_.between(1, 25), dice_.between(1, 80));
          break;
        case 1: case 2:
          od_printf("%s", random_coloured_text(dice_).substr(0, 40).c_str());
          break;
        case 3:
          copy_rectangle();
          break;
        case 4:
          od_repeat(static_cast<char>(dice_.pick(kRepeatable)), static_cast<uint8_t>(dice_.between(0, 30)));
          break;
      }
    }
    od_frame_end();
  }

  // A rectangle copied out and drawn elsewhere, as the events move their pictures.
  void copy_rectangle() {
    int width = dice_.between(1, 80), height = dice_.between(1, 25);
    int left = dice_.between(1, 81 - width), top = dice_.between(1, 26 - height);
    std::vector<unsigned char> block(static_cast<size_t>(width * height * 2));
    od_gettext(left, top, left + width - 1, top + height - 1, block.data());
    if (dice_.chance(20)) {
      for (size_t i = 0; i < block.size(); i += 2) block[i + 1] = static_cast<unsigned char>(dice_.below(256));
    }
    int to_left = dice_.between(1, 81 - width), to_top = dice_.between(1, 26 - height);
    od_puttext(to_left, to_top, to_left + width - 1, to_top + height - 1, block.data());
  }

  void open_window() {
    int left = dice_.between(1, 70), top = dice_.between(1, 22);
    int right = dice_.between(left + 1, 80), bottom = dice_.between(top + 1, 25);
    static const char* const kTitles[] = {"Make your choice", "Answer", "Enter an Amount", "", "A title far too long"};
    void* window = od_window_create(left, top, right, bottom, dice_.pick(kTitles), dice_.below(256),
                                    dice_.below(256), dice_.below(256), 0);
    if (window) windows_.push_back(window);
  }

  void close_window() {
    if (windows_.empty()) return;
    // Mostly the newest, as the prompts do; now and then an older one.
    size_t index = dice_.chance(80) ? windows_.size() - 1 : static_cast<size_t>(dice_.below(static_cast<int>(windows_.size())));
    od_window_remove(windows_[index]);
    windows_.erase(windows_.begin() + static_cast<long>(index));
  }

  void save_or_restore() {
    if (saved_.empty() || dice_.chance(50)) {
      saved_.resize(4000);
      od_save_screen(saved_.data());
    } else {
      od_restore_screen(saved_.data());
    }
  }

  Dice dice_;
  std::string directory_;
  door::VirtualClock clock_;
  door::FakeLink link_{clock_};
  std::vector<void*> windows_;
  std::vector<unsigned char> saved_;
  std::vector<Snapshot> snapshots_;
};

}  // namespace

int main(int argc, char** argv) {
  bool shifts = argc == 5 && std::string(argv[4]) == "shifts";
  if (argc != 4 && !shifts) {
    std::fprintf(stderr, "usage: kitdrive SEED OPERATIONS DIRECTORY [shifts]\n");
    return 2;
  }
  auto seed = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  long operations = std::strtol(argv[2], nullptr, 10);
  Run run(seed, argv[3], shifts);
  for (long i = 0; i < operations; ++i) {
    run.operate();
    if (i % kSnapshotEvery == kSnapshotEvery - 1) run.snapshot();
  }
  run.snapshot();
  return run.write() ? 0 : 1;
}
