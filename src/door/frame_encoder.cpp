// How a game frame goes over the line. The cells that changed may be sent in many orders, and over a
// slow line the order decides how many frames the caller sees. The frame is painted in passes, one
// after the other; a pass paints the cells of its colours row by row, changing the colour as its cells
// need. One pass with every colour is the way all other output goes (along the rows); a pass for each
// colour sends each colour once, the cursor skipping between its cells. Between two cells of a pass
// the cursor skips, or writes over the cells on the way when that is shorter and each of them is still
// to be painted, looks the same written again, or (in some plans) is painted again by a later pass. A
// blank needs no foreground: it goes with the first or the last pass that has a colour on its
// background, and the passes before write it on their way.
//
// The plans tried: every split of the three colours with the most cells into passes, the other colours
// sharing one pass placed before, between or after those; and the single pass. The whole frame is
// planned at once, and also row by row (each row its own plan); on a terminal that deletes and inserts
// characters in a line, rows whose cells moved sideways are first shifted (ESC[nP and ESC[n@, the part
// of the row beyond the strip put back in place) and the rest is planned after. Plans are tried on a
// model of the terminal with nothing sent, the fewest bytes go out. Every plan ends with exactly the
// picture the game drew; should the model ever disagree with the kit's interpreter, what still differs
// is sent again along the rows (counted, so the tests see it).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/door.h"
#include "door/kit.h"

namespace door {
namespace {

constexpr int kCells = kRows * kColumns;
constexpr int kCorner = kCells - 1;  // the bottom-right cell: never written (terminals differ on scrolling)
constexpr size_t kPlannedColours = 3;
constexpr size_t kMostPasses = kPlannedColours + 2;  // the planned colours, the others, the last blanks
// Row shifts: how far a strip may have moved, how many strips a row may hold, and what a cell is guessed
// to cost when it must be painted (to weigh a shift's codes against the cells it saves).
constexpr int kMaxShift = 8;
constexpr int kMaxShiftsPerRow = 3;
constexpr int kGuessedCellCost = 3;
constexpr int kGuessedShiftCost = 9;

using Flags = std::array<bool, kCells>;

int row_of(int i) { return i / kColumns + 1; }
int column_of(int i) { return i % kColumns + 1; }
bool is_blank(const Cell& cell) { return cell.ch == ' '; }
// What a blank shows: its background, and the flashing bit (which terminals with bright backgrounds
// show as a bright one).
int background(int attrib) { return (attrib >> 4) & 0x0F; }

// The size of ansi_attrib_change(from, to), from a table made once: a frame weighs many colour changes.
size_t colour_change_size(int from, uint8_t to) {
  static const std::array<uint8_t, 257 * 256> kSizes = [] {
    std::array<uint8_t, 257 * 256> sizes{};
    for (int f = -1; f < 256; ++f)
      for (int t = 0; t < 256; ++t)
        sizes[static_cast<size_t>((f + 1) * 256 + t)] = static_cast<uint8_t>(ansi_attrib_change(f, static_cast<uint8_t>(t)).size());
    return sizes;
  }();
  return kSizes[static_cast<size_t>((from + 1) * 256 + to)];
}

struct Picture {
  const Cell* wanted;  // the whole screen, row by row, characters already drawable
  const bool* forced;  // sent even when they look the same already
  int top = 1, bottom = kRows;  // the rows to bring up to date
};

// What the planner knows of the terminal, and what a plan has cost so far. Its rules are the
// interpreter's for the few codes a frame uses: glyphs (wrapping after column 80), cursor moves,
// colours, clearing the corner, row shifts. While a plan is only tried, the cells it writes are logged
// so that they can be put back.
struct Canvas {
  Cell cells[kCells];
  Cursor cursor;
  bool cells_known = false;
  int attrib = -1;
  Graphics mode = Graphics::Ansi;
  size_t cost = 0;
  std::string* out = nullptr;                         // the bytes, when they are wanted
  std::vector<std::pair<int, Cell>>* log = nullptr;   // the cells as they were, when a plan is tried

  Canvas(const ShadowScreen& s, int sent_attrib, Graphics graphics_mode)
      : cursor{s.row, s.column, s.cursor_known && !s.just_wrapped},
        cells_known(s.cells_known),
        attrib(sent_attrib),
        mode(graphics_mode) {
    std::copy(&s.cells[0][0], &s.cells[0][0] + kCells, cells);
  }

  bool avatar() const { return mode == Graphics::Avatar; }
  void set(int i, const Cell& cell) {
    if (log) log->emplace_back(i, cells[i]);
    cells[i] = cell;
  }
  void send(std::string_view bytes) {
    cost += bytes.size();
    if (out) out->append(bytes);
  }
  void colour(uint8_t to) {
    if (attrib == to) return;
    if (avatar()) {
      const char command[] = {'\x16', '\x01', static_cast<char>(to)};
      send({command, sizeof command});
    } else if (out) {
      send(ansi_attrib_change(attrib, to));
    } else {
      cost += colour_change_size(attrib, to);
    }
    attrib = to;
  }
  size_t move_size(int row, int column) const {
    // Along the row to the right (the move a pass makes most): the relative code, always the shortest.
    int gap = column - cursor.column;
    if (cursor.trusted && cursor.row == row && gap > 0) {
      if (avatar()) return gap == 1 ? 2 : 4;
      return gap == 1 ? 3 : gap < 10 ? 4 : 5;
    }
    return cursor_move_size(cursor, row, column, mode);
  }
  void move(int row, int column) {
    if (out)
      send(cursor_move(cursor, row, column, mode));
    else
      cost += move_size(row, column);
    cursor = Cursor{row, column, true};
  }
  void glyph(unsigned char c) {
    char byte = static_cast<char>(c);
    send({&byte, 1});
    set((cursor.row - 1) * kColumns + cursor.column - 1, Cell{c, static_cast<uint8_t>(attrib)});
    if (cursor.column == kColumns)  // wraps at once (never on the bottom row: the corner is not written)
      cursor = Cursor{cursor.row + 1, 1, false};
    else
      cursor = Cursor{cursor.row, cursor.column + 1, true};
  }
  // A blank in the corner is made by clearing to the end of the row, which never scrolls.
  void clear_corner() {
    send(avatar() ? std::string_view("\x16\x07", 2) : std::string_view("\x1b[K"));
    set(kCorner, Cell{' ', static_cast<uint8_t>(attrib)});
    cursor.trusted = true;
  }
};

bool looks_right(const Canvas& c, const Picture& p, int i) { return looks_the_same(c.cells[i], p.wanted[i], true); }

// Whether cell `i` must be sent to show the picture.
bool due(const Canvas& c, const Picture& p, int i) {
  if (row_of(i) < p.top || row_of(i) > p.bottom) return false;
  if (i == kCorner && !is_blank(p.wanted[i])) return false;  // cannot be drawn
  if (p.forced[i] || !c.cells_known) return true;
  return !looks_right(c, p, i);
}

// ---- Plans ----

// How cells painted right may be written over on the way to another: never, or when a later pass
// paints them again and a neighbour of theirs is painted by it too (so the later pass comes by anyway).
enum class Repaint { Never, NextToItsColour };

// A plan: passes one after the other, each painting the cells of its colours along the rows. The
// colours are those of the cells due, most cells first; the first few are planned (a pass holds those
// whose bits its mask has), the others share one pass, placed before the planned pass `others_at`
// (after them all when it is their count). No planned pass: every colour in one, along the rows.
struct Way {
  std::array<uint8_t, kPlannedColours> masks{};
  int planned_passes = 0;
  int others_at = 0;
  Repaint repaint = Repaint::Never;
  bool blanks_first = false;  // blanks go with the first pass on their background, else with the last
};

// The colours a frame needs, most cells first, and which of them each cell wants (a blank: its
// background; -1: a colour the frame does not need).
struct Palette {
  static constexpr int kBlank = 256;  // blanks' slots: kBlank + their background
  std::vector<uint8_t> colours;
  std::array<int16_t, kCells> slot{};

  Palette(const Picture& p, std::vector<uint8_t> needed) : colours(std::move(needed)) {
    int16_t index[256];
    std::fill(std::begin(index), std::end(index), -1);
    for (size_t c = 0; c < colours.size(); ++c) index[colours[c]] = static_cast<int16_t>(c);
    for (int i = 0; i < kCells; ++i) {
      const Cell& w = p.wanted[i];
      slot[static_cast<size_t>(i)] = is_blank(w) ? static_cast<int16_t>(kBlank + background(w.attrib)) : index[w.attrib];
    }
  }
};

// Which pass paints each cell; a blank whose background no pass has is painted after the last.
class PassOf {
 public:
  PassOf(const Way& way, const Palette& palette) : palette_(palette) {
    const std::vector<uint8_t>& colours = palette.colours;
    size_t planned = std::min(colours.size(), kPlannedColours);
    bool others = colours.size() > planned;
    int pass = 0;
    if (way.planned_passes == 0) {  // every colour in one pass
      for (size_t c = 0; c < colours.size(); ++c) by_colour_[c] = 0;
      pass = colours.empty() ? 0 : 1;
    }
    for (int k = 0; k <= way.planned_passes && way.planned_passes > 0; ++k) {
      if (others && k == way.others_at) {
        for (size_t c = planned; c < colours.size(); ++c) by_colour_[c] = pass;
        ++pass;
      }
      if (k == way.planned_passes) break;
      for (size_t c = 0; c < planned; ++c)
        if (way.masks[static_cast<size_t>(k)] >> c & 1) by_colour_[c] = pass;
      ++pass;
    }
    after_ = pass;
    std::fill(std::begin(by_background_), std::end(by_background_), after_);
    for (size_t c = 0; c < colours.size(); ++c) {
      int& blanks = by_background_[background(colours[c])];
      int mine = by_colour_[c];
      if (blanks == after_ || (way.blanks_first ? mine < blanks : mine > blanks)) blanks = mine;
    }
  }
  int operator[](int i) const {
    int slot = palette_.slot[static_cast<size_t>(i)];
    if (slot < 0) return -1;
    return slot >= Palette::kBlank ? by_background_[slot - Palette::kBlank] : by_colour_[slot];
  }
  int passes() const { return after_ + 1; }

 private:
  const Palette& palette_;
  std::array<int, 256> by_colour_;
  int by_background_[16];
  int after_ = 0;
};

// The cells due on a canvas, kept with a log of changes while a plan is tried.
struct Work {
  Flags due{};
  std::vector<int> cells;  // the cells due when the work began, in reading order
  std::vector<std::pair<int, bool>>* log = nullptr;

  void set(int i, bool value) {
    if (log) log->emplace_back(i, due[static_cast<size_t>(i)]);
    due[static_cast<size_t>(i)] = value;
  }
  bool operator[](int i) const { return due[static_cast<size_t>(i)]; }
};

Work work_on(const Canvas& canvas, const Picture& p) {
  Work work;
  for (int i = (p.top - 1) * kColumns; i < p.bottom * kColumns; ++i) {
    work.due[static_cast<size_t>(i)] = due(canvas, p, i);
    if (work.due[static_cast<size_t>(i)]) work.cells.push_back(i);
  }
  return work;
}

class Painter {
 public:
  using Buckets = std::array<std::vector<int>, kMostPasses + 1>;
  Painter(Canvas& canvas, const Picture& p, Work& work, const Way& way, const Palette& palette, Buckets& by_pass)
      : canvas_(canvas), p_(p), work_(work), way_(way), pass_of_(way, palette), by_pass_(by_pass) {}

  // Paints the work's cells pass after pass; false when it gives up because it would come to cost
  // `give_up` or more (no better than a plan tried before). Cells written over that are due again join
  // the cells of their pass.
  bool paint(size_t give_up) {
    for (auto& cells : by_pass_) cells.clear();
    std::fill(std::begin(sorted_), std::end(sorted_), true);
    remaining_ = work_.cells.size();
    for (int i : work_.cells) by_pass_[static_cast<size_t>(pass_of_[i])].push_back(i);
    for (pass_ = 0; pass_ < pass_of_.passes(); ++pass_) {
      std::vector<int>& mine = by_pass_[static_cast<size_t>(pass_)];
      if (!sorted_[pass_]) std::sort(mine.begin(), mine.end());
      for (size_t n = 0; n < mine.size(); ++n) {
        // Every cell still due costs a byte at least.
        if (canvas_.cost + remaining_ >= give_up) return false;
        int i = mine[n];
        if (!work_[i]) continue;
        canvas_.colour(colour_for(i));
        travel(i);
        if (i == kCorner)
          canvas_.clear_corner();
        else
          canvas_.glyph(p_.wanted[i].ch);
        work_.set(i, false);
        --remaining_;
      }
    }
    return true;
  }

 private:
  bool painted_later(int i) const {
    if (way_.repaint == Repaint::Never || i == kCorner || pass_of_[i] <= pass_) return false;
    auto beside = [&](int j) {
      return j >= 0 && j < kCells && row_of(j) == row_of(i) && work_[j] && p_.wanted[j].attrib == p_.wanted[i].attrib;
    };
    return beside(i - 1) || beside(i + 1);
  }

  // The colour a cell is painted in: its own, or for a blank the colour in force when its background
  // fits (a blank needs no foreground).
  uint8_t colour_for(int i) const {
    const Cell& w = p_.wanted[i];
    if (is_blank(w) && canvas_.attrib >= 0 && background(canvas_.attrib) == background(w.attrib))
      return static_cast<uint8_t>(canvas_.attrib);
    return w.attrib;
  }

  // Whether cell j on the way may be written over, and with what: still due or painted again later
  // (its own character), or looking the same written again in the colour in force.
  bool may_cross(int j, bool& repainted) const {
    repainted = work_[j] || painted_later(j);
    if (repainted) return true;
    const Cell& now = canvas_.cells[j];
    return drawable(now.ch, canvas_.avatar()) == now.ch &&
           looks_the_same(now, Cell{now.ch, static_cast<uint8_t>(canvas_.attrib)}, true);
  }

  // Takes the cursor to cell `i`, the shorter way.
  void travel(int i) {
    int row = row_of(i), column = column_of(i);
    size_t move = canvas_.move_size(row, column);
    if (move == 0) return;
    const Cursor& at = canvas_.cursor;
    int gap = column - at.column;
    if (at.trusted && at.row == row && gap > 0 && static_cast<size_t>(gap) < move) {
      bool repainted[kColumns];
      bool crossable = true;
      for (int j = i - gap; j < i && crossable; ++j) crossable = may_cross(j, repainted[j - (i - gap)]);
      if (crossable) {
        for (int j = i - gap; j < i; ++j) {
          bool again = repainted[j - (i - gap)];
          bool was_due = work_[j];
          canvas_.glyph(again ? p_.wanted[j].ch : canvas_.cells[j].ch);
          bool now_due = again && !looks_right(canvas_, p_, j);
          if (now_due != was_due) {
            work_.set(j, now_due);
            remaining_ += now_due ? 1 : static_cast<size_t>(-1);
          }
          if (now_due && !was_due) {
            by_pass_[static_cast<size_t>(pass_of_[j])].push_back(j);
            sorted_[pass_of_[j]] = false;
          }
        }
        return;
      }
    }
    canvas_.move(row, column);
  }

  Canvas& canvas_;
  const Picture& p_;
  Work& work_;
  const Way& way_;
  PassOf pass_of_;
  int pass_ = 0;
  Buckets& by_pass_;  // the cells of each pass
  bool sorted_[kMostPasses + 1] = {};
  size_t remaining_ = 0;  // cells due
};

// Every way of splitting n colours into passes one after the other, as the masks of the passes.
void ordered_splits(unsigned left, Way& so_far, std::vector<Way>& out) {
  if (left == 0) {
    out.push_back(so_far);
    return;
  }
  for (unsigned subset = left; subset > 0; subset = (subset - 1) & left) {
    so_far.masks[static_cast<size_t>(so_far.planned_passes++)] = static_cast<uint8_t>(subset);
    ordered_splits(left & ~subset, so_far, out);
    --so_far.planned_passes;
  }
}

// The plans worth trying for `count` colours. The first is a pass for each colour, most cells first,
// the others after them: often the cheapest, and a low bound early makes the others give up soon.
std::vector<Way> ways_for(size_t count) {
  std::vector<Way> ways;
  size_t planned = std::min(count, kPlannedColours);
  bool others = count > planned;
  Way first;
  for (size_t c = 0; c < planned; ++c) first.masks[c] = static_cast<uint8_t>(1u << c);
  first.planned_passes = static_cast<int>(planned);
  first.others_at = first.planned_passes;
  ways.push_back(first);
  // Every colour in one pass, along the rows (without other colours, a split below is that pass).
  if (others) ways.push_back(Way{{}, 0, 0});
  std::vector<Way> splits;
  Way so_far;
  ordered_splits((1u << planned) - 1, so_far, splits);
  for (Way split : splits) {
    for (int at = others ? 0 : split.planned_passes; at <= split.planned_passes; ++at) {
      split.others_at = at;
      // One pass alone: nothing to paint again, and its blanks have no other pass to go with.
      bool passes = split.planned_passes + (others ? 1 : 0) > 1;
      for (Repaint repaint : {Repaint::Never, Repaint::NextToItsColour}) {
        for (bool blanks_first : {false, true}) {
          if (!passes && (repaint != Repaint::Never || blanks_first)) continue;
          split.repaint = repaint;
          split.blanks_first = blanks_first;
          bool tried = split.masks == first.masks && split.planned_passes == first.planned_passes &&
                       at == first.others_at && repaint == Repaint::Never && !blanks_first;
          if (!tried) ways.push_back(split);
        }
      }
    }
  }
  return ways;
}

// The colours of the cells due that are not blank, most cells first.
std::vector<uint8_t> colours_due(const Picture& p, const Work& work) {
  int count[256] = {};
  for (int i : work.cells)
    if (!is_blank(p.wanted[i])) ++count[p.wanted[i].attrib];
  std::vector<uint8_t> colours;
  for (int a = 0; a < 256; ++a)
    if (count[a] > 0) colours.push_back(static_cast<uint8_t>(a));
  std::stable_sort(colours.begin(), colours.end(), [&count](uint8_t x, uint8_t y) { return count[x] > count[y]; });
  return colours;
}

// Paints the picture's rows on the canvas by the cheapest plan: each plan is tried and taken back, the
// cheapest is painted for real (its bytes to canvas.out).
void paint_cheapest(Canvas& canvas, const Picture& p) {
  Work work = work_on(canvas, p);
  if (work.cells.empty()) return;
  Palette palette(p, colours_due(p, work));
  std::vector<Way> ways = ways_for(palette.colours.size());
  Painter::Buckets buckets;
  std::vector<std::pair<int, Cell>> cell_log;
  std::vector<std::pair<int, bool>> due_log;
  std::string* out = canvas.out;
  const Cursor cursor = canvas.cursor;
  const int attrib = canvas.attrib;
  const size_t cost = canvas.cost;
  size_t best = 0, best_cost = SIZE_MAX;
  for (size_t n = 0; n < ways.size(); ++n) {
    canvas.out = nullptr;
    canvas.log = &cell_log;
    work.log = &due_log;
    bool whole = Painter(canvas, p, work, ways[n], palette, buckets).paint(best_cost == SIZE_MAX ? SIZE_MAX : cost + best_cost);
    if (whole && canvas.cost - cost < best_cost) {
      best_cost = canvas.cost - cost;
      best = n;
    }
    for (auto it = cell_log.rbegin(); it != cell_log.rend(); ++it) canvas.cells[it->first] = it->second;
    for (auto it = due_log.rbegin(); it != due_log.rend(); ++it) work.due[static_cast<size_t>(it->first)] = it->second;
    cell_log.clear();
    due_log.clear();
    canvas.cursor = cursor;
    canvas.attrib = attrib;
    canvas.cost = cost;
  }
  canvas.out = out;
  canvas.log = nullptr;
  work.log = nullptr;
  Painter(canvas, p, work, ways[best], palette, buckets).paint(SIZE_MAX);
}

int rows_due(const Canvas& canvas, const Picture& p) {
  int rows = 0;
  for (int row = p.top; row <= p.bottom; ++row) {
    for (int i = (row - 1) * kColumns; i < row * kColumns; ++i) {
      if (due(canvas, p, i)) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// The rows one after the other, each by its own cheapest plan.
void paint_row_by_row(Canvas& canvas, const Picture& p) {
  for (int row = p.top; row <= p.bottom; ++row) {
    Picture one = p;
    one.top = one.bottom = row;
    paint_cheapest(canvas, one);
  }
}

// ---- Row shifts ----

// A strip of a row moved sideways: `by` columns (left when negative); after the move it covers the
// columns from `left` to `right`, the cells it moved out of place left blank.
struct Shift {
  int row = 0;
  int by = 0;
  int left = 0, right = -1;
};

int distance(const Shift& shift) { return shift.by < 0 ? -shift.by : shift.by; }

// The row (80 cells) as the terminal shows it after the shift, the blanks in `attrib`.
void apply(const Shift& shift, Cell* row, uint8_t attrib) {
  Cell before[kColumns];
  std::copy(row, row + kColumns, before);
  int n = distance(shift);
  for (int c = shift.left; c <= shift.right; ++c) {
    int from = shift.by < 0 ? c + n : c - n;
    bool opened = shift.by < 0 ? from > shift.right : from < shift.left;
    row[c - 1] = opened ? Cell{' ', attrib} : before[from - 1];
  }
}

// The codes of a shift: delete where the strip loses its cells, insert where new ones come in, so that
// the row beyond the strip stays where it was.
void send_shift(Canvas& canvas, const Shift& shift) {
  int n = distance(shift);
  std::string code = n == 1 ? "\x1b[" : "\x1b[" + std::to_string(n);
  auto at = [&](int column, char final) {
    canvas.move(shift.row, column);
    canvas.send(code + final);
  };
  if (shift.by < 0) {
    at(shift.left, 'P');
    if (shift.right < kColumns) at(shift.right - n + 1, '@');
  } else {
    if (shift.right < kColumns) at(shift.right - n + 1, 'P');
    at(shift.left, '@');
  }
  apply(shift, canvas.cells + (shift.row - 1) * kColumns, static_cast<uint8_t>(canvas.attrib));
}

int due_in_row(const Cell* row, const Cell* wanted, const bool* forced, int row_number) {
  int count = 0;
  for (int c = 0; c < kColumns; ++c) {
    if (row_number == kRows && c == kColumns - 1 && !is_blank(wanted[c])) continue;
    if (forced[c] || !looks_the_same(row[c], wanted[c], true)) ++count;
  }
  return count;
}

// The strip of the row that gains most from a move by `by`: the run of columns where most moved cells
// look right that did not before (a maximum run over the columns that receive moved cells).
Shift best_strip(int row_number, const Cell* row, const Cell* wanted, const bool* forced, int by) {
  int n = by < 0 ? -by : by;
  auto right_here = [&](const Cell& cell, int c) { return !forced[c - 1] && looks_the_same(cell, wanted[c - 1], true); };
  int first = by < 0 ? 1 : 1 + n, last = by < 0 ? kColumns - n : kColumns;
  int best = 0, run = 0, run_start = first;
  Shift strip{row_number, by, 0, -1};
  for (int c = first; c <= last; ++c) {
    const Cell& moved_in = row[(by < 0 ? c + n : c - n) - 1];
    if (run <= 0) {
      run = 0;
      run_start = c;
    }
    run += static_cast<int>(right_here(moved_in, c)) - static_cast<int>(right_here(row[c - 1], c));
    if (run > best) {
      best = run;
      strip.left = run_start;
      strip.right = c;
    }
  }
  if (strip.right < strip.left) return strip;
  // The strip also covers the columns its cells leave open.
  if (by < 0)
    strip.right += n;
  else
    strip.left -= n;
  return strip;
}

// Shifts the rows whose cells moved sideways, where the codes cost less than the cells they save. The
// blanks a shift opens take the colour in force: on a black background they look the same on every
// terminal that has the codes, so a colour with another background is changed first.
void shift_rows(Canvas& canvas, const Picture& p) {
  if (!canvas.cells_known || canvas.attrib < 0) return;
  for (int row = 1; row <= kRows; ++row) {
    Cell* cells = canvas.cells + (row - 1) * kColumns;
    const Cell* wanted = p.wanted + (row - 1) * kColumns;
    const bool* forced = p.forced + (row - 1) * kColumns;
    for (int strips = 0; strips < kMaxShiftsPerRow; ++strips) {
      int now = due_in_row(cells, wanted, forced, row);
      if (now == 0) break;
      uint8_t blank_attrib = static_cast<uint8_t>(canvas.attrib & 0x0F);
      Shift best;
      int best_saving = 0;
      for (int by = -kMaxShift; by <= kMaxShift; ++by) {
        if (by == 0) continue;
        Shift strip = best_strip(row, cells, wanted, forced, by);
        if (strip.right < strip.left) continue;
        Cell after[kColumns];
        std::copy(cells, cells + kColumns, after);
        apply(strip, after, blank_attrib);
        int codes = strip.right < kColumns ? 2 : 1;
        int saving = (now - due_in_row(after, wanted, forced, row)) * kGuessedCellCost - codes * kGuessedShiftCost;
        if (saving > best_saving) {
          best_saving = saving;
          best = strip;
        }
      }
      if (best_saving <= 0) break;
      canvas.colour(blank_attrib);
      send_shift(canvas, best);
    }
  }
}

size_t count_shifts(const std::string& bytes) {
  size_t shifts = 0;
  for (size_t at = 0; (at = bytes.find("\x1b[", at)) != std::string::npos; ++at) {
    size_t end = bytes.find_first_not_of("0123456789", at + 2);
    if (end != std::string::npos && (bytes[end] == 'P' || bytes[end] == '@')) ++shifts;
  }
  return shifts;
}

}  // namespace

void send_picture(const Cell* wanted, const bool* forced) {
  Kit& k = kit();
  Graphics mode = graphics();
  std::vector<Cell> cells(wanted, wanted + kCells);
  for (Cell& cell : cells) cell.ch = drawable(cell.ch, mode == Graphics::Avatar);
  Picture p{cells.data(), forced};
  Canvas start(k.screen, k.sent_attrib, mode);

  int changed = 0;
  for (int i = 0; i < kCells; ++i) changed += !start.cells_known || !looks_right(start, p, i);

  // With the shifts sent first, or without; the frame planned whole, or row by row.
  std::string best;
  bool first = true;
  for (bool shifting : {false, true}) {
    if (shifting && !row_shifts()) break;
    std::string shifted_bytes;
    Canvas shifted = start;
    shifted.out = &shifted_bytes;
    if (shifting) shift_rows(shifted, p);
    if (shifting && shifted_bytes.empty()) break;
    for (bool by_rows : {false, true}) {
      if (by_rows && rows_due(shifted, p) < 2) break;  // the same plan again
      std::string bytes = shifted_bytes;
      Canvas canvas = shifted;
      canvas.out = &bytes;
      if (by_rows)
        paint_row_by_row(canvas, p);
      else
        paint_cheapest(canvas, p);
      if (first || bytes.size() < best.size()) best = std::move(bytes);
      first = false;
    }
  }
  emit(best);
  k.frame_counts.changed_cells += changed;
  k.frame_counts.bytes += static_cast<long>(best.size());
  k.frame_counts.shifts += static_cast<long>(count_shifts(best));

  // The planner's model and the interpreter agree; should they not, what still differs goes again.
  for (int i = 0; i < kCells; ++i) {
    if (i == kCorner && !is_blank(p.wanted[i])) continue;
    if (looks_the_same(k.screen.cells[i / kColumns][i % kColumns], p.wanted[i], true)) continue;
    ++k.frame_counts.repairs;
    std::string* outer = k.capture;
    std::string again;
    k.capture = &again;
    update_cells(1, 1, kColumns, kRows, p.wanted, nullptr, true);
    k.capture = outer;
    // The update has brought the kit's picture up to date already: the bytes go out as they are.
    emit(again.data(), again.size(), true, false);
    k.frame_counts.bytes += static_cast<long>(again.size());
    break;
  }
}

}  // namespace door
