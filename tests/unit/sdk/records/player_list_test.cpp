// The player list: every character's plain alias and account, read from the alias field of each record.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "host_files_fixture.h"
#include "sdk/records/player.h"
#include "sdk/records/playerlist.h"

using namespace host_test;

namespace {

// Writes player and NPC files made of filler records that carry just a counted alias, calls
// GetPlayersList, and compares the linked list in igm().list with the expected rows. listed()
// flattens the nodes into Entry values, so one == compares a whole list, order included. The
// account in a row is the record's index within its own file, which is why a skipped slot leaves a
// gap in the numbers. The last part rations the nodes and attaches a fake caller, to see what is
// kept and which files are still locked while a notice waits for a key.
struct Entry {
  std::string plain_name;
  int is_npc;
  int account;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this overload through the argument's namespace; without it a failed comparison
// would print the entries as raw bytes.
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "{" << entry.plain_name << ", " << entry.is_npc << ", " << entry.account << "}";
}

std::vector<Entry> listed() {
  std::vector<Entry> entries;
  for (const PlayerListNode* node = igm().list.first(); node; node = node->next)
    entries.push_back({node->plain_name, node->is_npc, node->account});
  return entries;
}

// Records with only an alias; the rest of each record is filler the list must skip.
std::string alias_file(const std::vector<std::string>& aliases) {
  std::string file;
  for (const std::string& alias : aliases) {
    std::string record(kLordRecordSize, '#');
    put_counted(record, 0, alias);
    file += record;
  }
  return file;
}

class PlayerListTest : public HostFiles {
 protected:
  std::string player_file() const { return host_dir + "PLAYER.DAT"; }
  std::string npc_file() const { return module_dir + "NPC.DAT"; }
};

TEST_F(PlayerListTest, DeletedSlotsKeepTheirNumbers) {
  // The colour code `2 and the lone backtick after Bob are dropped from the plain names. The
  // deleted slot 1 gives no row, yet Bob stays account 2, the index that finds his record.
  write_bytes(player_file(), alias_file({"`2Anna", "x", "Bob`"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 2}}));
}

TEST_F(PlayerListTest, TheFirstPlayerIsAlwaysListed) {
  // The X in slot 0 is listed although the same alias in slot 2 counts as deleted. The NPC file
  // has no such exception: its own X in slot 0 is skipped and Grim comes first with account 1.
  write_bytes(player_file(), alias_file({"X", "Carl", "X"}));
  write_bytes(npc_file(), alias_file({"X", "`4Grim", "x", "Hag"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"X", 0, 0}, {"Carl", 0, 1}, {"Grim", 1, 1}, {"Hag", 1, 3}}));
}

TEST_F(PlayerListTest, PlayersComeBeforeNonPlayerCharacters) {
  // The second alias has 20 characters and fills its field to the last byte.
  write_bytes(player_file(), alias_file({"Anna", "Twentycharactername!"}));
  write_bytes(npc_file(), alias_file({"Grim", "Hag"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{
                          {"Anna", 0, 0}, {"Twentycharactername!", 0, 1}, {"Grim", 1, 0}, {"Hag", 1, 1}}));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Twentycharactername!", 0, 1}}));
}

TEST_F(PlayerListTest, NoNpcFileCreatesAnEmptyOne) {
  write_bytes(player_file(), alias_file({"Anna", "Bob"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 1}}));
  EXPECT_TRUE(exists(npc_file()));
  EXPECT_EQ(read_bytes(npc_file()), "");
}

TEST_F(PlayerListTest, TwoCallsLeaveOneList) {
  write_bytes(player_file(), alias_file({"Anna", "Bob"}));
  GetPlayersList(1);
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 1}}));
  write_bytes(player_file(), alias_file({"Anna", "x", "Cleo"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Cleo", 0, 2}})) << "rebuilt from the file";
  FreePlayersList();
  EXPECT_TRUE(igm().list.empty());
}

// The NPC file has a character, but without PLAYER.DAT it is not listed either. An empty
// PLAYER.DAT, as in the next test, does let the NPCs through.
TEST_F(PlayerListTest, NoPlayerFileGivesAnEmptyListQuietly) {
  write_bytes(npc_file(), alias_file({"Grim"}));
  GetPlayersList(1);
  EXPECT_TRUE(igm().list.empty());
  EXPECT_FALSE(exists(player_file()));
  EXPECT_EQ(shown(), "");
}

TEST_F(PlayerListTest, AnEmptyPlayerFileListsNoPhantomFirstPlayer) {
  write_bytes(player_file(), "");
  write_bytes(npc_file(), alias_file({"Grim"}));
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Grim", 1, 0}}));
}

TEST_F(PlayerListTest, APartRecordAtTheEndEndsTheFileWhenItsAliasIsIncomplete) {
  // The length byte promises three characters and the file ends after two, so there is no second
  // entry. The literal is split because "\x03Bo" would read the B as a third hex digit.
  write_bytes(player_file(), alias_file({"Anna"}) + std::string("\x03" "Bo", 3));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}}));
  // Thirty bytes cover the whole alias field, one length byte and 20 characters, so Bob counts
  // although the rest of his record is absent.
  write_bytes(player_file(), alias_file({"Anna"}) + alias_file({"Bob"}).substr(0, 30));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"Bob", 0, 1}}));
}

TEST_F(PlayerListTest, AStoredLengthBeyondTheAliasFieldIsCutToTheField) {
  std::string players = alias_file({"Twentycharactername!"});
  // The length byte now claims 255 characters where the field has room for 20.
  players[0] = '\xff';
  write_bytes(player_file(), players);
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Twentycharactername!", 0, 0}}));
}

TEST_F(PlayerListTest, AnIgmNumberMinusTenListsDeletedSlots) {
  igm().thisigm = -10;
  write_bytes(player_file(), alias_file({"Anna", "x"}));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}, {"x", 0, 1}}));
}

TEST_F(PlayerListTest, AnUnopenableNpcFileKeepsThePlayers) {
  write_bytes(player_file(), alias_file({"Anna"}));
  // A directory under the file's name makes the open fail whatever rights the test runs with.
  std::filesystem::create_directory(npc_file());
  GetPlayersList(1);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}}));
  EXPECT_NE(shown().find("ERROR OPENING " + npc_file()), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Opening: " + npc_file()), std::string::npos);
}

TEST_F(PlayerListTest, APlayerFileFromDosIsFoundWithoutRegardToCase) {
  write_bytes(host_dir + "Player.Dat", alias_file({"Anna"}));
  GetPlayersList(0);
  EXPECT_EQ(listed(), (std::vector<Entry>{{"Anna", 0, 0}}));
}

// ---- No memory for a node ----

int nodes_allowed = 0;

// The count is tested before it is lowered: with 1 allowed, the first call gives a node and the
// second gives null.
PlayerListNode* rationed_node() { return nodes_allowed-- > 0 ? new PlayerListNode : nullptr; }

// A caller who presses a key as soon as the kit waits for one, and notes whether another node could
// then take a file for writing.
class KeyPressingCaller : public door::Link {
 public:
  explicit KeyPressingCaller(std::vector<std::string> files) : files_(std::move(files)) {}
  void send(const char* data, size_t length) override { sent.append(data, length); }
  int receive(char* buffer, size_t, int) override {
    ++waits;
    for (const std::string& file : files_) {
      int fd = ::open(file.c_str(), O_RDWR);
      // A write lock is refused while another open holds even a shared one, so this catches a
      // reader's lock as well. A file that cannot be opened also counts as held.
      if (fd < 0 || take_share_lock(fd, F_WRLCK, 0) != 0) held_during_wait = true;
      if (fd >= 0) ::close(fd);
    }
    buffer[0] = ' ';
    return 1;
  }
  std::string sent;
  int waits = 0;
  bool held_during_wait = false;

 private:
  std::vector<std::string> files_;
};

struct Shortage {
  const char* name;
  int nodes_allowed;
  std::vector<Entry> listed;
  const char* notice;  // in red, on a line of its own
};

// The two players and one NPC need three nodes, so an allowance of 0, 1 or 2 runs out at the
// first, second or third entry. The wording changes once at least one entry has been kept.
const Shortage kShortages[] = {
    {"FirstNode", 0, {}, "Insufficient memory available to load Player Listing."},
    {"LaterPlayer", 1, {{"Anna", 0, 0}}, "Insufficient memory available to load remainder of Player Listing."},
    {"NonPlayer", 2, {{"Anna", 0, 0}, {"Bob", 0, 1}},
     "Insufficient memory available to load remainder of Player Listing."},
};

void PrintTo(const Shortage& c, std::ostream* out) { *out << c.name; }

class Shortages : public PlayerListTest, public ::testing::WithParamInterface<Shortage> {};

TEST_P(Shortages, KeepWhatWasBuiltAndWaitForAKeyWithTheFilesClosed) {
  write_bytes(player_file(), alias_file({"Anna", "Bob"}));
  write_bytes(npc_file(), alias_file({"Grim"}));
  KeyPressingCaller caller({player_file(), npc_file()});
  door::kit_attach(&caller, &clock);
  nodes_allowed = GetParam().nodes_allowed;
  igm().new_list_node = rationed_node;

  GetPlayersList(1);
  EXPECT_EQ(listed(), GetParam().listed);
  EXPECT_EQ(caller.waits, 1);
  EXPECT_FALSE(caller.held_during_wait) << "no file stays locked while the caller reads the notice";
  EXPECT_EQ(row_text(1), GetParam().notice);
  EXPECT_EQ(attrib_at(1, 1), 0x04) << "red";
  // The notice stands on row 1 and the cursor has gone on to the start of row 2.
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
  FreePlayersList();
}

// The name becomes the test's suffix, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lists, Shortages, ::testing::ValuesIn(kShortages),
                         [](const ::testing::TestParamInfo<Shortage>& info) { return std::string(info.param.name); });

}  // namespace
