// The player list: every character's plain alias and account, read from the alias field of each record.
#include <vector>

#include "host_files_fixture.h"
#include "sdk/player.h"
#include "sdk/playerlist.h"

using namespace host_test;

namespace {

// A list node copied by value, so that a whole list can be compared with == and outlives the next
// GetPlayersList() or FreePlayersList(). The account is the record's position in its own file,
// counted from 0, so the same account can appear once for a player and once for a non-player
// character.
struct Entry {
  std::string plain_name;
  int is_npc;
  int account;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "{" << entry.plain_name << ", " << entry.is_npc << ", " << entry.account << "}";
}

// Follows the global list from its head to the null at the end; a null head gives an empty vector,
// which is how an empty list compares equal to {}.
std::vector<Entry> listed() {
  std::vector<Entry> entries;
  for (const PlayerListNode* node = list; node; node = node->next)
    entries.push_back({node->plain_name, node->is_npc, node->account});
  return entries;
}

// Records with only an alias; the rest of each record is filler the list must skip.
std::string alias_file(const std::vector<std::string>& aliases) {
  std::string file;
  for (const std::string& alias : aliases) {
    // The '#' filler makes a reader that runs past the alias, or steps by the wrong record size,
    // show up as a wrong name.
    std::string record(kLordRecordSize, '#');
    put_counted(record, 0, alias);
    file += record;
  }
  return file;
}

class PlayerList : public HostFiles {
 protected:
  std::string player_file() const { return host_dir + "PLAYER.DAT"; }
  std::string npc_file() const { return module_dir + "NPC.DAT"; }
};

TEST_F(PlayerList, DeletedSlotsKeepTheirNumbers) {
  // Colour codes go from the plain name: "`2Anna" loses the backquote and its digit, "Bob`" the
  // lone backquote at its end. The "x" in slot 1 is skipped but still counted, so Bob keeps
  // account 2.
  write_bytes(player_file(), alias_file({"`2Anna", "x", "Bob`"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 2}}));
}

TEST_F(PlayerList, TheFirstPlayerIsAlwaysListed) {
  // The X in record 0 of the player file is listed, the one in record 2 is not. The exception
  // holds for players only: X in record 0 of the NPC file is skipped, and Grim and Hag keep
  // positions 1 and 3.
  write_bytes(player_file(), alias_file({"X", "Carl", "X"}));
  write_bytes(npc_file(), alias_file({"X", "`4Grim", "x", "Hag"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"X", 0, 0}, {"Carl", 0, 1}, {"Grim", 1, 1}, {"Hag", 1, 3}}));
}

TEST_F(PlayerList, PlayersComeBeforeNonPlayerCharacters) {
  write_bytes(player_file(), alias_file({"Anna", "Twentycharactername!"}));
  write_bytes(npc_file(), alias_file({"Grim", "Hag"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{
                          {"Anna", 0, 0}, {"Twentycharactername!", 0, 1}, {"Grim", 1, 0}, {"Hag", 1, 1}}));
  // With 0 the non-player characters are left out, and the longer list of the call before is
  // replaced.
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Twentycharactername!", 0, 1}}));
}

TEST_F(PlayerList, NoNpcFileCreatesAnEmptyOne) {
  write_bytes(player_file(), alias_file({"Anna", "Bob"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 1}}));
  EXPECT_TRUE(exists(npc_file()));
  EXPECT_EQ(read_bytes(npc_file()), "");
}

TEST_F(PlayerList, TwoCallsLeaveOneList) {
  write_bytes(player_file(), alias_file({"Anna", "Bob"}));
  GetPlayersList(1);
  // There is no FreePlayersList() between the calls: the second one must replace the first list,
  // not append to it and give four entries.
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 1}}));
  write_bytes(player_file(), alias_file({"Anna", "x", "Cleo"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Cleo", 0, 2}})) << "rebuilt from the file";
  FreePlayersList();
  EXPECT_EQ(list, nullptr);
}

TEST_F(PlayerList, NoPlayerFileGivesAnEmptyListQuietly) {
  // Without a player file the NPC file is not listed either, although it has a record. Unlike a
  // missing NPC file, a missing player file is not created.
  write_bytes(npc_file(), alias_file({"Grim"}));
  GetPlayersList(1);
  EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(exists(player_file()));
  EXPECT_EQ(shown(), "");
}

TEST_F(PlayerList, AnEmptyPlayerFileListsNoPhantomFirstPlayer) {
  // An empty file differs from a missing one: the NPC file is still read. The rule that keeps the
  // first player needs a record that was really read.
  write_bytes(player_file(), "");
  write_bytes(npc_file(), alias_file({"Grim"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Grim", 1, 0}}));
}

TEST_F(PlayerList, APartRecordAtTheEndEndsTheFileWhenItsAliasIsIncomplete) {
  // The count byte promises three characters and only two follow. The literal is split because B
  // is a hex digit and would otherwise become part of the \x escape.
  write_bytes(player_file(), alias_file({"Anna"}) + std::string("\x03" "Bo", 3));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}}));
  // Thirty bytes hold the count and all of "Bob", so the record is listed although the rest of it
  // is missing.
  write_bytes(player_file(), alias_file({"Anna"}) + alias_file({"Bob"}).substr(0, 30));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 1}}));
}

TEST_F(PlayerList, AnIgmNumberMinusTenListsDeletedSlots) {
  thisigm = -10;
  write_bytes(player_file(), alias_file({"Anna", "x"}));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"x", 0, 1}}));
}

TEST_F(PlayerList, AnUnopenableNpcFileKeepsThePlayers) {
  write_bytes(player_file(), alias_file({"Anna"}));
  // A directory under the file's name makes the open fail for root too, which permission bits
  // would not.
  std::filesystem::create_directory(npc_file());
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}}));
  EXPECT_NE(shown().find("ERROR OPENING " + npc_file()), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Opening: " + npc_file()), std::string::npos);
}

TEST_F(PlayerList, APlayerFileFromDosIsFoundWithoutRegardToCase) {
  write_bytes(host_dir + "Player.Dat", alias_file({"Anna"}));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}}));
}

}  // namespace
