#include "tournament/events/event_frame.h"

#include <cstdint>
#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "tournament/powers.h"
#include "tournament/events/replay_file.h"
#include "tournament/score_screens.h"

namespace {

// A box's two lines; the line that shows a price is a format.
struct BoxText {
  const char* line1;
  const char* line2;
};

constexpr BoxText kRentOffer = {
    "You would look real silly joining this event...",
    "You don't have a horse!  Want to rent one for `bright cyan`%ld`cyan` (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)?"};
constexpr BoxText kRentTooPoor = {"Who are you fooling?  You don't have enough for the rent!",
                                  "Press any key to hurry away"};
constexpr BoxText kFeeAsked = {
    "You must pay a fee of `bright cyan`%ld`cyan` gold to participate in this event.",
    "Do you pay the fee (`bright cyan`Y`cyan`/`bright cyan`n`cyan`) or `bright cyan`q`cyan`)uit?"};
constexpr BoxText kFeeTooPoor = {"You do not have enough gold on hand to cover the entry fee!",
                                 "Come back when you have enough gold.  Press any key"};

constexpr const char* kNoAnsiApology[] = {
    "Sorry, but this game requires the use of ANSI graphics, please\n\r",
    "enjoy the rest of The Realm of Kelmora\n\r\n\r",
};

constexpr const char* kFeeForLostScore = "The entry fee of %ld gold for %s was taken, but the score %d could not be recorded";

bool is_enter(char key) { return key == '\r' || key == '\n'; }

PlayerRecord& caller() { return igm().player; }

// A caller without a horse rents one for this entry (the record's horse is not changed).
bool rent_horse() {
  if (caller().horse == 1) return true;
  int32_t price = HorseRent(caller().level);
  std::string offer = format_string(kRentOffer.line2, static_cast<long>(price));
  if (PromptBox(kRentOffer.line1, offer.c_str(), "YN\n\r", PROMPT_MIDDLE) == 'N') return false;
  if (caller().gold < price) {
    PromptBox(kRentTooPoor.line1, kRentTooPoor.line2, "ANY", PROMPT_MIDDLE);
    return false;
  }
  caller().gold -= price;
  return true;
}

void show_instructions(const EventIntro& intro) {
  if (intro.instructions_for_everyone || od_control.user_ansi || od_control.user_rip) {
    g_send_file(intro.instruction_screen);
    od_get_key(true);
    return;
  }
  g_clr_scr();
  for (const char* line : intro.plain_instructions) od_printf("%s", line);
  g_pause();
}

// A caller without ANSI cannot play: the fee goes back with the apology, and the fee is asked again.
void refuse_without_ansi() {
  caller().gold += EntryFee(caller().level);
  g_clr_scr();
  for (const char* line : kNoAnsiApology) od_printf("%s", line);
  g_pause();
}

// The closing box over the game's last picture. False when the caller left with Q.
bool close_game(const ClosingBox& box, const GameResult& result) {
  if (box.wait_ms > 0) mswait(box.wait_ms);
  return PromptBox(result.score_line.c_str(), box.prompt, box.keys, PROMPT_MIDDLE) != 'Q';
}

}  // namespace

int32_t EntryFee(int16_t level) {
  double fee = 10.0 * power_of_two(level - 1);
  return fee >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(fee);
}

int32_t HorseRent(int16_t level) { return static_cast<int16_t>((level - 1) ^ 200); }

int QarnAirEntryFee() {
  int32_t fee = EntryFee(caller().level);
  std::string asked = format_string(kFeeAsked.line1, static_cast<long>(fee));
  char key = PromptBox(asked.c_str(), kFeeAsked.line2, "YNQ\r\n", PROMPT_MIDDLE);
  if (key != 'Y' && !is_enter(key)) return 0;
  if (caller().gold < fee) {
    PromptBox(kFeeTooPoor.line1, kFeeTooPoor.line2, "ANY", PROMPT_MIDDLE);
    return 0;
  }
  caller().gold -= fee;
  return 1;
}

int IntroduceEvent(const EventIntro& intro) {
  g_clr_scr();
  g_send_file(intro.screen);
  if (od_control.user_ansi) od_set_cursor(intro.text_row, 1);
  if (intro.horse_needed && !rent_horse()) return 0;
  if (od_control.user_ansi && intro.text_row_after_rent > 0) od_set_cursor(intro.text_row_after_rent, 1);
  od_printf("%s", intro.text);
  od_printf("%s", intro.question);
  char key = GetMenu();
  if (intro.blank_line_after_answer) od_printf("\n\r");
  if (key == 'Q') return 0;
  if (key == 'Y') show_instructions(intro);
  return 1;
}

void PlayEvent(const Event& event) {
  const EventFrame& frame = *event.frame;
  if (IntroduceEvent(frame.intro) != 1) return;
  for (;;) {
    if (QarnAirEntryFee() != 1) return;
    EventNumber table = frame.choose_table ? frame.choose_table() : event.number;
    if (frame.needs_ansi && !od_control.user_ansi) {
      refuse_without_ansi();
      continue;
    }
    GameRecord record;  // kept beside the table when the score takes a place in it
    GameResult result = RecordGame(frame.play, table, record);
    if (!result.record || !close_game(frame.closing, result)) return;
    auto keep_replay = [&](const EventTable& before, const EventTable& after) {
      KeepReplays(table, before, after, caller().account, record, frame.rules);
    };
    // The fee stays paid: the sysop finds in the log what the caller paid for a game left unrecorded.
    auto log_lost_score = [&] {
      log_line(kFeeForLostScore, static_cast<long>(EntryFee(caller().level)), event.title(table), result.score);
    };
    // The fee reaches the record before the score reaches its table: a node killed in between keeps
    // the fee without the score, never the score without its fee.
    if (igm().read_lord) WritePlayerInfo(caller(), igm().lord.account, SOURCE_PLAYER);
    UpdateQarnAirScores(table, result.score, event.title(table), keep_replay, log_lost_score);
    g_clr_scr();
  }
}
