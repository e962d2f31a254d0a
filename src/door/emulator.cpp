// The kit's own terminal interpreter: it runs over every byte sent to the caller and keeps the shadow
// screen equal to what a BBS caller's terminal (DOS ANSI.SYS, SyncTERM) shows. A character written in
// column 80 wraps at once and scrolls on row 25; ESC[2J homes the cursor; ESC[s / ESC[u keep the
// position only; form feed clears. With AVATAR on, the AVATAR/0 commands are understood as well. A
// terminal that deletes and inserts characters in a line (the cterm family, VT102 and later) acts on
// ESC[nP and ESC[n@; ANSI.SYS ignores both. A cterm also has margins: mode 69 (ESC[?69h) makes ESC[l;rs
// set the left and right ones, ESC[t;br sets the top and bottom ones (both home the cursor), and
// ESC[nS / ESC[nT, a line feed on the bottom margin and the shifts then stay inside them.
#include <algorithm>
#include <cstring>

#include "door/kit.h"

namespace door {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kAvatarCommand = 0x16;  // Ctrl-V
constexpr unsigned char kAvatarRepeat = 0x19;   // Ctrl-Y
constexpr unsigned char kFormFeed = 0x0C;
constexpr uint8_t kAvatarClearAttrib = 0x03;    // AVATAR's clear screen resets to cyan
constexpr int kMaxParam = 9999;

// ANSI colour numbers and PC colour numbers map onto each other through the same table.
constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void blank(Cell& cell, uint8_t attrib) { cell = Cell{' ', attrib}; }

// Clears cells from (row1, col1) to (row2, col2) inclusive, in reading order, with the drawing attribute.
void clear_span(ShadowScreen& s, int row1, int col1, int row2, int col2) {
  int from = (row1 - 1) * kColumns + (col1 - 1);
  int to = (row2 - 1) * kColumns + (col2 - 1);
  for (int i = from; i <= to; ++i) blank(s.cells[i / kColumns][i % kColumns], s.attrib);
}

void clear_screen(ShadowScreen& s) {
  clear_span(s, 1, 1, kRows, kColumns);
  s.row = 1;
  s.column = 1;
  s.cells_known = s.cursor_known = true;
}

void scroll_up(ShadowScreen& s) {
  std::memmove(s.cells[0], s.cells[1], sizeof s.cells[0] * (kRows - 1));
  for (Cell& cell : s.cells[kRows - 1]) blank(cell, 0x07);
}

// The margins in force: left and right only while mode 69 is on.
int left_margin(const ShadowScreen& s) { return s.margin_mode ? s.left : 1; }
int right_margin(const ShadowScreen& s) { return s.margin_mode ? s.right : kColumns; }

bool margins_set(const ShadowScreen& s) {
  return s.top != 1 || s.bottom != kRows || left_margin(s) != 1 || right_margin(s) != kColumns;
}

// Inside the margins, the rows move n up (down when negative); blanks in the drawing attribute open.
void scroll_region(ShadowScreen& s, int n) {
  int height = s.bottom - s.top + 1, from = left_margin(s) - 1, width = right_margin(s) - from;
  n = std::clamp(n, -height, height);
  auto copy_row = [&](int to_row, int from_row) {
    std::memmove(&s.cells[to_row - 1][from], &s.cells[from_row - 1][from], sizeof(Cell) * static_cast<size_t>(width));
  };
  auto blank_row = [&](int row) {
    for (int c = from; c < from + width; ++c) blank(s.cells[row - 1][c], s.attrib);
  };
  if (n > 0) {
    for (int row = s.top; row <= s.bottom - n; ++row) copy_row(row, row + n);
    for (int row = s.bottom - n + 1; row <= s.bottom; ++row) blank_row(row);
  } else if (n < 0) {
    for (int row = s.bottom; row >= s.top - n; --row) copy_row(row, row + n);
    for (int row = s.top; row < s.top - n; ++row) blank_row(row);
  }
}

void line_feed(ShadowScreen& s) {
  if (margins_set(s)) {
    // Scrolls only on the bottom margin and inside the left and right ones; stops on the last row.
    bool inside = s.column >= left_margin(s) && s.column <= right_margin(s);
    if (s.row == s.bottom && inside)
      scroll_region(s, 1);
    else if (s.row != s.bottom && s.row < kRows)
      ++s.row;
  } else if (s.row == kRows) {
    scroll_up(s);
  } else {
    ++s.row;
  }
}

void put_glyph(ShadowScreen& s, unsigned char c) {
  s.cells[s.row - 1][s.column - 1] = Cell{c, s.attrib};
  s.written[s.row - 1][s.column - 1] = true;
  s.just_wrapped = s.column == kColumns;
  if (s.column == kColumns) {
    s.column = 1;
    line_feed(s);
  } else {
    ++s.column;
  }
}

// One byte outside any sequence: a control the terminal acts on, or a glyph. Returns true when it set
// the attribute (AVATAR's clear screen does).
bool text_byte(ShadowScreen& s, unsigned char c, bool avatar) {
  if (c != 0x00 && c != 0x07) s.just_wrapped = false;  // a glyph sets it again
  switch (c) {
    case 0x00:  // NUL: terminals show nothing
    case 0x07:  // BEL: a sound, nothing on screen
      return false;
    case 0x08:
      if (s.column > 1) --s.column;
      return false;
    case 0x09:
      s.column = std::min(kColumns, ((s.column - 1) / 8 + 1) * 8 + 1);
      return false;
    case 0x0A:
      line_feed(s);
      return false;
    case 0x0D:
      s.column = 1;
      return false;
    case kFormFeed:
      if (avatar) s.attrib = kAvatarClearAttrib;
      clear_screen(s);
      return avatar;
    default:
      put_glyph(s, c);
      return false;
  }
}

int param(const Emulator& e, int index, int fallback) {
  if (index >= e.param_count || e.params[index] == 0) return fallback;
  return e.params[index];
}

void set_foreground(uint8_t& attrib, int colour) { attrib = static_cast<uint8_t>((attrib & ~0x07) | colour); }
void set_background(uint8_t& attrib, int colour) {
  attrib = static_cast<uint8_t>((attrib & ~0x70) | (colour << 4));
}

void select_graphic_rendition(ShadowScreen& s, const Emulator& e) {
  int count = std::max(1, e.param_count);  // ESC[m is ESC[0m
  for (int i = 0; i < count; ++i) {
    int p = i < e.param_count ? e.params[i] : 0;
    if (p == 0) {
      s.attrib = 0x07;
    } else if (p == 1) {
      s.attrib |= 0x08;
    } else if (p == 5 || p == 6) {
      s.attrib |= 0x80;
    } else if (p == 22) {
      s.attrib &= ~0x08;
    } else if (p == 25) {
      s.attrib &= ~0x80;
    } else if (p >= 30 && p <= 37) {
      set_foreground(s.attrib, kAnsiColour[p - 30]);
    } else if (p == 39) {
      set_foreground(s.attrib, 7);
    } else if (p >= 40 && p <= 47) {
      set_background(s.attrib, kAnsiColour[p - 40]);
    } else if (p == 49) {
      set_background(s.attrib, 0);
    }
  }
}

void erase_in_display(ShadowScreen& s, int how) {
  if (how == 0) {
    clear_span(s, s.row, s.column, kRows, kColumns);
  } else if (how == 1) {
    clear_span(s, 1, 1, s.row, s.column);
  } else if (how == 2) {
    clear_screen(s);
  }
}

// ESC[nP: the cells right of the cursor move n to the left; blanks in the drawing attribute come in at
// the end of the row. The cursor stays.
// With margins the cells past the right margin stay, and a cursor outside the margins shifts nothing.
void delete_characters(ShadowScreen& s, int n) {
  if (s.column < left_margin(s) || s.column > right_margin(s)) return;
  Cell* row = s.cells[s.row - 1];
  int from = s.column - 1, end = right_margin(s);
  n = std::min(n, end - from);
  std::memmove(row + from, row + from + n, sizeof(Cell) * static_cast<size_t>(end - from - n));
  for (int c = end - n; c < end; ++c) blank(row[c], s.attrib);
}

// ESC[n@: the cells from the cursor on move n to the right, those pushed past the end are lost, and n
// blanks in the drawing attribute open at the cursor. The cursor stays.
void insert_characters(ShadowScreen& s, int n) {
  if (s.column < left_margin(s) || s.column > right_margin(s)) return;
  Cell* row = s.cells[s.row - 1];
  int from = s.column - 1, end = right_margin(s);
  n = std::min(n, end - from);
  std::memmove(row + from + n, row + from, sizeof(Cell) * static_cast<size_t>(end - from - n));
  for (int c = from; c < from + n; ++c) blank(row[c], s.attrib);
}

void erase_in_line(ShadowScreen& s, int how) {
  if (how == 0) {
    clear_span(s, s.row, s.column, s.row, kColumns);
  } else if (how == 1) {
    clear_span(s, s.row, 1, s.row, s.column);
  } else if (how == 2) {
    clear_span(s, s.row, 1, s.row, kColumns);
  }
}

void home(ShadowScreen& s) {
  s.row = s.column = 1;
  s.cursor_known = true;
}

// ESC[?69h / ESC[?69l: margins mode on or off; off, the left and right margins are gone.
void set_mode(ShadowScreen& s, const Emulator& e, bool on) {
  if (param(e, 0, 0) != 69) return;
  s.margin_mode = on;
  s.left = 1;
  s.right = kColumns;
}

// ESC[a;br (top and bottom) or, in mode 69, ESC[a;bs (left and right): a pair that leaves fewer than two
// lines or columns is ignored.
void set_margins(ShadowScreen& s, const Emulator& e, int& first, int& last, int size) {
  int a = param(e, 0, 1), b = std::min(param(e, 1, size), size);
  if (a >= b) return;
  first = a;
  last = b;
  home(s);
}

// The sequences only a terminal with margins knows. Returns false for the rest.
bool margin_sequence(ShadowScreen& s, const Emulator& e, unsigned char final) {
  if (e.private_form) {
    if (final == 'h' || final == 'l') set_mode(s, e, final == 'h');
    return true;  // other private forms: ignored
  }
  switch (final) {
    case 'r':
      set_margins(s, e, s.top, s.bottom, kRows);
      return true;
    case 's':
      if (!s.margin_mode) return false;
      set_margins(s, e, s.left, s.right, kColumns);
      return true;
    case 'S':
      scroll_region(s, param(e, 0, 1));
      return true;
    case 'T':
      scroll_region(s, -param(e, 0, 1));
      return true;
    default:
      return false;
  }
}

// The final byte of ESC [ ... ends the sequence. Returns true when it set the attribute.
bool control_sequence(ShadowScreen& s, const Emulator& e, unsigned char final, bool shifts, bool margins) {
  if (final != 'm') s.just_wrapped = false;
  if (margins && margin_sequence(s, e, final)) return false;
  switch (final) {
    case 'm':
      select_graphic_rendition(s, e);
      return true;
    case 'H':
    case 'f':
      s.row = std::clamp(param(e, 0, 1), 1, kRows);
      s.column = std::clamp(param(e, 1, 1), 1, kColumns);
      s.cursor_known = true;
      break;
    case 'A':
      s.row = std::max(1, s.row - param(e, 0, 1));
      break;
    case 'B':
      s.row = std::min(kRows, s.row + param(e, 0, 1));
      break;
    case 'C':
      s.column = std::min(kColumns, s.column + param(e, 0, 1));
      break;
    case 'D':
      s.column = std::max(1, s.column - param(e, 0, 1));
      break;
    case 'J':
      erase_in_display(s, e.param_count ? e.params[0] : 0);
      break;
    case 'K':
      erase_in_line(s, e.param_count ? e.params[0] : 0);
      break;
    case 'P':
      if (shifts) delete_characters(s, param(e, 0, 1));
      break;
    case '@':
      if (shifts) insert_characters(s, param(e, 0, 1));
      break;
    case 's':
      s.saved_row = s.row;
      s.saved_column = s.column;
      break;
    case 'u':
      s.row = s.saved_row;
      s.column = s.saved_column;
      break;
    default:
      break;  // what ANSI.SYS does not know, it ignores
  }
  return false;
}

void csi_byte(ShadowScreen& s, Emulator& e, unsigned char c, bool avatar, bool shifts, bool margins,
              bool& attrib_set) {
  if (c >= '0' && c <= '9') {
    if (e.param_count == 0) e.param_count = 1;
    int& p = e.params[e.param_count - 1];
    p = std::min(kMaxParam, p * 10 + (c - '0'));
  } else if (c == ';') {
    if (e.param_count == 0) e.param_count = 1;
    if (e.param_count < Emulator::kMaxParams) e.params[e.param_count++] = 0;
  } else if (c >= 0x40 && c <= 0x7E) {
    attrib_set |= control_sequence(s, e, c, shifts, margins);
    e.state = Emulator::State::Text;
  } else if (c < 0x20 && c != kEsc) {
    attrib_set |= text_byte(s, c, avatar);  // controls inside a sequence still act
  } else if (c == kEsc) {
    e.state = Emulator::State::Escape;  // a broken sequence: start again
  } else if (c == '?' && e.param_count == 0) {
    e.private_form = true;
  }
  // '<', '=', '>' and intermediates: read and ignored
}

void start_csi(Emulator& e) {
  e.state = Emulator::State::Csi;
  e.param_count = 0;
  e.private_form = false;
  std::fill(std::begin(e.params), std::end(e.params), 0);
}

void avatar_command(ShadowScreen& s, Emulator& e, unsigned char c, bool& attrib_set) {
  using State = Emulator::State;
  e.state = State::Text;
  if (c != 0x01 && c != 0x02) s.just_wrapped = false;
  switch (c) {
    case 0x01:
      e.state = State::AvatarAttrib;
      break;
    case 0x02:
      s.attrib |= 0x80;
      attrib_set = true;
      break;
    case 0x03:
      s.row = std::max(1, s.row - 1);
      break;
    case 0x04:
      s.row = std::min(kRows, s.row + 1);
      break;
    case 0x05:
      s.column = std::max(1, s.column - 1);
      break;
    case 0x06:
      s.column = std::min(kColumns, s.column + 1);
      break;
    case 0x07:
      erase_in_line(s, 0);
      break;
    case 0x08:
      e.state = State::AvatarRow;
      break;
    default:
      break;
  }
}

}  // namespace

bool interpret(ShadowScreen& s, Emulator& e, const char* bytes, size_t n, bool avatar, bool shifts,
               bool margins) {
  using State = Emulator::State;
  bool attrib_set = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (e.state) {
      case State::Text:
        if (c == kEsc) {
          e.state = State::Escape;
        } else if (avatar && c == kAvatarCommand) {
          e.state = State::AvatarCommand;
        } else if (avatar && c == kAvatarRepeat) {
          e.state = State::RepeatChar;
        } else {
          attrib_set |= text_byte(s, c, avatar);
        }
        break;
      case State::Escape:
        if (c == '[')
          start_csi(e);
        else
          e.state = State::Text;  // other escapes mean nothing to ANSI.SYS
        break;
      case State::Csi:
        csi_byte(s, e, c, avatar, shifts, margins, attrib_set);
        break;
      case State::AvatarCommand:
        avatar_command(s, e, c, attrib_set);
        break;
      case State::AvatarAttrib:
        s.attrib = c;
        attrib_set = true;
        e.state = State::Text;
        break;
      case State::AvatarRow:
        e.held = c;
        e.state = State::AvatarColumn;
        break;
      case State::AvatarColumn:
        s.row = std::clamp(static_cast<int>(e.held), 1, kRows);
        s.column = std::clamp(static_cast<int>(c), 1, kColumns);
        s.cursor_known = true;
        s.just_wrapped = false;
        e.state = State::Text;
        break;
      case State::RepeatChar:
        e.held = c;
        e.state = State::RepeatCount;
        break;
      case State::RepeatCount:
        e.state = State::Text;
        for (int k = 0; k < c; ++k) attrib_set |= text_byte(s, e.held, avatar);
        break;
    }
  }
  return attrib_set;
}

unsigned char drawable(unsigned char c, bool avatar) {
  switch (c) {
    case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D: case kEsc:
      return ' ';
    case kAvatarCommand: case kAvatarRepeat:
      return avatar ? ' ' : c;
    default:
      return c;
  }
}

namespace {

// The SGR parameters that take a terminal from `from` to `to` without a reset (the terminals of BBS
// callers know no code that turns only bright or only flashing off).
std::string sgr_changes(int from, uint8_t to) {
  std::string params;
  auto add = [&params](int value) {
    if (!params.empty()) params += ';';
    params += std::to_string(value);
  };
  if ((to & 0x80) && !(from & 0x80)) add(5);
  if ((to & 0x08) && !(from & 0x08)) add(1);
  if ((to & 0x07) != (from & 0x07)) add(30 + kAnsiColour[to & 0x07]);
  if ((to & 0x70) != (from & 0x70)) add(40 + kAnsiColour[(to >> 4) & 0x07]);
  return params;
}

}  // namespace

std::string ansi_attrib_change(int from, uint8_t to) {
  if (from == to) return {};
  // Through a reset to grey on black, or straight when nothing has to be turned off: the shorter.
  std::string reset = sgr_changes(0x07, to);
  reset = reset.empty() ? "0" : "0;" + reset;
  bool must_reset = from < 0 || ((from & 0x08) && !(to & 0x08)) || ((from & 0x80) && !(to & 0x80));
  std::string params = reset;
  if (!must_reset) {
    std::string straight = sgr_changes(from, to);
    if (straight.size() <= reset.size()) params = straight;
  }
  return "\x1b[" + params + "m";
}

}  // namespace door
