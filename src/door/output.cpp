// The kit's output: one send path for every byte, colour descriptions between backquotes, attributes
// rendered for the caller's terminal with only the changes sent, cursor placement and clearing.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "door/door.h"
#include "door/kit.h"
#include "door/regular_file.h"

namespace door {

namespace {

constexpr char kColourDelimiter = '`';
constexpr size_t kPrintfBuffer = 512;  // at most 511 characters of formatted text per call
constexpr size_t kMaxWord = 39;        // colour words are cut to this length before lookup

// The colour-name table, looked up in this order. BROWN and GREY are YELLOW and WHITE again.
enum : int { kBright = 10, kFlashing = 11 };
constexpr const char* kColourNames[] = {"BLACK", "BLUE",  "GREEN", "CYAN", "RED",    "MAGENTA",
                                        "YELLOW", "WHITE", "BROWN", "GREY", "BRIGHT", "FLASHING"};
constexpr int kColourOf[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 7};

int colour_word(const char* word, size_t length) {
  size_t n = length < kMaxWord ? length : kMaxWord;
  for (int i = 0; i < static_cast<int>(std::size(kColourNames)); ++i)
    if (std::strlen(kColourNames[i]) == n && strncasecmp(word, kColourNames[i], n) == 0) return i;
  return -1;
}

bool word_break(char c) { return c == ' ' || c == '\t'; }

// Cuts escape sequences out of what a plain caller receives; the state carries over between sends.
std::string without_escapes(const char* bytes, size_t n, int& state) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char c = bytes[i];
    if (state == 0) {
      if (c == '\x1b')
        state = 1;
      else
        out += c;
    } else if (state == 1) {
      state = c == '[' ? 2 : 0;
    } else if (static_cast<unsigned char>(c) >= 0x40 && static_cast<unsigned char>(c) <= 0x7E) {
      state = 0;
    }
  }
  return out;
}

// Bytes the terminal shows as glyphs that a line or a terminal also acts on: XON and XOFF are a line's
// flow control (a line that uses it swallows them), CAN and SUB end an escape sequence. A glyph that
// looks alike goes out in their place, and the screen the kit keeps shows that glyph too.
constexpr char kStandIns[][2] = {{'\x11', '<'}, {'\x13', '!'}, {'\x18', '^'}, {'\x1A', '>'}};

char stand_in(char c) {
  for (const auto& [acted_on, glyph] : kStandIns)
    if (c == acted_on) return glyph;
  return c;
}

bool needs_stand_ins(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (stand_in(bytes[i]) != bytes[i]) return true;
  return false;
}

void send_to_caller(const char* bytes, size_t n) {
  Kit& k = kit();
  if (k.capture) {
    k.capture->append(bytes, n);
  } else if (k.link) {
    k.link->send(bytes, n);
  } else {
    // Before the kit has a link (start-up messages): plain text on standard output.
    std::fwrite(bytes, 1, n, stdout);
    std::fflush(stdout);
  }
}

// Shows text with colour descriptions: runs between backquotes are sent, descriptions set the colour.
void show_coloured(const char* text) {
  const char* run = text;
  const char* p = text;
  while (*p) {
    if (*p != door::kColourDelimiter) {
      ++p;
      continue;
    }
    emit(run, static_cast<size_t>(p - run));
    const char* description = p + 1;
    if (*description == '\0') return;  // a lone backquote at the end is dropped
    od_set_attrib(od_color_config(description));
    const char* close = std::strchr(description, kColourDelimiter);
    if (!close) return;  // an unclosed description swallows the rest
    run = p = close + 1;
  }
  emit(run, static_cast<size_t>(p - run));
}

bool on_screen(int row, int column) { return row >= 1 && row <= kRows && column >= 1 && column <= kColumns; }

}  // namespace

namespace {

size_t digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

// ESC [ count final, the count left out when it is 1.
std::string csi(int count, char final) {
  return count == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(count) + final;
}
size_t csi_size(int count) { return count == 1 ? 3 : 3 + digits(count); }

std::string avatar_steps(int count, char command) {
  std::string steps;
  for (int i = 0; i < count; ++i) steps += {'\x16', command};
  return steps;
}

// The ways along a row, and what each costs: the cursor moves are chosen by their sizes before any of
// them is written out, so a game frame can weigh many of them cheaply.
enum class Along { Stay, Right, Backspaces, Left, FromTheStart };
struct AlongRow {
  Along how = Along::Stay;
  size_t size = 0;
};

AlongRow along_row(int from, int to, Graphics mode) {
  if (to == from) return {};
  if (to > from) return {Along::Right, mode == Graphics::Avatar ? 2 * static_cast<size_t>(to - from) : csi_size(to - from)};
  AlongRow best{Along::Backspaces, static_cast<size_t>(from - to)};
  if (mode == Graphics::Ansi && csi_size(from - to) < best.size) best = {Along::Left, csi_size(from - to)};
  size_t from_the_start = 1 + along_row(1, to, mode).size;
  if (from_the_start < best.size) best = {Along::FromTheStart, from_the_start};
  return best;
}

std::string along_row_codes(int from, int to, Graphics mode) {
  AlongRow way = along_row(from, to, mode);
  switch (way.how) {
    case Along::Stay:
      return {};
    case Along::Right:
      return mode == Graphics::Avatar ? avatar_steps(to - from, '\x06') : csi(to - from, 'C');
    case Along::Backspaces:
      return std::string(static_cast<size_t>(from - to), '\b');
    case Along::Left:
      return csi(from - to, 'D');
    case Along::FromTheStart:
      return "\r" + along_row_codes(1, to, mode);
  }
  return {};
}

enum class Move { Stay, Absolute, Relative, NextRow };
struct MoveWay {
  Move how = Move::Stay;
  size_t size = 0;
};

size_t absolute_size(int row, int column, Graphics mode) {
  if (mode == Graphics::Avatar) return 4;
  if (column == 1) return row == 1 ? 3 : 3 + digits(row);
  return 4 + digits(row) + digits(column);
}

MoveWay plan_move(const Cursor& s, int row, int column, Graphics mode) {
  if (s.trusted && s.row == row && s.column == column) return {};
  MoveWay best{Move::Absolute, absolute_size(row, column, mode)};
  if (!s.trusted) return best;
  size_t vertical = row == s.row ? 0 : mode == Graphics::Avatar ? 2 * static_cast<size_t>(std::abs(row - s.row)) : csi_size(std::abs(row - s.row));
  size_t relative = vertical + along_row(s.column, column, mode).size;
  if (relative < best.size) best = {Move::Relative, relative};
  // CR LF to the start of the next row (never from the bottom row, where the LF would scroll).
  if (row == s.row + 1) {
    size_t next_row = 2 + along_row(1, column, mode).size;
    if (next_row < best.size) best = {Move::NextRow, next_row};
  }
  return best;
}

}  // namespace

std::string cursor_move(const ShadowScreen& s, int row, int column, Graphics mode) {
  return cursor_move(Cursor{s.row, s.column, s.cursor_known && !s.just_wrapped}, row, column, mode);
}

size_t cursor_move_size(const Cursor& from, int row, int column, Graphics mode) {
  return plan_move(from, row, column, mode).size;
}

std::string cursor_move(const Cursor& s, int row, int column, Graphics mode) {
  switch (plan_move(s, row, column, mode).how) {
    case Move::Stay:
      return {};
    case Move::Absolute:
      if (mode == Graphics::Avatar) return {'\x16', '\x08', static_cast<char>(row), static_cast<char>(column)};
      if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
      return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    case Move::Relative: {
      std::string vertical;
      if (row < s.row) vertical = mode == Graphics::Avatar ? avatar_steps(s.row - row, '\x03') : csi(s.row - row, 'A');
      if (row > s.row) vertical = mode == Graphics::Avatar ? avatar_steps(row - s.row, '\x04') : csi(row - s.row, 'B');
      return vertical + along_row_codes(s.column, column, mode);
    }
    case Move::NextRow:
      return "\r\n" + along_row_codes(1, column, mode);
  }
  return {};
}

bool row_shifts() { return od_control.user_row_shifts && graphics() == Graphics::Ansi; }
bool margins() { return od_control.user_margins && graphics() == Graphics::Ansi; }

bool scroll_within_margins(int left, int top, int right, int bottom, int up, int right_by) {
  if (!margins() || kit().frame_depth > 0) return false;
  if (up == 0 && right_by == 0) return true;
  left = std::clamp(left, 1, kColumns - 1);
  right = std::clamp(right, left + 1, kColumns);
  top = std::clamp(top, 1, kRows - 1);
  bottom = std::clamp(bottom, top + 1, kRows);
  std::string codes = "\x1b[?69h\x1b[" + std::to_string(left) + ';' + std::to_string(right) + 's';
  if (top != 1 || bottom != kRows) codes += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
  if (up != 0) codes += "\x1b[" + std::to_string(std::abs(up)) + (up > 0 ? 'S' : 'T');
  if (right_by != 0) {
    // Each row shifts between the left margin and the right one; the cursor is home after the margins.
    std::string shift = "\x1b[" + std::to_string(std::abs(right_by)) + (right_by > 0 ? '@' : 'P');
    for (int row = top; row <= bottom; ++row)
      codes += "\x1b[" + std::to_string(row) + ';' + std::to_string(left) + 'H' + shift;
  }
  if (top != 1 || bottom != kRows) codes += "\x1b[r";
  codes += "\x1b[?69l";
  emit(codes);
  return true;
}

Graphics graphics() {
  if (!kit().link) return Graphics::Plain;
  if (od_control.user_avatar) return Graphics::Avatar;
  if (od_control.user_ansi || od_control.user_rip) return Graphics::Ansi;
  return Graphics::Plain;
}

void emit(const char* bytes, size_t n, bool remote, bool shadow) {
  if (n == 0) return;
  Kit& k = kit();
  std::string filtered;
  if (graphics() == Graphics::Plain) {
    filtered = without_escapes(bytes, n, k.plain_filter);
    bytes = filtered.data();
    n = filtered.size();
    if (n == 0) return;
  }
  // AVATAR's commands carry bytes of any value (an attribute, a count): only ANSI and plain text have
  // no byte of these but a glyph.
  if (graphics() != Graphics::Avatar && needs_stand_ins(bytes, n)) {
    filtered.assign(bytes, n);
    for (char& c : filtered) c = stand_in(c);
    bytes = filtered.data();
  }
  settle_held_frame();
  if (k.frame_depth > 0 && remote && !shadow) frame_flush();  // bytes for the caller only keep their place
  if (remote && k.frame_depth == 0 && !k.hidden) send_to_caller(bytes, n);
  if (shadow) {
    bool attrib_set = interpret(k.screen, k.emulator, bytes, n, od_control.user_avatar && k.link,
                                row_shifts() || margins(), margins());  // a terminal with margins shifts rows
    if (attrib_set && remote) k.sent_attrib = k.screen.attrib;
  }
}

}  // namespace door

using door::emit;
using door::Graphics;
using door::kit;

std::string od_ansi_colour(int from, uint8_t to) { return door::ansi_attrib_change(from, to); }

uint8_t od_color_config(const char* description) {
  uint8_t attrib = 0x07;
  int colours_seen = 0;
  const char* p = description;
  while (*p && *p != door::kColourDelimiter) {
    if (door::word_break(*p)) {
      ++p;
      continue;
    }
    const char* word = p;
    while (*p && *p != door::kColourDelimiter && !door::word_break(*p)) ++p;
    int index = door::colour_word(word, static_cast<size_t>(p - word));
    if (index == door::kBright) {
      attrib |= 0x08;
    } else if (index == door::kFlashing) {
      attrib |= 0x80;
    } else if (index >= 0) {
      int colour = door::kColourOf[index];
      if (colours_seen++ == 0)
        attrib = static_cast<uint8_t>((attrib & ~0x07) | colour);
      else
        attrib = static_cast<uint8_t>((attrib & ~0x70) | (colour << 4));
    }
  }
  return attrib;
}

void od_printf(const char* format, ...) {
  static char buffer[door::kPrintfBuffer];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return;
  door::show_coloured(buffer);
}

void od_set_attrib(int attribute) {
  if (attribute < 0) return;
  auto to = static_cast<uint8_t>(attribute);
  door::Kit& k = kit();
  switch (door::graphics()) {
    case Graphics::Plain:
      od_control.od_error = ERR_NOGRAPHICS;
      return;
    case Graphics::Avatar:
      if (k.sent_attrib != to) {
        const char command[] = {'\x16', '\x01', static_cast<char>(to)};
        emit(command, sizeof command);
      }
      break;
    case Graphics::Ansi:
      emit(door::ansi_attrib_change(k.sent_attrib, to));
      break;
  }
  k.sent_attrib = to;
}

void od_set_color(int foreground, int background) {
  if (foreground < 0 || background < 0) return;
  od_set_attrib((foreground | background << 4) & 0xFF);
}

void od_disp(const char* buffer, size_t length, bool local_echo) { emit(buffer, length, true, local_echo); }

void od_disp_str(const char* text) { emit(text, std::strlen(text)); }

void od_putch(char c) { emit(&c, 1); }

void od_repeat(char c, uint8_t count) {
  if (count == 0) return;
  if (door::graphics() == Graphics::Avatar && count > 3) {
    const char command[] = {'\x19', c, static_cast<char>(count)};
    emit(command, sizeof command);
    return;
  }
  emit(std::string(count, c));
}

void od_disp_emu(const char* text, bool remote) { emit(text, std::strlen(text), remote); }

void od_emulate(char c) { emit(&c, 1); }

bool od_send_file(const char* path) {
  // Only a regular file is a screen: a FIFO or a device in its place would hold the node for ever.
  std::FILE* file = door::read_regular_file(path);
  if (!file) {
    od_control.od_error = ERR_FILEOPEN;
    return false;
  }
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Ctrl-Z ends a DOS text file; what follows (a SAUCE record) is not for the screen.
    const void* end = std::memchr(chunk, 0x1A, n);
    if (end) n = static_cast<size_t>(static_cast<const char*>(end) - chunk);
    emit(chunk, n);
    if (end) break;
  }
  std::fclose(file);
  return true;
}

void od_clr_scr() {
  switch (door::graphics()) {
    case Graphics::Ansi:
      // ESC[2J homes the cursor on BBS terminals; the ESC[H is for terminals where it does not.
      emit(std::string("\x1b[2J\x1b[H"));
      break;
    case Graphics::Avatar:
    case Graphics::Plain:
      emit(std::string("\x0c"));
      break;
  }
}

void od_clr_line() {
  door::Kit& k = kit();
  switch (door::graphics()) {
    case Graphics::Ansi:
      emit(std::string("\x1b[K"));
      break;
    case Graphics::Avatar:
      emit(std::string("\x16\x07"));
      break;
    case Graphics::Plain: {
      // Blanks to the end of the line (short of the last column, which would wrap) and back again.
      int width = door::kColumns - k.screen.column;
      if (width <= 0) return;
      emit(std::string(static_cast<size_t>(width), ' ') + std::string(static_cast<size_t>(width), '\b'));
      break;
    }
  }
}

void od_set_cursor(int row, int column) {
  if (!door::on_screen(row, column)) {
    od_control.od_error = ERR_PARAMETER;
    return;
  }
  Graphics mode = door::graphics();
  if (mode == Graphics::Plain) {
    od_control.od_error = ERR_NOGRAPHICS;
    return;
  }
  emit(door::cursor_move(kit().screen, row, column, mode));
}
