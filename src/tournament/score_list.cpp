#include "tournament/score_list.h"

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"

namespace {

constexpr uint8_t kRuleLength = 75;
constexpr char kRuleGraphic = '\xC4';  // a single horizontal line
constexpr const char* kPlaceFormat =
    "   `bright green`%3d`green`) - `bright white`%-20.20s`green` - `bright cyan`%d`green`\n\r";
constexpr const char* kNotedPlaceFormat =
    "   `bright green`%3d`green`) - `bright white`%-20.20s`green` - `bright cyan`%-6d`green`%s\n\r";
constexpr const char* kNoParticipant = "No Participant";

// The plain name of the player on an account, read afresh so a changed name shows; empty when LORD's
// player file does not hold the account.
const char* listed_name(int16_t account) {
  if (GetListedPlayerInfo(igm().opponent, account) != 0) return "";
  return igm().opponent.plain_name;
}

}  // namespace

void BeginScoreList(const char* title, const char* heading_format) {
  g_clr_scr();
  g_send_file("SCORLIST");
  od_printf("\n\r");
  od_printf("%s", title);
  od_printf(heading_format, "Rank", "Name", "Score");
  od_printf("`dark green`");
  od_repeat(od_control.user_ansi || od_control.user_avatar ? kRuleGraphic : '-', kRuleLength);
  od_printf("\n\r");
}

void ShowScoreListPlace(int place, int16_t account, int value, const char* note) {
  const char* name = value == 0 ? kNoParticipant : listed_name(account);
  if (note) {
    od_printf(kNotedPlaceFormat, place, name, value, note);
    return;
  }
  od_printf(kPlaceFormat, place, name, value);
}

void EndScoreList() {
  od_printf("\n\r");
  g_pause();
}
