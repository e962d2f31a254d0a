// Prompt boxes. ANSI and RIP callers get a window at the prompt's place, which gives back what it
// covered; other callers have the whole screen saved and restored around the prompt.
#include "sdk/screens/prompt_box.h"

#include <strings.h>

#include <cstring>

#include "door/door.h"
#include "sdk/screens/key_wait.h"

namespace {

// Prompt window geometry: columns 5 to 75, four rows in the middle or at the bottom.
constexpr int kBoxLeft = 5;
constexpr int kBoxRight = 75;
constexpr int kBoxTopMiddle = 10;
constexpr int kBoxTopBottom = 20;
constexpr int kTextColumn = 7;
constexpr int kBorderAttrib = 0x09;
constexpr int kTitleAttrib = 0x0B;
constexpr int kInsideAttrib = 0x00;
constexpr int kTextAttrib = 0x03;

constexpr const char* kChoiceTitle = "Make your choice";
constexpr const char* kAnswerTitle = "Answer";

bool graphical_caller() { return od_control.user_ansi || od_control.user_rip; }

bool any_key(const char* keys) { return strcasecmp(keys, "ANY") == 0; }

}  // namespace

PromptFrame::PromptFrame(const char* title, int position)
    : windowed_(graphical_caller()), top_(position == PROMPT_MIDDLE ? kBoxTopMiddle : kBoxTopBottom) {
  if (windowed_) {
    window_ = od_window_create(kBoxLeft, top_, kBoxRight, top_ + 3, title, kBorderAttrib, kTitleAttrib,
                               kInsideAttrib, 0);
  }
  // Without a window (a plain caller, or none could be made) the screen is kept whole instead.
  if (!window_) od_save_screen(saved_screen_);
}

PromptFrame::~PromptFrame() {
  if (window_) {
    od_window_remove(window_);
  } else {
    od_restore_screen(saved_screen_);
  }
}

void PromptFrame::line(int number, const char* text) const {
  if (windowed_) {
    od_set_attrib(kTextAttrib);
    place(number);
  }
  od_printf("%s", text);
}

void PromptFrame::place(int number) const { od_set_cursor(top_ + number, kTextColumn); }

char ShowPromptBox(const char* line1, const char* line2, int position, const std::function<char()>& answer) {
  PromptFrame frame(kChoiceTitle, position);
  frame.line(1, line1);
  frame.line(2, line2);
  return answer();
}

char PromptBox(const char* line1, const char* line2, const char* keys, int position) {
  PromptFrame frame(kChoiceTitle, position);
  frame.line(1, line1);
  frame.line(2, line2);
  if (!frame.windowed()) {
    // Plain callers answer through the kit: "ANY" keys come back as typed.
    return any_key(keys) ? od_get_key(true) : od_get_answer(keys);
  }
  char key = GetMenu();
  if (any_key(keys)) return key;
  while (std::strchr(keys, key) == nullptr) key = GetMenu();
  return key;
}

void PromptString(const char* prompt_text, char* buffer, int maxlength, unsigned char lowest,
                  unsigned char highest, int position) {
  PromptFrame frame(kAnswerTitle, position);
  frame.line(1, prompt_text);
  if (frame.windowed()) frame.place(2);
  od_input_str(buffer, maxlength, lowest, highest);
}
