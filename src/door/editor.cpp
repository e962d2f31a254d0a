// The line editors: od_input_str, the plain echoed line, and od_edit_str, the field editor.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "door/door.h"
#include "door/kit.h"

namespace {

constexpr char kEscape = '\x1b';
constexpr int64_t kSequenceWaitMs = 100;  // how long the rest of an escape sequence may lag behind ESC

// Keys the field editor acts on besides text.
enum class Edit { None, Accept, Cancel, Backspace, Delete, Left, Right, Home, End, Clear, Text };

// Only characters that show as themselves may go into a field: a control code in a stored line would act
// on the next terminal that shows it.
bool typeable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

bool fits_mask(char mask, unsigned char c) {
  switch (mask) {
    case '9': return std::isdigit(c) != 0;
    case 'A': return std::isalpha(c) != 0;
    default: return typeable(c);
  }
}

// The next key if it follows at once (a terminal sends an escape sequence in one go).
char key_soon() {
  char key = od_get_key(false);
  if (key) return key;
  door::kit_wait(door::kit_clock().monotonic_ms() + kSequenceWaitMs, true);
  return od_get_key(false);
}

// Reads what follows an ESC: a cursor-key sequence, or nothing (ESC alone).
Edit escape_sequence() {
  char introducer = key_soon();
  if (introducer != '[' && introducer != 'O') {
    if (introducer) door::kit().pending_keys.insert(0, 1, introducer);  // a key of its own
    return Edit::Cancel;
  }
  std::string parameters;
  for (;;) {
    char c = key_soon();
    if (!c) return Edit::None;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == ';') {
      parameters += c;
      continue;
    }
    switch (c) {
      case 'D': return Edit::Left;
      case 'C': return Edit::Right;
      case 'H': return Edit::Home;
      case 'F': return Edit::End;
      case '~':
        if (parameters == "1" || parameters == "7") return Edit::Home;
        if (parameters == "4" || parameters == "8") return Edit::End;
        if (parameters == "3") return Edit::Delete;
        return Edit::None;
      default: return Edit::None;  // up, down, function keys: nothing to do in one line
    }
  }
}

Edit classify(char key) {
  switch (key) {
    case '\r': case '\n': return Edit::Accept;
    case '\b': return Edit::Backspace;
    case kEscape: return escape_sequence();
    case '\x13': return Edit::Left;   // Ctrl-S
    case '\x04': return Edit::Right;  // Ctrl-D
    case '\x19': return Edit::Clear;  // Ctrl-Y
    default: return typeable(static_cast<unsigned char>(key)) ? Edit::Text : Edit::None;
  }
}

// One field on the screen: its place, its mask, what it holds and where the cursor is.
class Field {
 public:
  Field(int row, int column, const char* format, char blank)
      : row_(row), column_(column), format_(format), width_(static_cast<int>(std::strlen(format))), blank_(blank) {}

  int width() const { return width_; }
  std::string text;
  int pos = 0;

  // Draws positions [from, to) in the attribute and puts the cursor at pos.
  void draw(int from, int to, uint8_t attrib) const {
    to = std::min(to, width_);
    if (from < to) {
      od_set_cursor(row_, column_ + from);
      od_set_attrib(attrib);
      std::string cells;
      bool avatar = door::graphics() == door::Graphics::Avatar;
      for (int i = from; i < to; ++i) {
        auto c = static_cast<unsigned char>(i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : blank_);
        cells += static_cast<char>(door::drawable(c, avatar));
      }
      od_disp(cells.data(), cells.size(), true);
    }
    od_set_cursor(row_, column_ + std::min(pos, width_ - 1));
  }
  bool insert(char c) {
    if (static_cast<int>(text.size()) >= width_ || !fits_mask(format_[pos], static_cast<unsigned char>(c))) return false;
    text.insert(static_cast<size_t>(pos), 1, c);
    ++pos;
    return true;
  }

 private:
  int row_, column_;
  const char* format_;
  int width_;
  char blank_;
};

bool refuse(int error) {
  od_control.od_error = error;
  return false;
}

bool field_allowed(const char* buffer, const char* format, int row, int column) {
  if (!buffer || !format || !*format) return refuse(ERR_PARAMETER);
  int width = static_cast<int>(std::strlen(format));
  if (row < 1 || row > door::kRows || column < 1 || column + width - 1 > door::kColumns) return refuse(ERR_PARAMETER);
  // The bottom-right cell is never written: some terminals scroll when it is.
  if (row == door::kRows && column + width - 1 == door::kColumns) return refuse(ERR_PARAMETER);
  if (door::graphics() == door::Graphics::Plain) return refuse(ERR_NOGRAPHICS);
  return true;
}

}  // namespace

void od_input_str(char* buffer, int length, unsigned char lowest, unsigned char highest) {
  if (!buffer) return;
  std::string text;
  for (;;) {
    char key = od_get_key(true);
    if (key == 0 || key == '\r' || key == '\n') break;  // 0: the caller is gone
    if (key == kEscape) {
      escape_sequence();  // cursor keys have nothing to do in a plain line
      continue;
    }
    if (key == '\b') {
      if (!text.empty()) {
        text.pop_back();
        od_disp_str("\b \b");
      }
      continue;
    }
    auto c = static_cast<unsigned char>(key);
    if (c < lowest || c > highest || static_cast<int>(text.size()) >= length) continue;
    text += key;
    od_putch(key);
  }
  od_disp_str("\r\n");
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

int od_edit_str(char* buffer, const char* format, int row, int column, uint8_t normal_attrib,
                uint8_t highlight_attrib, char blank_char, unsigned flags) {
  if (!field_allowed(buffer, format, row, column)) return EDIT_RETURN_ERROR;
  Field field(row, column, format, blank_char);
  const std::string original(buffer, (flags & EDIT_FLAG_EDIT_STRING) ? strnlen(buffer, static_cast<size_t>(field.width())) : 0);
  field.text = original;
  field.pos = static_cast<int>(field.text.size());
  field.draw(0, field.width(), highlight_attrib);

  auto finish = [&](const std::string& text, int result) {
    field.text = text;
    field.pos = static_cast<int>(text.size());
    field.draw(0, field.width(), normal_attrib);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return result;
  };

  for (;;) {
    char key = od_get_key(true);
    if (key == 0) return finish(original, EDIT_RETURN_ERROR);  // the caller is gone
    int before = static_cast<int>(field.text.size());
    int redraw_from = field.width();
    switch (classify(key)) {
      case Edit::Accept:
        return finish(field.text, EDIT_RETURN_ACCEPT);
      case Edit::Cancel:
        if (flags & EDIT_FLAG_ALLOW_CANCEL) return finish(original, EDIT_RETURN_CANCEL);
        break;
      case Edit::Backspace:
        if (field.pos > 0) {
          field.text.erase(static_cast<size_t>(--field.pos), 1);
          redraw_from = field.pos;
        }
        break;
      case Edit::Delete:
        if (field.pos < before) {
          field.text.erase(static_cast<size_t>(field.pos), 1);
          redraw_from = field.pos;
        }
        break;
      case Edit::Left: field.pos = std::max(0, field.pos - 1); break;
      case Edit::Right: field.pos = std::min(before, field.pos + 1); break;
      case Edit::Home: field.pos = 0; break;
      case Edit::End: field.pos = before; break;
      case Edit::Clear:
        field.text.clear();
        field.pos = 0;
        redraw_from = 0;
        break;
      case Edit::Text:
        if (field.insert(key)) redraw_from = field.pos - 1;
        break;
      case Edit::None:
        break;
    }
    int after = static_cast<int>(field.text.size());
    field.draw(redraw_from, std::max(before, after), highlight_attrib);
    if ((flags & EDIT_FLAG_AUTO_ENTER) && after == field.width() && after > before)
      return finish(field.text, EDIT_RETURN_ACCEPT);
  }
}
