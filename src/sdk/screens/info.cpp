/*
 * Prints a character sheet from a player record, and a title screen for the module. PlayersInfo
 * clears the screen and works downwards: name, rule, two columns of values, skills, the lines for
 * horse and fairy where they apply, and a pause. Its helpers print where the cursor stands, so the
 * order of the calls is the layout. Besides the record, the sheet reads shared module state: the
 * player list for the spouse's name, and the fairy flag.
 */
#include "sdk/screens/info.h"

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/records/playerlist.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"

namespace {

// One short of 80 columns, so on a screen of that width the rule does not wrap before its own line
// end.
constexpr int kRuleLength = 79;
constexpr char kRuleGraphic = static_cast<char>(0xC4);  // CP437 horizontal line
constexpr char kRulePlain = '-';

constexpr const char* kNotMarried = "Not Married";
// A spouse the player file no longer holds (a deleted character).
constexpr const char* kSpouseUnknown = "Unknown";

// One skill: its level on the left, its use points on the right; 0 shows as "None" with the text
// formats, whose spacing differs from the number formats'.
struct SkillRow {
  const char* level_none;
  const char* level_number;
  // Pointers to members let one loop in print_skills read a different pair of fields for each row.
  int8_t PlayerRecord::*level;
  int8_t PlayerRecord::*uses;
};

// The first format of a row takes a string and the second an int, so format and argument must be
// chosen together.
constexpr SkillRow kSkillRows[] = {
    {"`DARK GREEN`  Death Knight   : `BRIGHT GREEN`%-17.17s  ",
     "`DARK GREEN`  Death Knight  : `BRIGHT GREEN`%-17d  ", &PlayerRecord::death_knight_skill,
     &PlayerRecord::death_knight_uses},
    {"`DARK GREEN`  Mystical       : `BRIGHT GREEN`%-17.17s  ",
     "`DARK GREEN`  Mystical      : `BRIGHT GREEN`%-17d  ", &PlayerRecord::mystical_skill,
     &PlayerRecord::mystical_uses},
    {"`DARK GREEN`  Thieving       : `BRIGHT GREEN`%-17.17s  ",
     "`DARK GREEN`  Thieving      : `BRIGHT GREEN`%-17d  ", &PlayerRecord::thieving_skill,
     &PlayerRecord::thieving_uses},
};
constexpr const char* kUsesNone = "`DARK GREEN`Use Points         : `BRIGHT GREEN`%-10s\n\r";
constexpr const char* kUsesNumber = "`DARK GREEN`Use Points           : `BRIGHT GREEN`%-10d\n\r";
constexpr const char* kNone = "None";

// Any value other than 1 and 2, 0 included, reads as Thieving.
const char* skill_class_name(int8_t skill_class) {
  switch (skill_class) {
    case 1: return "Warrior";
    case 2: return "Mystical";
    default: return "Thieving";
  }
}

// married_to holds the spouse's account in the player file. The list is rebuilt so the name is the
// current one; deleted characters leave gaps in it, so the entry is found by account, not by place.
const char* spouse_name(int16_t married_to) {
  // -1 marks an unmarried player and returns before the list is rebuilt.
  if (married_to == -1) return kNotMarried;
  GetPlayersList(LIST_WITH_NPCS);
  for (const PlayerListNode* entry = igm().list.first(); entry; entry = entry->next) {
    // The list holds NPCs too, so an NPC with the same account number must not match. The name is
    // not copied: use it before the list is rebuilt again.
    if (entry->is_npc == 0 && entry->account == married_to) return entry->plain_name;
  }
  return kSpouseUnknown;
}

void print_rule() {
  od_printf("`dark green`");
  bool graphics = od_control.user_ansi || od_control.user_avatar;
  od_repeat(graphics ? kRuleGraphic : kRulePlain, kRuleLength);
  od_printf("\n\r");
}

// Values are printed in pairs: the left one is padded to 17 characters and has no line end, the
// right one ends the row. The weapon, armour and spouse texts are also cut at 17, so a long name
// cannot push the right column out of place.
void print_values(const PlayerRecord& r) {
  od_printf("`DARK GREEN`  Gems on Hand  : `BRIGHT GREEN`%-17d  ", r.gems);
  od_printf("`DARK GREEN`Hit Points           : `BRIGHT GREEN`%d`Dark Green` of `Bright Green`%d`dark green`\n\r",
            r.hit_points, r.max_hit_points);
  od_printf("`DARK GREEN`  Gold on hand  : `BRIGHT GREEN`%-17ld`green`  ", static_cast<long>(r.gold));
  od_printf("`DARK GREEN`Gold in bank         : `BRIGHT GREEN`%-10ld`green`\n\r", static_cast<long>(r.bank));
  od_printf("`DARK GREEN`  Forest Fights : `BRIGHT GREEN`%-17d`green`  ", r.forest_fights);
  od_printf("`DARK GREEN`Player Fights Left   : `BRIGHT GREEN`%-10d`green`\n\r\n\r", r.player_fights);
  od_printf("`DARK GREEN`  Weapon        : `BRIGHT GREEN`%-17.17s`green`  ", r.weapon);
  od_printf("`DARK GREEN`Attack Strength      : `BRIGHT GREEN`%-10d\n\r", r.strength);
  od_printf("`DARK GREEN`  Armour        : `BRIGHT GREEN`%-17.17s`green`  ", r.armour);
  od_printf("`DARK GREEN`Defensive Strength   : `BRIGHT GREEN`%-10d\n\r", r.defense);
  od_printf("`DARK GREEN`  Total Lays    : `BRIGHT GREEN`%-17d`green`  ", r.lays);
  od_printf("`DARK GREEN`Charm                : `BRIGHT GREEN`%-10d\n\r", r.charm);
  od_printf("`DARK GREEN`  Experience    : `BRIGHT GREEN`%-17ld  ", static_cast<long>(r.experience));
  od_printf("`DARK GREEN`Current Player Level : `BRIGHT GREEN`%-10d`green`\n\r", r.level);
  od_printf("`DARK GREEN`  Player Kills  : `BRIGHT GREEN`%-17d`green`  ", r.player_kills);
  od_printf("`DARK GREEN`Total Game Wins      : `BRIGHT GREEN`%-10d\n\r", r.game_wins);
  od_printf("`DARK GREEN`  Married to    : `BRIGHT GREEN`%-17.17s  ", spouse_name(r.married_to));
  od_printf("`DARK GREEN`Number of Your Kids  : `BRIGHT GREEN`%-d\n\r", r.kids);
}

void print_skills(const PlayerRecord& r) {
  // The width of 42 right-aligns the 13 letters of the heading behind 29 blanks, roughly the
  // middle of the sheet.
  od_printf("\n\r`bright green`%42s\n\r", "Player Skills");
  for (const SkillRow& row : kSkillRows) {
    int level = r.*row.level;
    int uses = r.*row.uses;
    // Level and uses are tested separately, so a skill at level 5 with no uses left shows 5 beside
    // None.
    if (level == 0) {
      od_printf(row.level_none, kNone);
    } else {
      od_printf(row.level_number, level);
    }
    if (uses == 0) {
      od_printf(kUsesNone, kNone);
    } else {
      od_printf(kUsesNumber, uses);
    }
  }
}

}  // namespace

void PlayersInfo(const PlayerRecord& record) {
  g_clr_scr();
  od_printf("`bright green`%s's`green` `DARK GREEN`(`BRIGHT GREEN`%s`green`) Information\n\r", record.plain_name,
            record.sex == 0 ? "Male" : "Female");
  print_rule();
  print_values(record);
  print_skills(record);
  od_printf("\n\r`DARK GREEN`  You are currently interested in `bright green`%s`green` Skills.\n\r",
            skill_class_name(record.skill_class));
  if (record.horse == 1) od_printf("`DARK GREEN`  You are travelling with a `bright green`Horse`green`.\n\r");
  // This flag comes from igm().lord, not from the record passed in.
  if (igm().lord.has_fairy == 1) od_printf("`DARK GREEN`  You currently have a `bright green`Fairy`green`.\n\r");
  od_printf("\n\r");
  g_pause();
}

void Information() {
  g_clr_scr();
  od_printf("`bright green`");
  if (od_control.user_ansi || od_control.user_avatar || od_control.user_rip) {
    // The box takes columns before rows, while od_set_cursor takes the row first: the title goes
    // to row 2, column 7, inside the frame, and the cursor ends on row 15, below the frame's last
    // row, 13. The function returns without waiting for a key.
    od_draw_box(5, 1, 75, 13);
    od_set_cursor(2, 7);
    od_printf("`bright white`%s TM\n\r", od_control.user_location.c_str());
    od_set_cursor(15, 1);
  } else {
    od_printf("`bright white`%s TM\n\r", od_control.user_location.c_str());
  }
}
