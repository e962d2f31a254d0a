// Telegrams: the node asked for, the lines typed, and the action that carries them.
#include "sdk/nodes/telegram.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/nodes/actions.h"
#include "sdk/screens/key_wait.h"
#include "sdk/core/module.h"
#include "sdk/nodes/on_line.h"
#include "sdk/nodes/presence.h"
#include "sdk/screens/prompt_box.h"

namespace {

constexpr int kTextBytes = ActionRecord::kTextBytes;
constexpr int kAnswerLength = 21;
constexpr int kLineLength = 53;

constexpr const char* kWhichNode =
    "`Dark Green`Send a Telegram to which node (`bright green`#`dark green`), (`bright green`L`dark green`)ist or "
    "(`bright green`Q`dark green`)uit?";
constexpr const char* kTitle = "Telegram to Node %d. Blank line to quit.";
// The caller left (or the visit was killed) while the lines were typed.
constexpr const char* kNotSent = "`bright red`Nobody is on line at node %d any more:";
constexpr const char* kNotSentPrompt = "your telegram was not sent.  Press a key to continue.";

// The chat window and its three fields.
constexpr int kWindowLeft = 11;
constexpr int kWindowTop = 19;
constexpr int kWindowRight = 69;
constexpr int kWindowBottom = 23;
constexpr int kBorderColour = 2;
constexpr int kTitleColour = 10;
constexpr int kInsideColour = 2;
constexpr int kFieldRow = 20;
constexpr int kFieldColumn = 12;
constexpr uint8_t kFieldAttrib = 3;
constexpr uint8_t kFieldHighlight = 0x21;
constexpr char kFieldBlank = static_cast<char>(177);
constexpr char kFieldFormat[] = "?????????????????????????????????????????????????????";  // any character
static_assert(sizeof kFieldFormat == kLineLength + 1);

// The first line: "`Bright Green`<name>`Dark Green` : <text>\n\r".
constexpr const char* kFirstLineName = "`Bright Green`";
constexpr const char* kFirstLineText = "`Dark Green` : ";
constexpr const char* kLineEnd = "`Dark Green`\n\r";
constexpr const char* kPlainIntroduction =
    "`Bright Green`You may enter three lines of chat at a time.\n\rSimply press enter if you don't want to enter "
    "a line.\n\r";

// Into a 120-byte text: what does not fit is cut (the lines typed here always fit).
void set_text(char* text, const std::string& value) {
  size_t length = std::min(value.size(), static_cast<size_t>(kTextBytes - 1));
  std::memcpy(text, value.data(), length);
  text[length] = '\0';
}

bool is_any(const char* answer, const char* a, const char* b) {
  return ::strcasecmp(answer, a) == 0 || ::strcasecmp(answer, b) == 0;
}

// One field of the window; false when the caller cancelled it or left it empty.
bool edit_line(char (&line)[kLineLength + 1], int number) {
  int result = od_edit_str(line, kFieldFormat, kFieldRow + number, kFieldColumn, kFieldAttrib, kFieldHighlight,
                           kFieldBlank, EDIT_FLAG_EDIT_STRING | EDIT_FLAG_ALLOW_CANCEL | EDIT_FLAG_AUTO_ENTER);
  return result == EDIT_RETURN_ACCEPT && line[0] != '\0';
}

void chat_lines_in_window(char* const texts[3], char first_key, const char* name, const char* title) {
  char lines[3][kLineLength + 1] = {};
  void* window = od_window_create(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, title, kBorderColour,
                                  kTitleColour, kInsideColour, 0);
  if (first_key) lines[0][0] = first_key;
  // The lines after the first stand under its text: as far in as "name : ".
  const std::string indent(std::strlen(name) + 3, ' ');
  for (int i = 0; i < 3 && edit_line(lines[i], i); ++i) {
    if (i == 0) {
      set_text(texts[0], std::string(kFirstLineName) + name + kFirstLineText + lines[0] + "\n\r");
    } else {
      set_text(texts[i], indent + lines[i] + kLineEnd);
    }
  }
  if (window) od_window_remove(window);
}

void chat_lines_plain(char* const texts[3]) {
  od_printf("%s", kPlainIntroduction);
  char line[kLineLength + 1];
  for (int i = 0; i < 3; ++i) {
    od_printf(" %d - ", i + 1);
    od_input_str(line, kLineLength, ' ', 127);
    set_text(texts[i], line);
    if (line[0] == '\0') return;
  }
}

void send_to(int node) {
  char title[64];
  std::snprintf(title, sizeof title, kTitle, node);
  char text1[kTextBytes], text2[kTextBytes], text3[kTextBytes];
  GetChatLines(text1, text2, text3, 0, igm().player.plain_name, title);
  if (text1[0] == '\0') return;
  if (SendAction(text1, text2, text3, ActionChanges{}, node, MODE_NODES, 0, 0) > 0) return;
  // An append that gave up on a held file has told the caller why; a caller who left has not.
  if (NodeOnLine(node)) return;
  std::snprintf(igm().prompt, sizeof igm().prompt, kNotSent, node);
  PromptBox(igm().prompt, kNotSentPrompt, "ANY", PROMPT_MIDDLE);
}

}  // namespace

void GetChatLines(char* text1, char* text2, char* text3, char first_key, const char* name, const char* title) {
  char* const texts[3] = {text1, text2, text3};
  for (char* text : texts) text[0] = '\0';
  if (od_control.user_ansi || od_control.user_avatar || od_control.user_rip) {
    chat_lines_in_window(texts, first_key, name ? name : "", title ? title : "");
  } else {
    chat_lines_plain(texts);
  }
}

void SendTelegram() {
  unsigned char before_list[sizeof igm().screen];
  bool listed = false;
  for (;;) {
    char answer[kAnswerLength + 1] = {};
    PromptString(kWhichNode, answer, kAnswerLength, ' ', 127, PROMPT_BOTTOM);
    if (is_any(answer, "LIST", "L")) {
      ListOnLine();
      // The screen before the first list is the one to give back, however often the list is shown.
      if (!listed) std::memcpy(before_list, igm().screen, sizeof before_list);
      listed = true;
      continue;
    }
    if (answer[0] == '\0' || is_any(answer, "QUIT", "Q")) break;
    if (CheckInput(answer, 1, 0) != 0) {
      od_printf("\n\r");
      g_pause();
      od_printf("\n\r");
      continue;
    }
    // The node CheckInput found: for a name, the number read from the answer would be 0.
    send_to(igm().opponent_node);
    break;
  }
  if (listed) od_restore_screen(before_list);
}
