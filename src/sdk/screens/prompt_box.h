// Boxed prompts: a framed window at the prompt's place for ANSI and RIP callers, the whole screen kept
// and given back for the others.
#pragma once

#include <functional>

// Where a box stands.
enum PromptPlace : int { PROMPT_MIDDLE = 0, PROMPT_BOTTOM = 1 };

// The frame a prompt is shown in; what it covered comes back when it closes. Each frame keeps its own
// copy of the screen, so a prompt opened while another waits gives back the right screen.
class PromptFrame {
 public:
  PromptFrame(const char* title, int position);
  ~PromptFrame();
  PromptFrame(const PromptFrame&) = delete;
  PromptFrame& operator=(const PromptFrame&) = delete;

  bool windowed() const { return windowed_; }
  // Line 1 or 2 of the box, in cyan unless its own colour codes say otherwise; callers without a
  // window get it where the cursor stands. The text may hold colour codes but is never a format.
  void line(int number, const char* text) const;
  // The cursor to line 1 or 2, ready for input there; what is typed shows in the colour the prompt left.
  void place(int number) const;

 private:
  bool windowed_;
  int top_;
  void* window_ = nullptr;
  unsigned char saved_screen_[4000] = {};
};

// Boxed two-line prompt titled "Make your choice"; keys is "ANY" or the list of accepted keys.
// position PROMPT_MIDDLE puts the box in the middle, anything else at the bottom. Returns the key chosen.
char PromptBox(const char* line1, const char* line2, const char* keys, int position);
// The box PromptBox shows, its answer had from `answer` instead of the caller while it stands: what the
// caller saw of a prompt whose answer comes from elsewhere (a game played again from its keys, or
// followed as another node plays it). Returns the answer.
char ShowPromptBox(const char* line1, const char* line2, int position, const std::function<char()>& answer);
// Boxed prompt titled "Answer" that reads a line of at most maxlength characters from lowest to
// highest into buffer (which holds maxlength + 1 bytes).
void PromptString(const char* prompt_text, char* buffer, int maxlength, unsigned char lowest,
                  unsigned char highest, int position);
