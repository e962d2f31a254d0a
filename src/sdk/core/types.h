// The host game's record types, shared by every part of the module.
#pragma once

#include <cstdint>

// One character: the caller (`player`), the one dealt with (`opponent`) or an acting non-player (`npc`).
// Texts are NUL-terminated in memory; on disk they are length-prefixed (LORD record) or raw (extension).
struct PlayerRecord {
  char name[21] = {};
  char plain_name[21] = {};   // name without LORD colour codes; derived on load, never stored
  char real_name[51] = {};
  int16_t hit_points = 0;
  int16_t host_value1 = 0;
  int16_t host_value2 = 0;
  int16_t max_hit_points = 0;
  int16_t weapon_number = 0;
  char weapon[21] = {};
  int16_t seen_master = 0;
  int16_t forest_fights = 0;
  int16_t player_fights = 0;
  int32_t gold = 0;
  int32_t bank = 0;
  int16_t defense = 0;
  int16_t strength = 0;
  int16_t charm = 0;
  int16_t seen_dragon = 0;
  int16_t seen_violet = 0;
  int16_t level = 0;
  int16_t last_day_played = 0;
  char armour[21] = {};
  int16_t armour_number = 0;
  int8_t dead = 0;
  int8_t in_inn = 0;
  int16_t gems = 0;
  int32_t experience = 0;
  int8_t sex = 0;
  int8_t seen_bard = 0;
  int16_t last_day_reincarnated = 0;
  int16_t lays = 0;
  int16_t host_value3 = 0;
  int8_t on_now = 0;
  int16_t last_stat_day = 0;
  char time_entered[6] = {};
  int8_t skill_class = 0;
  int16_t horse = 0;
  char extra_text[26] = {};
  int16_t married_to = -1;
  int16_t kids = 0;
  int16_t game_wins = 0;
  int8_t death_knight_skill = 0;
  int8_t mystical_skill = 0;
  int8_t thieving_skill = 0;
  int8_t death_knight_uses = 0;
  int8_t mystical_uses = 0;
  int8_t thieving_uses = 0;
  int8_t host_value4 = 0;
  int16_t host_value5 = 0;
  int32_t host_value6 = 0;
  int16_t player_kills = 0;
  int16_t weird_event = 0;
  int8_t done_secret = 0;
  int8_t flirted = 0;
  int8_t host_value7 = 0;
  int8_t host_value8 = 0;
  int8_t host_value9 = 0;
  int16_t account = 0;
  int16_t is_npc = 0;
  int16_t inventory[20] = {};
  int16_t inventory_uses[20] = {};
  char description_lines[6][80] = {};
  char death_cry[80] = {};
  char victory_cry[80] = {};
  int16_t home_bbs = 0;
  int16_t daily_value1 = 0;
  int32_t daily_value2 = 0;
  int16_t daily_value3 = 0;
  int16_t daily_value4 = 0;
  int16_t resurrections_today = 0;
  int16_t spare_value = 0;
  int16_t counters_day = 0;
};

// What LORD's hand-over file INFO.<node> says about the caller.
struct LordHandOver {
  int16_t has_fairy = 0;
  char host_status[60] = {};
  int16_t clean_mode = 0;
  int16_t account = 0;
  char first_name[25] = {};
  char last_name[25] = {};
  int32_t caller_baud = 0;
  int32_t port_baud = 0;
  char com_port = '0';
};

// One character in the player list.
struct PlayerListNode {
  char plain_name[21] = {};
  int16_t is_npc = 0;
  int16_t account = 0;
  PlayerListNode* next = nullptr;
};

// One item of the host game: a record of TREASURE.DAT (item numbers above 0) or SPECIAL.DAT (special
// objects, item numbers below 0). Texts are NUL-terminated in memory and on disk.
struct TreasureRecord {
  char name[31] = {};
  // Lines 1 to 6 describe the item; line 7 follows a use that leaves uses, line 8 the last use.
  char description[8][80] = {};
  int16_t picture = 0;        // the item's screen is "OBJS%4.4d" of it
  int16_t host_value1 = 0;    // host fields, not used by this module
  int32_t host_value2 = 0;
  int16_t host_value3 = 0;
  int16_t host_value4 = 0;
  int16_t host_value5 = 0;
  // Dice counts of the effects of one use: the first four rolled with 50 sides, the rest with 8.
  int16_t defense_dice = 0;
  int16_t strength_dice = 0;
  int16_t hit_point_dice = 0;
  int16_t max_hit_point_dice = 0;
  int16_t charm_dice = 0;
  int16_t gold_dice = 0;
  int16_t gem_dice = 0;
  int16_t experience_dice = 0;
};
