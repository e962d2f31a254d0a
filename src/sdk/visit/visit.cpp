// The start of a visit around LORD's hand-over file, and its end, whatever ends it.
#include "sdk/visit/visit.h"

#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/chat_action.h"
#include "sdk/core/config.h"
#include "sdk/files/files.h"
#include "sdk/core/module.h"
#include "sdk/visit/handover.h"
#include "sdk/screens/info.h"
#include "sdk/nodes/life_watch.h"
#include "sdk/core/log_line.h"
#include "sdk/records/player.h"
#include "sdk/records/playerlist.h"
#include "sdk/nodes/presence.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "sdk/items/spells.h"

namespace {

constexpr unsigned char kWindowBorders[8] = {0xDA, 0xC4, 0xB7, 0xB3, 0xD4, 0xBC, 0xCD, 0xBA};

// The host game's daily counters start afresh on the first visit of its day.
void reset_daily_counters() {
  if (igm().player.counters_day != igm().player.last_stat_day) {
    igm().player.daily_value1 = 0;
    igm().player.daily_value2 = 0;
    igm().player.daily_value3 = 0;
    igm().player.daily_value4 = 0;
    igm().player.resurrections_today = 0;
  }
  igm().player.counters_day = igm().player.last_stat_day;
}

// Sends Ctrl-E and waits half a second; true, with the answer discarded, when the terminal answered.
// The kit asks the terminal what it is in the same half second (its answer is no key).
bool terminal_answers_enq() {
  od_clear_keybuffer();
  od_ask_terminal();
  od_putch('\x05');
  mswait(500);
  if (od_get_key(false) == 0) return false;
  while (od_get_key(false) != 0) {
  }
  return true;
}

// From the kit's start on, LORD's files are where BBSDir says. A folder without LORD's player file is no
// LORD directory: the visit ends before anything is written there (no record, no hand-over file), and
// LORD's own hand-over file stays as LORD wrote it.
void require_player_file(const std::string& command_line_directory) {
  std::string path = host_file(od_control.info_path + "PLAYER.DAT");
  if (file_exists(path)) return;
  od_printf("`bright red`ERROR OPENING %s\n\r", path.c_str());
  if (od_control.info_path != command_line_directory)
    od_printf("`bright red`BBSDir in KELMORA.CFG must name LORD's directory.\n\r");
  log_line("ERROR Opening: %s", path.c_str());
  igm().read_lord = 0;  // nothing goes back to a folder that is not LORD's
  od_exit(1, false);
}

}  // namespace

// A terminal that answers Ctrl-E is told why menus may be slow for it.
void AnswerbackTest() {
  od_printf("`cyan`Beginning test for correct Terminal Setup.  Please do NOT touch the keyboard.\n\r");
  if (!terminal_answers_enq()) return;
  // The clear comes before `answered` is set: a RIP caller's key pad is not yet followed by the
  // pause that swallows keys, so a key typed while the warning is read still ends it.
  g_clr_scr();
  static const char* const kWarning[] = {
      "\r\n`Bright red flashing`*** ATTENTION ***`Bright white`\r\n",
      "\r\nThe Realm of Kelmora uses Ctrl-E (ENQ) or the 'club' card symbol in ANSIs.",
      "\r\nYour terminal responded to this control character with an answerback string.",
      "\r\nYou will need to disable all Ctrl-E (ENQ) answerback strings (Including the",
      "\r\nCompuserve Quick B transfers) if you wish to play this game without any",
      "\r\nproblems.  Some problems you may encounter are scrolling menus, and",
      "\r\nother erratic behavior.",
  };
  static const char* const kSlowMenus[] = {
      "\r\nThis program will attempt to slow up menus to account for",
      "\r\nyour terminal sending unwanted information.",
      "\r\n\r\n`green`Press any key to continue...",
  };
  for (const char* line : kWarning) od_printf("%s", line);
  igm().answered = 1;  // the screen files then discard the junk it sends
  for (const char* line : kSlowMenus) od_printf("%s", line);
  mswait(500);
  od_get_key(true);
}

void InitLord(int show_info, std::optional<int> minutes) {
  igm().answered = 0;
  igm().time_op = 0;
  reset_spells();
  igm().polltime = 50;
  igm().total_npcs = 10;
  FreePlayersList();
  igm().max_resurrections = 3;
  igm().exit_on_death = 1;
  igm().read_lord = 0;
  InstallLifeWatch();

  od_control.config_reader = true;
  od_control.config_function = MyConfig;
  od_control.disable_logging = false;
  od_control.before_exit = BeforeExitFunction;
  od_control.force_local = false;

  lordinfo();
  if (minutes) od_control.user_timelimit = *minutes;

  std::string lord_directory = od_control.info_path;
  od_init();
  require_player_file(lord_directory);
  g_srand(static_cast<uint32_t>(od_time()));
  od_control.status_help = igm().status_help;
  od_control.page_pausing = false;
  od_control.colour_char = 0;
  std::memcpy(od_control.border_chars, kWindowBorders, sizeof kWindowBorders);

  g_clr_scr();
  od_printf("`bright green`");
  if (show_info) {
    Information();
    mswait(500);
  } else if (terminal_answers_enq()) {
    igm().answered = 1;  // quietly: the screen files then discard the junk it sends
  }

  ChatAction(igm().player.plain_name, kLogOnKeyword, TARGET_EVERY_NODE, 0, 0);
  reset_daily_counters();
  WritePlayerInfo(igm().player, igm().player.account, SOURCE_PLAYER);
}

void RemoveTempFiles() {
  static const char* const kNodeFiles[] = {"ZEP_IGMS.", "INCHAT.", "CHAT.", "ACTION.",
                                            "ACTTEMP.", "INROOM.", "QARNLIVE."};
  for (const char* name : kNodeFiles) {
    // The presence file of this visit goes with its claim, after the caller's record is back.
    if (NodeClaimed() && std::strcmp(name, "ZEP_IGMS.") == 0) continue;
    remove_host_file(igm().doorpath + name + igm().node);
  }
  // OUT.<account> belongs to an account, not to this node: before the caller's record is known the
  // file would be another player's.
  if (igm().read_lord) remove_host_file(od_control.info_path + "OUT." + std::to_string(igm().player.account));
}

void BeforeExitFunction() {
  // A start refused on a node in use touches none of the live visit's files.
  if (!NodeClaimed()) return;
  // Spell bonuses last only for the visit, whatever ends it.
  ReturnSpellBonuses();

  FreePlayersList();
  // Before the caller's record is read there is nobody to see leave.
  if (igm().read_lord) ChatAction(igm().player.plain_name, kLogOffKeyword, TARGET_EVERY_NODE, 0, 0);
  RemoveTempFiles();

  // A caller whose connection is gone is no longer on.
  if (!od_carrier()) igm().player.on_now = 0;

  // Nothing to give back before the caller's record and hand-over file were read.
  bool saved = true;
  bool handed_back = true;
  if (igm().read_lord) {
    saved = WritePlayerInfo(igm().player, igm().lord.account, SOURCE_PLAYER);
    handed_back = WriteLordInfo();
  }
  // Only now may another start take the node: it loads the record this visit has just saved.
  ReleaseNode();
  // A visit whose record or hand-over file did not go back does not end as a success.
  if (!saved || !handed_back) od_exit(1, false);
}
