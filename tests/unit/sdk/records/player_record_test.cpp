// The character records on disk: LORD's 236-byte record, the host game's 720-byte extension record and
// CURRENT.DAY, checked against files built byte by byte here from the record layouts.
#include <cstring>

#include "host_files_fixture.h"
#include "sdk/records/player.h"

using namespace host_test;

namespace {

// Account 1 of the fixture PLAYER.DAT, every field set to a value of its own.
std::string fixture_lord_record() {
  // Offsets count from 0 in a packed record. A counted text is one length byte followed by its
  // characters: the name takes byte 0 and bytes 1 to 20, so the real name starts at 21. A wrong
  // offset here would make the load tests check the wrong layout.
  std::string r(kLordRecordSize, '\0');
  put_counted(r, 0, "`2Sir Bob`0");
  // The name has 11 characters and ends at byte 11, so these four bytes lie inside its field but
  // outside the text.
  put_raw(r, 13, "QQQQ");  // padding past the end of the name, carried as it is
  put_counted(r, 21, "Kara Lind");
  put16(r, 72, 150);
  put16(r, 74, 11);
  put16(r, 76, -12);
  put16(r, 78, 200);
  put16(r, 80, 7);
  put_counted(r, 82, "Broad Sword");
  put16(r, 103, 5);
  put16(r, 105, 14);
  put16(r, 107, 3);
  put32(r, 109, 123456);
  put32(r, 113, -2000000000);
  put16(r, 117, 31);
  put16(r, 119, 42);
  put16(r, 121, 9);
  put16(r, 123, 5);
  put16(r, 125, 0);
  put16(r, 127, 6);
  put16(r, 129, 301);
  put_counted(r, 131, "Chain Mail");
  put16(r, 152, 4);
  put8(r, 154, 5);
  put8(r, 155, 0);
  put16(r, 156, 17);
  put32(r, 158, 70000);
  put8(r, 162, 1);
  put8(r, 163, 5);
  put16(r, 164, 280);
  put16(r, 166, 2);
  put16(r, 168, 0x1234);
  put8(r, 170, 1);
  put16(r, 171, 300);
  // The length byte and five characters fill bytes 173 to 178 exactly, which puts skill_class
  // right behind them at 179.
  put_counted(r, 173, "12:05");
  put8(r, 179, 2);
  put16(r, 180, 1);
  put_counted(r, 182, "host text");
  put16(r, 208, -1);
  put16(r, 210, 3);
  put16(r, 212, 1);
  put8(r, 214, 10);
  put8(r, 215, 20);
  put8(r, 216, 30);
  put8(r, 217, 1);
  put8(r, 218, 2);
  put8(r, 219, 3);
  // The negative values here and around it, in one, two and four bytes, show that a load keeps the
  // sign at each width.
  put8(r, 220, -3);
  put16(r, 221, -300);
  put32(r, 223, -70000);
  put16(r, 227, 8);
  put16(r, 229, 5);
  put8(r, 231, 5);
  put8(r, 232, 5);
  put8(r, 233, 0x7F);
  put8(r, 234, -1);
  put8(r, 235, 0x42);
  return r;
}

// A plain record for the accounts around it.
std::string plain_lord_record(const std::string& name, const std::string& real_name) {
  std::string r(kLordRecordSize, '\0');
  put_counted(r, 0, name);
  put_counted(r, 21, real_name);
  put16(r, 208, -1);
  return r;
}

// The record starts with 20 inventory slots of four bytes, item then uses, so slot 5 is at 20 and
// 22 and slot 19 ends at byte 79. Six description lines follow from 80 in steps of 80, but line
// six stops at 557 because resurrections_today sits at 558. The cries start at 560 and 640, the
// second ending at 716 before counters_day at 717. The last byte, 719, is the owner's letter,
// which a load compares with the first letter of the character's real name.
std::string fixture_extension_record(char owner) {
  std::string r(kExtensionRecordSize, '\0');
  put16(r, 0, 12);
  put16(r, 2, 3);
  put16(r, 5 * 4, -4);
  put16(r, 5 * 4 + 2, 1);
  put16(r, 19 * 4, 99);
  put16(r, 19 * 4 + 2, 250);
  put_raw(r, 80, "A tall knight");
  // The count of 12 takes in the literal's terminating zero, so "old" lies behind the end of the
  // text: a load shows "with a scar", and a save must still write the three bytes back.
  put_raw(r, 160, std::string("with a scar", 12) + "old");  // bytes past the end, carried as they are
  put_raw(r, 400, "line five");
  put_raw(r, 480, "line six");
  put16(r, 558, 2);
  put_raw(r, 560, "Argh, beaten!");
  put_raw(r, 640, "Victory is mine.");
  put16(r, 717, 299);
  put8(r, 719, owner);
  return r;
}

// Gives the tests their file paths and ready-made contents. PLAYER.DAT lives in the host game's
// directory and the other four files in the module's own, so a test that mixes up the two
// directories would find nothing.
class PlayerRecords : public HostFiles {
 protected:
  std::string player_file() const { return host_dir + "PLAYER.DAT"; }
  std::string extension_file() const { return module_dir + "PLAYERS.INV"; }
  std::string npc_file() const { return module_dir + "NPC.DAT"; }
  std::string npc_extension_file() const { return module_dir + "NPCS.INV"; }
  std::string day_file() const { return module_dir + "CURRENT.DAY"; }

  void write_fixture() {
    write_bytes(player_file(), plain_lord_record("Anna", "Anna Berg") + fixture_lord_record());
    // The letters A and K match Anna Berg and Kara Lind. With any other letter the load would
    // reset the record instead of reading it.
    write_bytes(extension_file(), fixture_extension_record('A') + fixture_extension_record('K'));
    // The low byte comes first: 2 + 1 * 256 gives day 258.
    write_bytes(day_file(), std::string("\x02\x01", 2));
  }

  // A record made in memory, as the module makes one.
  static PlayerRecord made_record(const char* name, const char* real_name) {
    PlayerRecord record;
    std::strcpy(record.name, name);
    std::strcpy(record.plain_name, strip(name).c_str());
    std::strcpy(record.real_name, real_name);
    std::strcpy(record.description_lines[0], "A knight.");
    std::strcpy(record.death_cry, "No!");
    std::strcpy(record.victory_cry, "Yes!");
    // counters_day is not set here, unlike last_stat_day; a later test relies on it coming back as
    // 0.
    record.last_stat_day = 12;
    return record;
  }
};

TEST_F(PlayerRecords, FixtureLoadsIntoItsFields) {
  write_fixture();
  // These three values are set before the load because it must leave them alone; had they started
  // at 0, a load that cleared them would go unnoticed.
  igm().opponent_node = 3;
  igm().player.spare_value = 77;
  igm().player.home_bbs = 9;
  ASSERT_EQ(GetPlayerInfo(igm().player, 1, 0), 0);

  EXPECT_EQ(igm().currentday, 258);
  EXPECT_EQ(igm().opponent_node, 3) << "only a non-player load marks the opponent's node";
  EXPECT_STREQ(igm().player.name, "`2Sir Bob`0");
  // The plain name is not stored: it is the name with its colour codes taken out.
  EXPECT_STREQ(igm().player.plain_name, "Sir Bob");
  EXPECT_STREQ(igm().player.real_name, "Kara Lind");
  EXPECT_EQ(igm().player.hit_points, 150);
  EXPECT_EQ(igm().player.host_value1, 11);
  EXPECT_EQ(igm().player.host_value2, -12);
  EXPECT_EQ(igm().player.max_hit_points, 200);
  EXPECT_EQ(igm().player.weapon_number, 7);
  EXPECT_STREQ(igm().player.weapon, "Broad Sword");
  EXPECT_EQ(igm().player.seen_master, 5);
  EXPECT_EQ(igm().player.forest_fights, 14);
  EXPECT_EQ(igm().player.player_fights, 3);
  EXPECT_EQ(igm().player.gold, 123456);
  EXPECT_EQ(igm().player.bank, -2000000000);
  EXPECT_EQ(igm().player.defense, 31);
  EXPECT_EQ(igm().player.strength, 42);
  EXPECT_EQ(igm().player.charm, 9);
  EXPECT_EQ(igm().player.seen_dragon, 5);
  EXPECT_EQ(igm().player.level, 6);
  EXPECT_EQ(igm().player.last_day_played, 301);
  EXPECT_STREQ(igm().player.armour, "Chain Mail");
  EXPECT_EQ(igm().player.armour_number, 4);
  EXPECT_EQ(igm().player.dead, 5);
  EXPECT_EQ(igm().player.gems, 17);
  EXPECT_EQ(igm().player.experience, 70000);
  EXPECT_EQ(igm().player.sex, 1);
  EXPECT_EQ(igm().player.seen_bard, 5);
  EXPECT_EQ(igm().player.last_day_reincarnated, 280);
  EXPECT_EQ(igm().player.lays, 2);
  EXPECT_EQ(igm().player.host_value3, 0x1234);
  EXPECT_EQ(igm().player.on_now, 1);
  EXPECT_EQ(igm().player.last_stat_day, 300);
  EXPECT_STREQ(igm().player.time_entered, "12:05");
  EXPECT_EQ(igm().player.skill_class, 2);
  EXPECT_EQ(igm().player.horse, 1);
  EXPECT_STREQ(igm().player.extra_text, "host text");
  EXPECT_EQ(igm().player.married_to, -1);
  EXPECT_EQ(igm().player.kids, 3);
  EXPECT_EQ(igm().player.game_wins, 1);
  EXPECT_EQ(igm().player.death_knight_skill, 10);
  EXPECT_EQ(igm().player.mystical_skill, 20);
  EXPECT_EQ(igm().player.thieving_skill, 30);
  EXPECT_EQ(igm().player.death_knight_uses, 1);
  EXPECT_EQ(igm().player.mystical_uses, 2);
  EXPECT_EQ(igm().player.thieving_uses, 3);
  EXPECT_EQ(igm().player.host_value4, -3);
  EXPECT_EQ(igm().player.host_value5, -300);
  EXPECT_EQ(igm().player.host_value6, -70000);
  EXPECT_EQ(igm().player.player_kills, 8);
  EXPECT_EQ(igm().player.weird_event, 5);
  EXPECT_EQ(igm().player.done_secret, 5);
  EXPECT_EQ(igm().player.flirted, 5);
  EXPECT_EQ(igm().player.host_value7, 0x7F);
  EXPECT_EQ(igm().player.host_value8, -1);
  EXPECT_EQ(igm().player.host_value9, 0x42);
  EXPECT_EQ(igm().player.account, 1);
  EXPECT_EQ(igm().player.is_npc, 0);

  // Slot 0 and slot 19 are the two ends of the table and slot 5 holds a negative item, while the
  // unset slot 1 shows that neighbours do not run into one another.
  EXPECT_EQ(igm().player.inventory[0], 12);
  EXPECT_EQ(igm().player.inventory_uses[0], 3);
  EXPECT_EQ(igm().player.inventory[5], -4);
  EXPECT_EQ(igm().player.inventory_uses[5], 1);
  EXPECT_EQ(igm().player.inventory[19], 99);
  EXPECT_EQ(igm().player.inventory_uses[19], 250);
  EXPECT_EQ(igm().player.inventory[1], 0);
  EXPECT_STREQ(igm().player.description_lines[0], "A tall knight");
  EXPECT_STREQ(igm().player.description_lines[1], "with a scar");
  EXPECT_STREQ(igm().player.description_lines[4], "line five");
  EXPECT_STREQ(igm().player.description_lines[5], "line six");
  EXPECT_EQ(igm().player.resurrections_today, 2);
  EXPECT_STREQ(igm().player.death_cry, "Argh, beaten!");
  EXPECT_STREQ(igm().player.victory_cry, "Victory is mine.");
  EXPECT_EQ(igm().player.counters_day, 299);
  EXPECT_EQ(igm().player.spare_value, 77) << "not stored in these files";
  EXPECT_EQ(igm().player.home_bbs, 9) << "not stored in these files";
  // A load that succeeds puts no notice on the caller's screen.
  EXPECT_EQ(shown(), "");
}

// The fixture has bytes that no field shows, the QQQQ behind the name and the "old" behind a
// description line. The files can match only if the loaded record carries those bytes along, so a
// save that rebuilt the record from its fields alone would fail here.
TEST_F(PlayerRecords, SaveWritesBackExactlyTheBytesItLoaded) {
  write_fixture();
  std::string players = read_bytes(player_file());
  std::string extensions = read_bytes(extension_file());
  ASSERT_EQ(GetPlayerInfo(igm().player, 1, 0), 0);
  WritePlayerInfo(igm().player, igm().player.account, 0);
  EXPECT_EQ(read_bytes(player_file()), players);
  EXPECT_EQ(read_bytes(extension_file()), extensions);
  EXPECT_EQ(read_bytes(day_file()), std::string("\x02\x01", 2));
}

TEST_F(PlayerRecords, NonPlayerCharactersComeFromTheModuleDirectory) {
  write_bytes(npc_file(), plain_lord_record("`4Grim", "NPC 0"));
  // N is the first letter of "NPC 0", so the record counts as the character's own and its cry is
  // loaded instead of the default one.
  write_bytes(npc_extension_file(), fixture_extension_record('N'));
  // The last argument picks the pair of files: 1 stands for NPC.DAT with NPCS.INV, 0 for
  // PLAYER.DAT with PLAYERS.INV. The account numbers of both pairs start at 0.
  ASSERT_EQ(GetPlayerInfo(igm().opponent, 0, 1), 0);
  EXPECT_EQ(igm().opponent.is_npc, 1);
  EXPECT_EQ(igm().opponent.account, 0);
  EXPECT_EQ(igm().opponent_node, 252);
  EXPECT_STREQ(igm().opponent.plain_name, "Grim");
  EXPECT_STREQ(igm().opponent.victory_cry, "Victory is mine.");

  std::string npcs = read_bytes(npc_file());
  std::string extensions = read_bytes(npc_extension_file());
  WritePlayerInfo(igm().opponent, igm().opponent.account, 1);
  EXPECT_EQ(read_bytes(npc_file()), npcs);
  EXPECT_EQ(read_bytes(npc_extension_file()), extensions);
  EXPECT_FALSE(exists(player_file()));
}

TEST_F(PlayerRecords, TwentyCharacterNameKeepsItsLengthByte) {
  write_bytes(player_file(), "");  // LORD's own: a save never makes one
  igm().player = made_record("Abcdefghijklmnopqrst", "Kara");
  WritePlayerInfo(igm().player, 0, 0);
  std::string bytes = read_bytes(player_file());
  ASSERT_EQ(bytes.size(), size_t{kLordRecordSize});
  // A 20-character name leaves no room for a terminator on disk. The length byte alone marks its
  // end, and the next byte, 21, is already the length of the real name.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 20);
  EXPECT_EQ(bytes.substr(1, 20), "Abcdefghijklmnopqrst");
  EXPECT_EQ(static_cast<uint8_t>(bytes[21]), 4);
  EXPECT_EQ(bytes.substr(22, 4), "Kara");

  PlayerRecord loaded;
  ASSERT_EQ(GetPlayerInfo(loaded, 0, 0), 0);
  EXPECT_STREQ(loaded.name, "Abcdefghijklmnopqrst");
  EXPECT_STREQ(loaded.plain_name, "Abcdefghijklmnopqrst");
}

TEST_F(PlayerRecords, AStoredLengthBeyondItsFieldIsCutToTheField) {
  std::string record = plain_lord_record("Abcdefghijklmnopqrst", "Kara");
  // The name claims 255 characters and is cut to 20. The time claims 6 and is cut to 5, because
  // its sixth character, '!', lies at 174 + 5 = 179 and belongs to skill_class.
  put8(record, 0, 255);
  put8(record, 173, 6);
  put_raw(record, 174, "12:05!");  // the byte after the field is skill_class
  write_bytes(player_file(), record);
  // With no zero left in the buffer, the comparison below holds only if the load writes the
  // terminator itself.
  std::memset(igm().player.name, 'Z', sizeof igm().player.name);  // left over from an earlier record, unterminated
  std::memset(igm().player.time_entered, 'Z', sizeof igm().player.time_entered);
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_STREQ(igm().player.name, "Abcdefghijklmnopqrst");
  EXPECT_STREQ(igm().player.plain_name, "Abcdefghijklmnopqrst");
  EXPECT_STREQ(igm().player.time_entered, "12:05");
  EXPECT_EQ(igm().player.skill_class, '!');
  EXPECT_STREQ(igm().player.real_name, "Kara");
}

TEST_F(PlayerRecords, LineSixAndTheVictoryCryAreCutAcrossASaveAndLoad) {
  write_bytes(player_file(), "");  // LORD's own: a save never makes one
  igm().player = made_record("Bob", "Kara");
  // 79 characters and a terminator fill an 80-byte text. Line six has 78 bytes, from 480 to 557,
  // and keeps 77 characters; the victory cry has 77 bytes, from 640 to 716, and keeps 76. The cut
  // must leave room for the zero, or the text would run into the number stored behind it.
  std::string long_text(79, 'x');
  std::strcpy(igm().player.description_lines[4], long_text.c_str());
  std::strcpy(igm().player.description_lines[5], long_text.c_str());
  std::strcpy(igm().player.death_cry, long_text.c_str());
  std::strcpy(igm().player.victory_cry, long_text.c_str());
  WritePlayerInfo(igm().player, 0, 0);

  std::string extension = read_bytes(extension_file());
  ASSERT_EQ(extension.size(), size_t{kExtensionRecordSize});
  EXPECT_EQ(extension[480 + 77], '\0');
  EXPECT_EQ(extension[640 + 76], '\0');
  // The save stamps the owner byte with the K of "Kara", which lets the load below accept the
  // record as this character's own.
  EXPECT_EQ(extension[719], 'K');

  PlayerRecord loaded;
  ASSERT_EQ(GetPlayerInfo(loaded, 0, 0), 0);
  EXPECT_EQ(std::strlen(loaded.description_lines[4]), 79u);
  EXPECT_EQ(std::strlen(loaded.description_lines[5]), 77u);
  EXPECT_EQ(std::strlen(loaded.death_cry), 79u);
  EXPECT_EQ(std::strlen(loaded.victory_cry), 76u);
  EXPECT_STREQ(loaded.description_lines[0], "A knight.");
  EXPECT_EQ(loaded.counters_day, 0) << "the made record's counters day";
}

TEST_F(PlayerRecords, SaveGrowsTheFilesToTheAccount) {
  write_bytes(player_file(), "");  // LORD's own: a save never makes one
  igm().player = made_record("Bob", "Kara");
  igm().player.inventory[2] = 5;
  // Account 3 is the fourth record, so an empty file has to grow to 4 * 236 = 944 bytes, and the
  // extension file to 4 * 720 = 2880. The three records skipped on the way in PLAYER.DAT are
  // filled with zeros.
  WritePlayerInfo(igm().player, 3, 0);
  std::string players = read_bytes(player_file());
  std::string extensions = read_bytes(extension_file());
  ASSERT_EQ(players.size(), size_t{4 * kLordRecordSize});
  ASSERT_EQ(extensions.size(), size_t{4 * kExtensionRecordSize});
  // The literal is in two parts because B is a hex digit and would otherwise be taken into the
  // escape.
  EXPECT_EQ(players.substr(3 * kLordRecordSize, 4), std::string("\x03" "Bob"));
  // Slot 2 starts 2 * 4 = 8 bytes into the record.
  EXPECT_EQ(get16(extensions, 3 * kExtensionRecordSize + 8), 5);
  EXPECT_EQ(players.substr(0, 3 * kLordRecordSize), std::string(3 * kLordRecordSize, '\0'));
}

TEST_F(PlayerRecords, ASaveNeverMakesLordsPlayerFile) {
  igm().player = made_record("Bob", "Kara");
  // The save opens PLAYER.DAT without creating it and stops there with false, so no extension
  // record is left behind for a character that has no record of its own.
  EXPECT_FALSE(WritePlayerInfo(igm().player, 0, SOURCE_PLAYER));
  EXPECT_FALSE(exists(player_file()));
  EXPECT_FALSE(exists(extension_file())) << "nothing further after a failed record";
  EXPECT_NE(shown().find("ERROR OPENING " + player_file()), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Opening: " + player_file()), std::string::npos) << log_text();
}

TEST_F(PlayerRecords, SaveAtANegativeAccountWritesNoRecord) {
  write_fixture();
  std::string players = read_bytes(player_file());
  std::string extensions = read_bytes(extension_file());
  igm().player = made_record("Bob", "Kara");
  // An account of -1 would place the record before the start of the file, so neither record file
  // may change.
  WritePlayerInfo(igm().player, -1, 0);
  EXPECT_EQ(read_bytes(player_file()), players);
  EXPECT_EQ(read_bytes(extension_file()), extensions);
}

// ---- The extension record's owner ----

TEST_F(PlayerRecords, AnExtensionRecordOfAnEarlierOwnerIsResetAndItsMessagesGo) {
  write_bytes(player_file(), plain_lord_record("Bob", "Kara"));
  // J does not match the K of Kara: the slot was filled for someone who had this account before,
  // and none of it may pass to the new character.
  write_bytes(extension_file(), fixture_extension_record('J'));
  write_bytes(module_dir + "0.MSG", "old mail");
  // The reset treats these three fields differently: spare_value stays 4, home_bbs becomes
  // igm().thisbbs, and daily_value2 goes back to 0.
  igm().player.spare_value = 4;
  igm().player.home_bbs = 6;
  igm().player.daily_value2 = 9;
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);

  for (int slot = 0; slot < 20; ++slot) {
    EXPECT_EQ(igm().player.inventory[slot], 0) << slot;
    EXPECT_EQ(igm().player.inventory_uses[slot], 0) << slot;
  }
  EXPECT_STREQ(igm().player.description_lines[0], "A lonely warrior.");
  for (int line = 1; line < 6; ++line) EXPECT_STREQ(igm().player.description_lines[line], "") << line;
  EXPECT_STREQ(igm().player.death_cry, "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!");
  EXPECT_STREQ(igm().player.victory_cry, "YES!, I knew I would conquer you.");
  EXPECT_EQ(igm().player.resurrections_today, 0);
  // The counters are dated to the character's own last_stat_day rather than to a day kept from the
  // earlier owner.
  EXPECT_EQ(igm().player.counters_day, igm().player.last_stat_day);
  EXPECT_EQ(igm().player.daily_value2, 0);
  EXPECT_EQ(igm().player.home_bbs, igm().thisbbs);
  EXPECT_EQ(igm().player.spare_value, 4);
  // Message files are named after the account number, so the new character would otherwise find
  // the earlier owner's mail.
  EXPECT_FALSE(exists(module_dir + "0.MSG"));
}

TEST_F(PlayerRecords, TheOwnersOwnExtensionRecordIsKept) {
  write_bytes(player_file(), plain_lord_record("Bob", "Kara"));
  write_bytes(extension_file(), fixture_extension_record('K'));
  write_bytes(module_dir + "0.MSG", "mail");
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_EQ(igm().player.inventory[0], 12);
  EXPECT_STREQ(igm().player.description_lines[0], "A tall knight");
  EXPECT_TRUE(exists(module_dir + "0.MSG"));
}

// NPC 0 and player 0 share a number, and 0.MSG belongs to the player. The NPC's extension record
// is reset as usual, but the step that removes messages must be left out.
TEST_F(PlayerRecords, ANonPlayerLoadNeverTakesThePlayersMessagesWithTheSameNumber) {
  write_bytes(npc_file(), plain_lord_record("Grim", "NPC 0"));
  write_bytes(npc_extension_file(), fixture_extension_record('J'));
  write_bytes(module_dir + "0.MSG", "a player's mail");
  ASSERT_EQ(GetPlayerInfo(igm().opponent, 0, 1), 0);
  EXPECT_STREQ(igm().opponent.description_lines[0], "A lonely warrior.");
  EXPECT_EQ(read_bytes(module_dir + "0.MSG"), "a player's mail");
}

TEST_F(PlayerRecords, AMissingExtensionFileIsCreatedAndItsRecordReset) {
  write_bytes(player_file(), plain_lord_record("Bob", "Kara"));
  write_bytes(module_dir + "0.msg", "mail");
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_STREQ(igm().player.description_lines[0], "A lonely warrior.");
  EXPECT_TRUE(exists(extension_file()));
  // The reset happens in memory. The load creates the file but writes no record to it; that is
  // left to a later save.
  EXPECT_EQ(read_bytes(extension_file()), "");
  EXPECT_FALSE(exists(module_dir + "0.msg")) << "found without regard to case";
}

TEST_F(PlayerRecords, AnUnopenableExtensionFileGivesTheLonelyWarrior) {
  write_bytes(player_file(), plain_lord_record("Bob", "Kara"));
  // With a directory in its place the file can be neither opened nor created. The default text
  // here is "A lonely Warrior", not the "A lonely warrior." of a reset record, so the test also
  // tells which of the two paths ran.
  std::filesystem::create_directory(extension_file());
  std::strcpy(igm().player.description_lines[3], "left over");
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_STREQ(igm().player.description_lines[0], "A lonely Warrior");
  EXPECT_STREQ(igm().player.description_lines[3], "");
  EXPECT_STREQ(igm().player.death_cry, "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!");
}

// ---- Accounts the file does not hold ----

struct InvalidAccount {
  const char* name;
  int16_t account;
  size_t file_bytes;  // of the two-record fixture
};

// Two records make accounts 0 and 1 valid. Account 2 would start at byte 2 * 236 = 472, exactly
// where the file ends. With 100 bytes more it starts inside the file, but it is still refused
// because a whole record does not fit.
const InvalidAccount kInvalidAccounts[] = {
    {"Negative", -1, 2 * kLordRecordSize},
    {"JustPastTheEnd", 2, 2 * kLordRecordSize},
    {"FarPastTheEnd", 300, 2 * kLordRecordSize},
    {"PartRecordAtTheEnd", 2, 2 * kLordRecordSize + 100},
};

void PrintTo(const InvalidAccount& c, std::ostream* out) { *out << c.name; }

class InvalidAccounts : public PlayerRecords, public ::testing::WithParamInterface<InvalidAccount> {};

TEST_P(InvalidAccounts, AreReportedAndChangeNothing) {
  write_fixture();
  std::string players = read_bytes(player_file());
  // The size either stays at 472 or grows to 572, where the added bytes form the part record.
  players.resize(GetParam().file_bytes, 'z');
  write_bytes(player_file(), players);
  write_bytes(npc_file(), players);
  std::string extensions = read_bytes(extension_file());
  // The opponent is filled in first, with an account and a node that no case asks for, so any
  // field touched by a refused load would show.
  igm().opponent = made_record("Bob", "Kara");
  igm().opponent.account = 1;
  igm().opponent_node = 4;

  EXPECT_EQ(GetPlayerInfo(igm().opponent, GetParam().account, 0), -1);
  EXPECT_EQ(GetPlayerInfo(igm().opponent, GetParam().account, 1), -1) << "the same for non-player characters";
  EXPECT_STREQ(igm().opponent.name, "Bob");
  EXPECT_EQ(igm().opponent.account, 1);
  EXPECT_EQ(igm().opponent.is_npc, 0);
  EXPECT_STREQ(igm().opponent.description_lines[0], "A knight.");
  EXPECT_EQ(igm().opponent_node, 4);
  std::string notice = std::to_string(GetParam().account) + " is an Invalid Account Number!";
  EXPECT_NE(shown().find(notice), std::string::npos) << shown();
  EXPECT_NE(shown().find("List players for account numbers."), std::string::npos);
  EXPECT_EQ(read_bytes(player_file()), players);
  EXPECT_EQ(read_bytes(npc_file()), players);
  EXPECT_EQ(read_bytes(extension_file()), extensions);
}

// The case name is appended to the test name, as in AreReportedAndChangeNothing/Negative;
// GoogleTest needs these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Loads, InvalidAccounts, ::testing::ValuesIn(kInvalidAccounts),
                         [](const ::testing::TestParamInfo<InvalidAccount>& info) {
                           return std::string(info.param.name);
                         });

// ---- Missing files ----

TEST_F(PlayerRecords, AMissingPlayerFileIsReportedAndNotCreated) {
  igm().player = made_record("Bob", "Kara");
  // A missing file is not treated as an invalid account: the result is 0 instead of -1. The record
  // takes on the account and source that were asked for, while its name and other contents stay as
  // they were.
  ASSERT_EQ(GetPlayerInfo(igm().player, 5, 0), 0);
  EXPECT_EQ(igm().player.account, 5);
  EXPECT_EQ(igm().player.is_npc, 0);
  EXPECT_STREQ(igm().player.name, "Bob");
  EXPECT_NE(shown().find("ERROR OPENING " + player_file()), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Opening: " + player_file()), std::string::npos) << log_text();
  EXPECT_FALSE(exists(player_file()));
}

TEST_F(PlayerRecords, APlayerFileFromDosIsFoundWithoutRegardToCase) {
  write_bytes(host_dir + "player.dat", plain_lord_record("Bob", "Kara"));
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_STREQ(igm().player.name, "Bob");
  WritePlayerInfo(igm().player, 0, 0);
  // Where file names are case-sensitive, an existing PLAYER.DAT would be a second file made by the
  // save. Where they are not, both names lead to one file, which equivalent() accepts.
  EXPECT_FALSE(exists(player_file()) && !std::filesystem::equivalent(player_file(), host_dir + "player.dat"));
}

// ---- CURRENT.DAY ----

TEST_F(PlayerRecords, SaveWritesTheDayTheLastLoadRead) {
  write_bytes(player_file(), plain_lord_record("Bob", "Kara"));
  // The load finds no CURRENT.DAY and creates an empty one, so it has no day to read and 77 stays.
  // The save then writes 77 as 4d 00, low byte first.
  igm().currentday = 77;
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_EQ(igm().currentday, 77) << "an empty new CURRENT.DAY leaves the day as it was";
  EXPECT_EQ(read_bytes(day_file()), "");
  WritePlayerInfo(igm().player, 0, 0);
  EXPECT_EQ(read_bytes(day_file()), std::string("\x4d\x00", 2));

  // The day is a signed 16-bit number, so two ff bytes read as -1 and not as 65535.
  write_bytes(day_file(), std::string("\xff\xff", 2));
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_EQ(igm().currentday, -1);
}

TEST_F(PlayerRecords, AnUnopenableDayFileReadsAsDayZeroAndIsReportedOnSave) {
  write_bytes(player_file(), plain_lord_record("Bob", "Kara"));
  std::filesystem::create_directory(day_file());
  // A day file that cannot be opened replaces the 77 with 0, unlike the empty file in the test
  // before, which leaves it in place.
  igm().currentday = 77;
  ASSERT_EQ(GetPlayerInfo(igm().player, 0, 0), 0);
  EXPECT_EQ(igm().currentday, 0);
  WritePlayerInfo(igm().player, 0, 0);
  EXPECT_NE(shown().find("ERROR OPENING " + day_file() + " to write current day."), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Opening: " + day_file() + " to write current day"), std::string::npos);
  EXPECT_EQ(read_bytes(player_file()).substr(0, 4), std::string("\x03" "Bob")) << "the save goes on";
}

// ---- Saves that must not happen ----

struct StrayNpc {
  const char* name;
  int16_t is_npc;
  const char* real_name;
};

// Either sign is enough to stop the save. The first record has the NPC flag and a real name
// without "npc" in it; the second has no flag, but the letters stand in the middle of its real
// name.
const StrayNpc kStrayNpcs[] = {
    {"LoadedFromNpcFile", 1, "Grim Reaper"},
    {"NpcInTheRealName", 0, "an npc of the realm"},
};

void PrintTo(const StrayNpc& c, std::ostream* out) { *out << c.name; }

class StrayNpcs : public PlayerRecords, public ::testing::WithParamInterface<StrayNpc> {};

TEST_P(StrayNpcs, NeverReachThePlayerFile) {
  write_fixture();
  std::string players = read_bytes(player_file());
  std::string extensions = read_bytes(extension_file());
  // The log entry also names the current player and opponent, so both get names that can be told
  // apart from the stray record's.
  std::strcpy(igm().player.real_name, "Kara Lind");
  std::strcpy(igm().player.plain_name, "Sir Bob");
  std::strcpy(igm().opponent.real_name, "Ola");
  std::strcpy(igm().opponent.plain_name, "Grim");
  igm().npc = made_record("`4Grim", GetParam().real_name);
  igm().npc.is_npc = GetParam().is_npc;
  // 40 is 28 in hex, and it replaces the fixture's day 258 even though the record itself is
  // refused.
  igm().currentday = 40;

  WritePlayerInfo(igm().npc, 1, 0);
  EXPECT_EQ(read_bytes(player_file()), players);
  EXPECT_EQ(read_bytes(extension_file()), extensions);
  EXPECT_EQ(read_bytes(day_file()), std::string("\x28\x00", 2)) << "the day is written first";
  std::string log = log_text();
  for (const std::string& line : {
           std::string("ERROR: Attempt to write NPC data to PLAYER.DAT has been stopped"),
           std::string("Please include a copy of this log file with the information below"),
           std::string("Program: Brenwick Tournament"),
           "Account->NPC: " + std::to_string(GetParam().is_npc) + " Account->Real Name: " + GetParam().real_name,
           std::string("Account->Name: Grim"),
           std::string("Player->Real Name: Kara Lind  Player->Name: Sir Bob"),
           std::string("Opponent->Real Name: Ola  Opponent->Name: Grim"),
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The same record is accepted when it is aimed at the NPC files, so the refusal depends on the
  // target and not on the record alone.
  WritePlayerInfo(igm().npc, 0, 1);
  std::string saved = read_bytes(npc_file());
  EXPECT_EQ(saved.substr(0, 7), std::string("\x06`4Grim"));
  EXPECT_EQ(read_bytes(npc_extension_file()).size(), size_t{kExtensionRecordSize});
}

INSTANTIATE_TEST_SUITE_P(Saves, StrayNpcs, ::testing::ValuesIn(kStrayNpcs),
                         [](const ::testing::TestParamInfo<StrayNpc>& info) { return std::string(info.param.name); });

TEST_F(PlayerRecords, ALongPathReachesTheLogWhole) {
  // Three directory names of 200 characters stay within the usual limit of 255 for one name but
  // make a path of over 600. The expected text runs up to the line end, so a message cut to a
  // shorter buffer would fail.
  od_control.info_path = host_dir + std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'f') + "/";
  std::filesystem::create_directories(od_control.info_path + "PLAYER.DAT");
  WritePlayerInfo(igm().player, 0, 0);
  EXPECT_NE(log_text().find("ERROR Opening: " + od_control.info_path + "PLAYER.DAT (is a directory)\n"), std::string::npos)
      << log_text();
}

// ---- Saves that do not reach the disk ----

struct FullDisk {
  const char* name;
  const char* full_file;   // this one sits on a full disk (PLAYER.DAT in the host game directory, the rest
                           // in the module directory)
  bool extension_written;  // the extension record still goes out
};

// A save writes the day first, then the character's record, then the extension record. A failed
// day is reported and the rest goes on, while a failed character record ends the save before the
// extension file is created.
const FullDisk kFullDisks[] = {
    {"PlayerFile", "PLAYER.DAT", false},
    {"ExtensionFile", "PLAYERS.INV", false},
    {"DayFile", "CURRENT.DAY", true},
};

void PrintTo(const FullDisk& c, std::ostream* out) { *out << c.name; }

class FullDisks : public PlayerRecords, public ::testing::WithParamInterface<FullDisk> {};

TEST_P(FullDisks, AreReportedAndNeverPassForASave) {
  bool lord_file = std::string(GetParam().full_file) == "PLAYER.DAT";
  std::string full = (lord_file ? host_dir : module_dir) + GetParam().full_file;
  // The file has to exist even in the case where it is the full one: without it the save would
  // fail at the open and report ERROR OPENING, not the ERROR WRITING looked for below.
  write_bytes(player_file(), "");  // LORD's own: a save never makes one
  full_disk_for(GetParam().full_file);
  igm().player = made_record("Bob", "Kara");
  WritePlayerInfo(igm().player, 0, 0);
  EXPECT_NE(shown().find("ERROR WRITING " + full), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Writing: " + full), std::string::npos) << log_text();
  if (lord_file) {
    EXPECT_FALSE(exists(extension_file())) << "nothing further after a failed record";
  } else {
    // In the other two cases the character's record is already in place: it goes out before the
    // extension record, and a failed day does not hold it back.
    EXPECT_EQ(read_bytes(player_file()).substr(0, 4), std::string("\x03" "Bob"));
  }
  if (GetParam().extension_written) {
    EXPECT_EQ(read_bytes(extension_file()).size(), size_t{kExtensionRecordSize});
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, FullDisks, ::testing::ValuesIn(kFullDisks),
                         [](const ::testing::TestParamInfo<FullDisk>& info) { return std::string(info.param.name); });

TEST_F(PlayerRecords, AnUnopenablePlayerFileStopsTheSave) {
  // Here the name exists but cannot be opened as a file. The save has to stop as it does when the
  // file is missing, before it creates PLAYERS.INV.
  std::filesystem::create_directory(player_file());
  igm().player = made_record("Bob", "Kara");
  WritePlayerInfo(igm().player, 0, 0);
  EXPECT_NE(shown().find("ERROR OPENING " + player_file()), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Opening: " + player_file()), std::string::npos);
  EXPECT_FALSE(exists(extension_file()));
}

}  // namespace
