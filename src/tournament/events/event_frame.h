// The frame every event runs in: the introduction (with the horse rent for the joust and the horse
// race), the entry fee for each game, the ANSI check, the game, the closing score box and the score's
// way into the event's table. An event plugs in two things:
//
//   - its EventIntro: the pictures, the introduction lines and the marshall's question;
//   - its game: a function that shows its own start prompt, plays, and returns a GameResult.
//
// and then is no more than
//
//   int  JoustInit() { return IntroduceEvent(kJoustIntro); }
//   void Joust()     { PlayEvent(kJoust); }
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The question most events ask after their introduction.
inline constexpr const char* kMarshallAsks =
    "`green`The marshall asks, \"Do you need instructions (`bright green`y`green`/`bright green`N`green`) or "
    "`bright green`q`green`)uit?";
// What a caller without ANSI or RIP reads on asking for instructions, unless the event says more.
inline constexpr const char* kRequiresAnsi[] = {"This game requires ANSI\n\r"};

struct EventIntro {
  const char* screen;                      // the introduction picture
  const char* instruction_screen;          // shown for Y
  std::span<const char* const> lines;      // the introduction text, the question last
  bool horse_needed = false;               // rent one to a caller who has none
  int text_row = 1;                        // ANSI callers: the row the text starts on (before the rent)
  int text_row_after_rent = 0;             // the row after the rent (0: the cursor is not placed again)
  std::span<const char* const> plain_instructions = kRequiresAnsi;
  bool instructions_for_everyone = false;  // the instruction screen also for callers without ANSI
  bool blank_line_after_answer = false;    // a line feed after the question's key
};

// How one game ended.
struct GameResult {
  bool played = false;     // false: the caller quit at the start prompt; nothing is recorded, the event ends
  int16_t score = 0;
  std::string score_line;  // the event's total-score text, for the closing box
};

struct EventFrame {
  EventIntro intro;
  int16_t event_number = 0;               // the table the scores go to
  int16_t (*choose_event)() = nullptr;    // asked after each fee when the event has several tables
  bool needs_ansi = true;                 // false: the game also plays in plain text
  GameResult (*play)(int16_t event_number) = nullptr;
};

// The introduction: 1 to go on to the fee, 0 when the caller quits or cannot rent the horse.
int IntroduceEvent(const EventIntro& intro);
// The event from its introduction until the caller leaves it: fee, game, closing box, score, again.
void PlayEvent(const EventFrame& event);

// The usual start prompt: clears the screen and shows the background (none: the prompt stands over the
// screen as it is), then the box with the keys Enter, Q and space. False when the caller chose Q.
bool StartPrompt(const char* background, const char* line1, const char* line2, int position);

// 10 x 2^(level - 1) gold, for every game.
int32_t EntryFee(int16_t level);
// (level - 1) exclusive-or 200: the price of a horse for one entry.
int32_t HorseRent(int16_t level);
// Asks for the fee and takes it from the caller's gold: 1 paid, 0 declined or not enough gold.
int QarnAirEntryFee();
