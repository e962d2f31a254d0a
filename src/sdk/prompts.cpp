#include "sdk/prompts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "door/door.h"
#include "sdk/globals.h"
#include "sdk/player.h"

IdleWork idle_work;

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
constexpr const char* kAmountTitle = "Enter an Amount";

constexpr int kAmountDigits = 9;
constexpr const char* kNotEnoughGold = "You must have enough gold on hand, and the amount can not be zero.";
constexpr const char* kNotEnoughGems = "You must have enough gems on hand, and the amount can not be zero.";
constexpr const char* kPressAnyKey = "Press any key to continue";

constexpr int kPauseIndent = 25;
constexpr const char* kPauseText = "`dark green`< `bright green`Press any key to continue`dark green` >";

// The 15-bit generator's state (a 64-bit linear congruential generator; its top bits are the output).
uint64_t rand_state = 0x853c49e6748fea9bULL;

char upper(char key) {
  return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
}

bool graphical_caller() { return od_control.user_ansi || od_control.user_rip; }

bool any_key(const char* keys) { return strcasecmp(keys, "ANY") == 0; }

void take_actions() {
  if (idle_work.take_actions) idle_work.take_actions();
}

void life_watch() {
  if (idle_work.life_watch) idle_work.life_watch();
}

// One pass of GetMenu's wait, after its key poll: actions on every third pass, the life watch on each.
void upkeep_pass(unsigned pass) {
  if (pass % 3 == 0) take_actions();
  life_watch();
}

// The frame a prompt is shown in. ANSI and RIP callers get a window at the prompt's place, which
// gives back what it covered; other callers have the whole screen saved and restored around it.
class PromptFrame {
 public:
  PromptFrame(const char* title, int position)
      : windowed_(graphical_caller()), top_(position == 0 ? kBoxTopMiddle : kBoxTopBottom) {
    if (windowed_) {
      window_ = od_window_create(kBoxLeft, top_, kBoxRight, top_ + 3, title, kBorderAttrib, kTitleAttrib,
                                 kInsideAttrib, 0);
    }
    // Without a window (a plain caller, or none could be made) the screen is kept whole instead.
    if (!window_) od_save_screen(screen);
  }
  ~PromptFrame() {
    if (window_) {
      od_window_remove(window_);
    } else {
      od_restore_screen(screen);
    }
  }
  PromptFrame(const PromptFrame&) = delete;
  PromptFrame& operator=(const PromptFrame&) = delete;

  bool windowed() const { return windowed_; }

  // Line 1 or 2 of the box, in cyan unless its own colour codes say otherwise; callers without a
  // window get it where the cursor stands. The text may hold colour codes but is never a format:
  // callers put their values in before.
  void line(int number, const char* text) const {
    if (windowed_) {
      od_set_attrib(kTextAttrib);
      place(number);
    }
    od_printf("%s", text);
  }
  // The cursor to line 1 or 2, ready for input there; what is typed shows in the colour the prompt
  // left.
  void place(int number) const { od_set_cursor(top_ + number, kTextColumn); }

 private:
  bool windowed_;
  int top_;
  void* window_ = nullptr;
};

// Reads the digits of an amount in a box; empty input gives 0.
int32_t read_amount(const char* line1, const char* line2) {
  char digits[20] = {};
  {
    PromptFrame frame(kAmountTitle, 0);
    frame.line(1, line1);
    frame.line(2, line2);
    od_input_str(digits, kAmountDigits, '0', '9');
  }
  return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
}

// 0 to n from one draw of the generator, in single precision as the events expect; n itself also
// gets the generator's top value.
template <typename Int>
Int scaled_draw(Int n) {
  float r = static_cast<float>(g_rand15()) / 32767.0f * static_cast<float>(static_cast<int64_t>(n) + 1);
  double whole = std::trunc(static_cast<double>(r));
  if (whole >= static_cast<double>(n)) return n;
  return static_cast<Int>(whole);
}

}  // namespace

void NodeUpkeep() {
  take_actions();
  life_watch();
}

char GetMenu() {
  while (od_get_key(false) != 0) {
  }
  char key = 0;
  if (polltime == 0) {
    while (key == 0) key = od_get_key(true);
    NodeUpkeep();
    return upper(key);
  }
  for (unsigned pass = 0; key == 0; ++pass) {
    key = od_get_key(false);
    upkeep_pass(pass);
    // A key in hand is answered at once; otherwise wait for one, at most polltime ms. (A named
    // multitasker needs no time slice given back here: the wait itself leaves the processor idle.)
    if (key == 0) od_wait_key(polltime);
  }
  return upper(key);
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

int32_t GetAmount(const char* line1, const char* line2, int kind) {
  int32_t amount = read_amount(line1, line2);
  if (kind != AMOUNT_GOLD && kind != AMOUNT_GEMS) return amount;

  bool gold = kind == AMOUNT_GOLD;
  int32_t on_hand = gold ? player.gold : player.gems;
  if (amount == 0 || amount > on_hand) {
    PromptBox(gold ? kNotEnoughGold : kNotEnoughGems, kPressAnyKey, "ANY", 0);
    return 0;
  }
  if (gold) {
    player.gold -= amount;
  } else {
    player.gems = static_cast<int16_t>(player.gems - amount);
  }
  WritePlayerInfo(player, player.account, 0);
  return amount;
}

void g_pause() {
  od_repeat(' ', kPauseIndent);
  od_printf("%s", kPauseText);
  od_get_key(true);
  od_printf("\n\r");
}

void g_srand(uint32_t seed) { rand_state = seed; g_rand15(); }

int g_rand15() {
  rand_state = rand_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<int>((rand_state >> 49) & 0x7FFF);
}

int16_t g_rand(int16_t n) { return scaled_draw<int16_t>(n); }

int32_t l_rand(int32_t n) { return scaled_draw<int32_t>(n); }
