// The character records: LORD's 236-byte record in PLAYER.DAT (players) or NPC.DAT (the host game's
// non-player characters), the host game's 720-byte extension record in PLAYERS.INV or NPCS.INV, and
// the host day in CURRENT.DAY. Every field is read and written by itself, little-endian.
#include "sdk/records/player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/core/bounded.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/files/record_io.h"

namespace {

constexpr int kNpcNode = 252;  // opponent_node of a non-player character

const char* const kLonelyWhenUnopenable = "A lonely Warrior";
const char* const kLonelyWhenReset = "A lonely warrior.";
const char* const kDefaultDeathCry = "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!";
const char* const kDefaultVictoryCry = "YES!, I knew I would conquer you.";

// LORD's record, in its order on disk. Record is PlayerRecord or const PlayerRecord.
template <class Io, class Record>
void lord_fields(Io& io, Record& r) {
  io.counted_text(r.name, 20);
  io.counted_text(r.real_name, 50);
  io.number(r.hit_points);
  io.number(r.host_value1);
  io.number(r.host_value2);
  io.number(r.max_hit_points);
  io.number(r.weapon_number);
  io.counted_text(r.weapon, 20);
  io.number(r.seen_master);
  io.number(r.forest_fights);
  io.number(r.player_fights);
  io.number(r.gold);
  io.number(r.bank);
  io.number(r.defense);
  io.number(r.strength);
  io.number(r.charm);
  io.number(r.seen_dragon);
  io.number(r.seen_violet);
  io.number(r.level);
  io.number(r.last_day_played);
  io.counted_text(r.armour, 20);
  io.number(r.armour_number);
  io.number(r.dead);
  io.number(r.in_inn);
  io.number(r.gems);
  io.number(r.experience);
  io.number(r.sex);
  io.number(r.seen_bard);
  io.number(r.last_day_reincarnated);
  io.number(r.lays);
  io.number(r.host_value3);
  io.number(r.on_now);
  io.number(r.last_stat_day);
  io.counted_text(r.time_entered, 5);
  io.number(r.skill_class);
  io.number(r.horse);
  io.counted_text(r.extra_text, 25);
  io.number(r.married_to);
  io.number(r.kids);
  io.number(r.game_wins);
  io.number(r.death_knight_skill);
  io.number(r.mystical_skill);
  io.number(r.thieving_skill);
  io.number(r.death_knight_uses);
  io.number(r.mystical_uses);
  io.number(r.thieving_uses);
  io.number(r.host_value4);
  io.number(r.host_value5);
  io.number(r.host_value6);
  io.number(r.player_kills);
  io.number(r.weird_event);
  io.number(r.done_secret);
  io.number(r.flirted);
  io.number(r.host_value7);
  io.number(r.host_value8);
  io.number(r.host_value9);
}

// The extension record up to its owner check (the last byte), in its order on disk. Line 6 and the
// victory cry keep only the first 78 and 77 bytes of their fields.
constexpr int kOwnerCheckOffset = kExtensionRecordSize - 1;

template <class Io, class Record>
void extension_fields(Io& io, Record& r) {
  for (int slot = 0; slot < 20; ++slot) {
    io.number(r.inventory[slot]);
    io.number(r.inventory_uses[slot]);
  }
  for (int line = 0; line < 5; ++line) io.raw_text(r.description_lines[line], 80, 80);
  io.raw_text(r.description_lines[5], 80, 78);
  io.number(r.resurrections_today);
  io.raw_text(r.death_cry, 80, 80);
  io.raw_text(r.victory_cry, 80, 77);
  io.number(r.counters_day);
}

void copy_text(char* field, size_t size, const char* text) {
  std::snprintf(field, size, "%s", text);
}

// colour: the colour code the caller's line starts with (none on a load).
void report_open_failure(const char* colour, const std::string& path) {
  ReportFileError(FileError::kOpening, path, colour);
}

// A save that did not reach the disk whole (a full disk, an I/O error) must not pass for done.
void report_write_failure(const std::string& path) {
  ReportFileError(FileError::kWriting, path);
}

void show_invalid_account(int account) {
  od_printf("`Bright red`%d is an Invalid Account Number!`dark green` List players for account numbers.\n\r", account);
}

std::string record_file(int source) {
  return source == SOURCE_NPC ? igm().doorpath + "NPC.DAT" : od_control.info_path + "PLAYER.DAT";
}

std::string extension_file(int source) {
  return igm().doorpath + (source == SOURCE_NPC ? "NPCS.INV" : "PLAYERS.INV");
}

void read_current_day() {
  SharedFile day_file = gopen(igm().doorpath + "CURRENT.DAY", G_BINARY, SH_SHARED_READ);
  if (!day_file) {
    igm().currentday = 0;
    return;
  }
  unsigned char bytes[2];
  if (std::fread(bytes, 1, sizeof bytes, day_file.get()) == sizeof bytes) FieldReader(bytes).number(igm().currentday);
}

bool write_current_day() {
  std::string path = igm().doorpath + "CURRENT.DAY";
  SharedFile day_file = myopen(path, "r+b", SH_DENYRD_WR);
  if (!day_file) {
    od_printf("ERROR OPENING %s to write current day.\n\r", path.c_str());
    log_line("ERROR Opening: %s to write current day", path.c_str());
    return false;
  }
  unsigned char bytes[2];
  FieldWriter(bytes).number(igm().currentday);
  bool written = std::fwrite(bytes, 1, sizeof bytes, day_file.get()) == sizeof bytes;
  if (close_file(day_file) && written) return true;
  report_write_failure(path);
  return false;
}

// Writes one record into a file of such records under the exclusive lock; reports a failure.
bool save_record(const std::string& path, int account, const unsigned char* bytes, size_t size, int open_flags) {
  SharedFile file = gopen(path, open_flags, SH_DENYRD_WR);
  if (!file) {
    report_open_failure("`bright red`", path);
    return false;
  }
  bool written = write_record_at(file.get(), account, bytes, size);
  if (close_file(file) && written) return true;
  report_write_failure(path);
  return false;
}

void reset_extension(PlayerRecord& record, const char* first_line) {
  std::memset(record.inventory, 0, sizeof record.inventory);
  std::memset(record.inventory_uses, 0, sizeof record.inventory_uses);
  std::memset(record.description_lines, 0, sizeof record.description_lines);
  copy_text(record.description_lines[0], sizeof record.description_lines[0], first_line);
  std::memset(record.death_cry, 0, sizeof record.death_cry);
  copy_text(record.death_cry, sizeof record.death_cry, kDefaultDeathCry);
  std::memset(record.victory_cry, 0, sizeof record.victory_cry);
  copy_text(record.victory_cry, sizeof record.victory_cry, kDefaultVictoryCry);
  record.counters_day = record.last_stat_day;
  record.resurrections_today = 0;
  record.daily_value1 = 0;
  record.daily_value2 = 0;
  record.daily_value3 = 0;
  record.daily_value4 = 0;
  record.home_bbs = igm().thisbbs;
}

void load_extension(PlayerRecord& record, int account, int source) {
  unsigned char bytes[kExtensionRecordSize];
  bool whole;
  {
    SharedFile file = gopen(extension_file(source), G_BINARY, SH_SHARED_READ);
    if (!file) {
      reset_extension(record, kLonelyWhenUnopenable);
      return;
    }
    whole = read_record_at(file.get(), account, bytes, sizeof bytes);
  }
  if (whole && bytes[kOwnerCheckOffset] == static_cast<unsigned char>(record.real_name[0])) {
    FieldReader reader(bytes);
    extension_fields(reader, record);
    return;
  }
  // Written for an earlier owner of the account, or never written. Player and non-player account
  // numbers overlap, so only a player's own load may throw away the player's waiting messages.
  if (source == SOURCE_PLAYER) remove_host_file(igm().doorpath + std::to_string(account) + ".MSG");
  reset_extension(record, kLonelyWhenReset);
}

bool known_source(int source) { return source == SOURCE_PLAYER || source == SOURCE_NPC; }

// The caller's record carries the bonuses of the spells in force, which last only for the visit: what
// is saved is the record without them, so a visit killed before its end leaves none behind. The pairs
// of spell_state() are (bonus, stamp) for defense, strength and hit points.
const PlayerRecord& without_spell_bonuses(const PlayerRecord& record, int source, PlayerRecord& scratch) {
  const int16_t* spell = spell_state();
  if (source != SOURCE_PLAYER || &record != &igm().player || (spell[0] == 0 && spell[2] == 0 && spell[4] == 0))
    return record;
  scratch = record;
  add_bounded(scratch.defense, -static_cast<int64_t>(spell[0]));
  add_bounded(scratch.strength, -static_cast<int64_t>(spell[2]));
  add_bounded(scratch.hit_points, -static_cast<int64_t>(spell[4]));
  return scratch;
}

// A record that must never reach PLAYER.DAT: leaves the evidence in the log.
bool stopped_npc_write(const PlayerRecord& record) {
  if (record.is_npc != 1 && !g_strstr(record.real_name, "NPC")) return false;
  od_log_write("ERROR: Attempt to write NPC data to PLAYER.DAT has been stopped");
  od_log_write("Please include a copy of this log file with the information below");
  log_line("Program: %s", od_control.prog_name.c_str());
  log_line("Account->NPC: %d Account->Real Name: %s", record.is_npc, record.real_name);
  log_line("Account->Name: %s", record.plain_name);
  log_line("Player->Real Name: %s  Player->Name: %s", igm().player.real_name, igm().player.plain_name);
  log_line("Opponent->Real Name: %s  Opponent->Name: %s", igm().opponent.real_name, igm().opponent.plain_name);
  return true;
}

int16_t read_player(PlayerRecord& record, int16_t account, int source, bool tell_invalid) {
  if (!known_source(source)) return -1;
  read_current_day();
  std::string path = record_file(source);
  int previous_node = igm().opponent_node;
  if (source == SOURCE_NPC) igm().opponent_node = kNpcNode;
  int16_t previous_account = record.account;
  int16_t previous_is_npc = record.is_npc;
  record.account = account;
  record.is_npc = source == SOURCE_NPC ? 1 : 0;

  if (!file_exists(path)) {
    report_open_failure("", path);
    return 0;
  }
  unsigned char bytes[kLordRecordSize];
  bool whole;
  {
    SharedFile file = gopen(path, G_BINARY, SH_SHARED_READ);
    if (!file) {
      report_open_failure("", path);
      return 0;
    }
    whole = read_record_at(file.get(), account, bytes, sizeof bytes);
  }
  if (!whole) {
    // A negative account, or one the file does not hold: nothing is changed, so that a later save
    // cannot put this record into a slot it never came from.
    record.account = previous_account;
    record.is_npc = previous_is_npc;
    igm().opponent_node = previous_node;
    if (tell_invalid) show_invalid_account(account);
    return -1;
  }
  FieldReader reader(bytes);
  lord_fields(reader, record);
  copy_text(record.plain_name, sizeof record.plain_name, strip(record.name).c_str());
  load_extension(record, account, source);
  return 0;
}

}  // namespace

int16_t GetPlayerInfo(PlayerRecord& record, int16_t account, int source) {
  return read_player(record, account, source, true);
}

int16_t GetListedPlayerInfo(PlayerRecord& record, int16_t account) {
  return read_player(record, account, SOURCE_PLAYER, false);
}

bool WritePlayerInfo(PlayerRecord& record, int16_t account, int source) {
  if (!known_source(source)) return false;
  bool day_written = write_current_day();
  if (source == SOURCE_PLAYER && stopped_npc_write(record)) return false;

  PlayerRecord scratch;
  const PlayerRecord& saved = without_spell_bonuses(record, source, scratch);
  unsigned char lord_bytes[kLordRecordSize];
  FieldWriter lord_writer(lord_bytes);
  lord_fields(lord_writer, saved);
  // A failed player record stops the save before the extension record.
  // LORD's player file is LORD's: a save never makes one (a BBSDir naming another folder would get a
  // file of one record there while LORD's own player file stayed as it was).
  int record_open = source == SOURCE_PLAYER ? G_BINARY | G_EXISTING : G_BINARY;
  if (!save_record(record_file(source), account, lord_bytes, sizeof lord_bytes, record_open)) return false;

  unsigned char extension_bytes[kExtensionRecordSize];
  FieldWriter extension_writer(extension_bytes);
  extension_fields(extension_writer, saved);
  extension_bytes[kOwnerCheckOffset] = static_cast<unsigned char>(saved.real_name[0]);
  return save_record(extension_file(source), account, extension_bytes, sizeof extension_bytes, G_BINARY) &&
         day_written;
}

int16_t (&spell_state())[6] {
  static int16_t spell[6] = {};
  return spell;
}
