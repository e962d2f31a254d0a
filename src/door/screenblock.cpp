// Rectangles of the shadow screen: copied out, drawn back, whole screens saved and restored, framed
// windows and boxes. Everything drawn goes through the one send path, so the shadow stays equal to the
// caller's terminal. Only cells that differ from what the caller already sees are sent. No character
// is ever written to the bottom-right cell (terminals differ on whether it scrolls); a blank there is
// made by clearing to the end of the line.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/kit.h"

namespace door {

namespace {

// Indexes into od_control.border_chars, in the kit's order.
enum Border { kUpperLeft, kTop, kUpperRight, kLeft, kLowerLeft, kLowerRight, kBottom, kRight };

bool valid_rectangle(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= kColumns && bottom <= kRows && left <= right && top <= bottom;
}

bool framable(int left, int top, int right, int bottom) {
  return valid_rectangle(left, top, right, bottom) && right > left && bottom > top;
}

bool refuse(int error) {
  od_control.od_error = error;
  return false;
}

// Sends the cells of a block that differ from the screen (cursor and attribute move only as needed).
void draw_cells(int left, int top, int right, int bottom, const unsigned char* block) {
  int width = right - left + 1, height = bottom - top + 1;
  std::vector<Cell> wanted(static_cast<size_t>(width * height));
  for (size_t i = 0; i < wanted.size(); ++i) wanted[i] = Cell{block[i * 2], block[i * 2 + 1]};
  update_cells(left, top, right, bottom, wanted.data());
}

// The cells from the cursor up to `column` on its row can be written again in `attrib` without a
// visible change: then writing them moves the cursor as well as a cursor code would.
bool bridgeable(const ShadowScreen& s, int column, int attrib, bool avatar, bool loose) {
  if (attrib < 0 || !s.cursor_known || s.just_wrapped) return false;
  for (int c = s.column; c < column; ++c) {
    const Cell& cell = s.cells[s.row - 1][c - 1];
    if (drawable(cell.ch, avatar) != cell.ch) return false;
    if (!looks_the_same(cell, Cell{cell.ch, static_cast<uint8_t>(attrib)}, loose)) return false;
  }
  return true;
}

// Takes the cursor to (row, column) for a cell to be drawn in `attrib`: by writing again what the cells
// on the way show, or by the shortest cursor code, whichever is shorter.
void go_to(int row, int column, uint8_t attrib, bool loose) {
  Kit& k = kit();
  Graphics mode = graphics();
  bool avatar = mode == Graphics::Avatar;
  ShadowScreen& s = k.screen;
  std::string move = cursor_move(s, row, column, mode);
  if (move.empty()) return;
  if (s.row == row && s.column < column && s.cursor_known && !s.just_wrapped) {
    size_t gap = static_cast<size_t>(column - s.column);
    // The colour the cell needs may be the one the gap is drawn in: changed first, it costs nothing more.
    if (gap < move.size() && !bridgeable(s, column, k.sent_attrib, avatar, loose) &&
        bridgeable(s, column, attrib, avatar, loose))
      od_set_attrib(attrib);
    if (gap < move.size() && bridgeable(s, column, k.sent_attrib, avatar, loose)) {
      std::string again;
      for (int c = s.column; c < column; ++c) again += static_cast<char>(s.cells[row - 1][c - 1].ch);
      emit(again);
      return;
    }
  }
  emit(move);
}

// Leaves the cursor and the drawing attribute as the caller's next text expects them.
void put_back(int row, int column, uint8_t attrib) {
  od_set_cursor(row, column);
  if (kit().sent_attrib >= 0) od_set_attrib(attrib);
}

// A plain caller's terminal cannot place the cursor: the screen is sent again as lines of text.
void redraw_plain(const unsigned char* block) {
  od_clr_scr();
  int last = kRows;
  auto row_length = [block](int row) {
    int length = kColumns;
    const unsigned char* cells = block + (row - 1) * kColumns * 2;
    while (length > 0 && cells[(length - 1) * 2] == ' ') --length;
    return length;
  };
  while (last > 0 && row_length(last) == 0) --last;
  for (int row = 1; row <= last; ++row) {
    int length = row == kRows ? std::min(row_length(row), kColumns - 1) : row_length(row);
    std::string line;
    for (int column = 0; column < length; ++column)
      line += static_cast<char>(drawable(block[((row - 1) * kColumns + column) * 2], false));
    if (row < last && length < kColumns) line += "\r\n";  // a full row has wrapped already
    emit(line);
  }
}

uint8_t attrib_or_current(int attrib) { return attrib < 0 ? kit().screen.attrib : static_cast<uint8_t>(attrib); }

// A frame of the border characters around the cells of `block`, which holds the whole rectangle.
void frame(std::vector<unsigned char>& block, int width, int height, uint8_t attrib) {
  const unsigned char* chars = od_control.border_chars;
  auto set = [&](int x, int y, unsigned char ch) {
    block[(y * width + x) * 2] = ch;
    block[(y * width + x) * 2 + 1] = attrib;
  };
  for (int x = 1; x < width - 1; ++x) {
    set(x, 0, chars[kTop]);
    set(x, height - 1, chars[kBottom]);
  }
  for (int y = 1; y < height - 1; ++y) {
    set(0, y, chars[kLeft]);
    set(width - 1, y, chars[kRight]);
  }
  set(0, 0, chars[kUpperLeft]);
  set(width - 1, 0, chars[kUpperRight]);
  set(0, height - 1, chars[kLowerLeft]);
  set(width - 1, height - 1, chars[kLowerRight]);
}

// The title, with a blank either side, centred on the top border; cut when the window is too narrow.
void title_into(std::vector<unsigned char>& block, int width, const char* title, uint8_t attrib) {
  if (!title || !*title) return;
  int room = width - 4;  // corners and the two blanks
  if (room <= 0) return;
  std::string text = " " + std::string(title).substr(0, static_cast<size_t>(room)) + " ";
  int start = 1 + (width - 2 - static_cast<int>(text.size())) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    block[(start + i) * 2] = static_cast<unsigned char>(text[i]);
    block[(start + i) * 2 + 1] = attrib;
  }
}

}  // namespace

bool looks_the_same(const Cell& shown, const Cell& wanted, bool blanks_by_background) {
  if (shown.ch != wanted.ch) return false;
  if (shown.attrib == wanted.attrib) return true;
  return blanks_by_background && shown.ch == ' ' && (shown.attrib & 0xF0) == (wanted.attrib & 0xF0);
}

bool invisible(const Cell& cell) {
  return cell.ch != ' ' && (cell.attrib & 0x0F) == ((cell.attrib >> 4) & 0x07);
}

void update_cells(int left, int top, int right, int bottom, const Cell* wanted, const bool* forced,
                  bool blanks_by_background) {
  Kit& k = kit();
  bool avatar = graphics() == Graphics::Avatar;
  int width = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      size_t index = static_cast<size_t>((row - top) * width + (column - left));
      Cell want{drawable(wanted[index].ch, avatar), wanted[index].attrib};
      const Cell& now = k.screen.cells[row - 1][column - 1];
      bool force = forced && forced[index];
      if (!force && k.screen.cells_known && looks_the_same(now, want, blanks_by_background)) continue;
      bool corner = row == kRows && column == kColumns;
      if (corner && want.ch != ' ') continue;  // writing there would scroll on some terminals
      go_to(row, column, want.attrib, blanks_by_background);
      if (corner) {
        od_set_attrib(want.attrib);
        od_clr_line();  // a blank in the corner is made by clearing, which never scrolls
        continue;
      }
      // A blank shows only its background: the colour in force does when its background is the same.
      bool blank_in_force = blanks_by_background && want.ch == ' ' && k.sent_attrib >= 0 &&
                            (k.sent_attrib & 0xF0) == (want.attrib & 0xF0);
      if (!blank_in_force) od_set_attrib(want.attrib);
      emit(reinterpret_cast<const char*>(&want.ch), 1);
    }
  }
}

}  // namespace door

using door::Graphics;
using door::kit;

bool od_gettext(int left, int top, int right, int bottom, void* block) {
  if (!block || !door::valid_rectangle(left, top, right, bottom)) return door::refuse(ERR_PARAMETER);
  door::settle_held_frame();  // what the caller's screen shows is what a held frame drew
  auto* out = static_cast<unsigned char*>(block);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const door::Cell& cell = kit().screen.cells[row - 1][column - 1];
      *out++ = cell.ch;
      *out++ = cell.attrib;
    }
  }
  return true;
}

bool od_puttext(int left, int top, int right, int bottom, const void* block) {
  if (!block || !door::valid_rectangle(left, top, right, bottom)) return door::refuse(ERR_PARAMETER);
  if (door::graphics() == Graphics::Plain) return door::refuse(ERR_NOGRAPHICS);
  door::ShadowScreen& s = kit().screen;
  int row = s.row, column = s.column;
  uint8_t attrib = s.attrib;
  door::draw_cells(left, top, right, bottom, static_cast<const unsigned char*>(block));
  door::put_back(row, column, attrib);
  return true;
}

bool od_save_screen(void* buffer) { return od_gettext(1, 1, door::kColumns, door::kRows, buffer); }

bool od_restore_screen(const void* buffer) {
  if (!buffer) return door::refuse(ERR_PARAMETER);
  if (door::graphics() == Graphics::Plain) {
    door::redraw_plain(static_cast<const unsigned char*>(buffer));
    return true;
  }
  return od_puttext(1, 1, door::kColumns, door::kRows, buffer);
}

bool od_draw_box(int left, int top, int right, int bottom) {
  if (door::graphics() == Graphics::Plain) return door::refuse(ERR_NOGRAPHICS);
  if (!door::framable(left, top, right, bottom)) return door::refuse(ERR_PARAMETER);
  int width = right - left + 1, height = bottom - top + 1;
  std::vector<unsigned char> block(static_cast<size_t>(width * height * 2));
  od_gettext(left, top, right, bottom, block.data());
  door::frame(block, width, height, kit().screen.attrib);
  return od_puttext(left, top, right, bottom, block.data());
}

void* od_window_create(int left, int top, int right, int bottom, const char* title, int border_attrib,
                       int title_attrib, int inside_attrib, int /*reserved*/) {
  if (door::graphics() == Graphics::Plain) {
    od_control.od_error = ERR_NOGRAPHICS;
    return nullptr;
  }
  if (!door::framable(left, top, right, bottom)) {
    od_control.od_error = ERR_PARAMETER;
    return nullptr;
  }
  door::Kit& k = kit();
  auto window = std::make_unique<door::Window>();
  *window = door::Window{left, top, right, bottom, {}, k.screen.row, k.screen.column, k.screen.attrib};
  int width = right - left + 1, height = bottom - top + 1;
  window->covered.resize(static_cast<size_t>(width * height * 2));
  od_gettext(left, top, right, bottom, window->covered.data());

  std::vector<unsigned char> block(window->covered.size());
  uint8_t inside = door::attrib_or_current(inside_attrib);
  for (size_t i = 0; i < block.size(); i += 2) {
    block[i] = ' ';
    block[i + 1] = inside;
  }
  door::frame(block, width, height, door::attrib_or_current(border_attrib));
  door::title_into(block, width, title, door::attrib_or_current(title_attrib));
  od_puttext(left, top, right, bottom, block.data());

  k.windows.push_back(std::move(window));
  return k.windows.back().get();
}

bool od_window_remove(void* handle) {
  door::Kit& k = kit();
  for (auto it = k.windows.begin(); it != k.windows.end(); ++it) {
    if (it->get() != handle) continue;
    const door::Window& w = **it;
    door::draw_cells(w.left, w.top, w.right, w.bottom, w.covered.data());
    door::put_back(w.row, w.column, w.attrib);
    k.windows.erase(it);
    return true;
  }
  return door::refuse(ERR_PARAMETER);
}
