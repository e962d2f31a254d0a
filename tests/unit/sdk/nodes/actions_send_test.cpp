// Sending actions: the 392-byte record, who is reachable, the append that survives a receiver's
// rename and a sender that died mid-record, and the non-player character acted on at once.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "host_files_fixture.h"
#include "sdk/nodes/actions.h"
#include "sdk/records/player.h"
#include "sdk/core/random.h"

namespace {

using namespace host_test;

class SendActions : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    igm().node = "1";
    igm().nodes = 3;
  }
  // The visit is held alive, since the presence file alone does not make a node reachable.
  void on_line(int n) { live_visit(NodeFile("ZEP_IGMS", n)); }
  // Unlike on_line, this writes the file and holds no lock; for the chat area the file by itself
  // is enough.
  void in_chat(int n) { write_bytes(NodeFile("INCHAT", n), std::string(21, '\0')); }
  std::string actions_of(int n) { return read_bytes(NodeFile("ACTION", n)); }
};

TEST(ActionRecordBytes, FieldsAtTheirOffsets) {
  ActionRecord record;
  std::strcpy(record.text1, "one");
  std::strcpy(record.text3, "three");
  // The three texts take 120 bytes each, so the changes start at 360. Three 16-bit values are
  // followed by three of 32 bits at 366, 370 and 374, then seven of 16 bits from 378 to 390, which
  // ends the record at 392.
  record.changes = ActionChanges{-30, 2, 3, 70000, -5, 1500, 1, 2, 3, 4, 5, 6, 7};
  unsigned char bytes[ActionRecord::kSize];
  EncodeActionRecord(record, bytes);
  std::string b(reinterpret_cast<char*>(bytes), sizeof bytes);
  EXPECT_EQ(b.substr(0, 4), std::string("one\0", 4));
  EXPECT_EQ(b.substr(240, 6), std::string("three\0", 6));
  EXPECT_EQ(get16(b, 360), -30);
  // 70000 needs more than 16 bits, so this also checks the width of the field and not only its
  // place.
  EXPECT_EQ(get32(b, 366), 70000);
  EXPECT_EQ(get32(b, 374), 1500);
  EXPECT_EQ(get16(b, 390), 7);
  ActionRecord back;
  DecodeActionRecord(bytes, back);
  EXPECT_STREQ(back.text3, "three");
  EXPECT_EQ(back.changes.experience, 70000);
  EXPECT_EQ(back.changes.gems, 7);
}

// A presence file that no visit holds was left by one that was killed: its node is not sent to.
TEST_F(SendActions, ANodeWhoseVisitWasKilledIsNotSentTo) {
  // The file is as long as the one LiveVisit writes, so the missing lock is the only thing that
  // sets this node apart from a live one.
  write_bytes(NodeFile("ZEP_IGMS", 2), std::string(63, '\0'));
  on_line(3);
  SendAction("hi", "", "", ActionChanges{}, 2, MODE_NODES, 0, 0);
  SendAction("all", "", "", ActionChanges{}, TARGET_EVERY_NODE, MODE_NODES, 0, 0);
  EXPECT_FALSE(exists(NodeFile("ACTION", 2)));
  // Exactly one record: node 3 gets the broadcast but not the action meant for node 2 alone.
  EXPECT_EQ(actions_of(3).size(), 392u);
}

// An ACTION file that is a link to another file is not appended through.
TEST_F(SendActions, AnActionFileThatIsALinkIsNotWrittenThrough) {
  on_line(2);
  write_bytes(module_dir + "elsewhere", "another file");
  std::filesystem::create_symlink(module_dir + "elsewhere", NodeFile("ACTION", 2));
  SendAction("hi", "", "", ActionChanges{}, 2, MODE_NODES, 0, 0);
  EXPECT_EQ(read_bytes(module_dir + "elsewhere"), "another file");
}

TEST_F(SendActions, ABroadcastReachesEveryOtherNodeOnLine) {
  // The sender's node is on line too, so it is left out because it is the sender and not because
  // nobody is there.
  on_line(1);
  on_line(3);
  SendAction("hi", "", "", ActionChanges{}, TARGET_EVERY_NODE, MODE_NODES, 0, 0);
  EXPECT_EQ(actions_of(1).size(), 0u) << "not the sender's own node";
  EXPECT_FALSE(exists(NodeFile("ACTION", 2))) << "nobody on node 2";
  EXPECT_EQ(actions_of(3).size(), 392u);

  SendAction("hi", "", "", ActionChanges{}, TARGET_EVERY_NODE, MODE_NODES, 0, 1);
  EXPECT_EQ(actions_of(1).size(), 392u) << "include_self";
  // The second broadcast is appended to the first, 2 * 392 = 784, and does not replace it.
  EXPECT_EQ(actions_of(3).size(), 784u);
}

TEST_F(SendActions, ChatOnlyNeedsTheChatPresence) {
  on_line(2);
  // The seventh argument asks for nodes in the chat area only, so being on line is not enough for
  // node 2 yet.
  SendAction("x", "", "", ActionChanges{}, 2, MODE_NODES, 1, 0);
  EXPECT_FALSE(exists(NodeFile("ACTION", 2)));
  in_chat(2);
  SendAction("x", "", "", ActionChanges{}, 2, MODE_NODES, 1, 0);
  EXPECT_EQ(actions_of(2).size(), 392u);
}

TEST_F(SendActions, ARecordCutShortBySenderThatDiedIsDropped) {
  on_line(2);
  // One whole record and 100 stray bytes. Appending at 492 would shift each later record against
  // the 392-byte steps, so the new one has to start at 392, over the remainder.
  write_bytes(NodeFile("ACTION", 2), std::string(392, 'a') + std::string(100, 'b'));
  SendAction("whole", "", "", ActionChanges{}, 2, MODE_NODES, 0, 0);
  std::string file = actions_of(2);
  ASSERT_EQ(file.size(), 784u);
  EXPECT_EQ(file.substr(392, 6), std::string("whole\0", 6));
}

// The receiver takes ACTION away (renames it to take its batch) each time this node has just got it:
// the sender opens the fresh file, for as long as the deadline of a shared open allows.
struct TakenAwayCase {
  const char* name;
  int times;        // how often the receiver takes the file away
  bool delivered;
};

// GoogleTest calls this to print the parameter; without it a failure would show the struct as raw
// bytes.
void PrintTo(const TakenAwayCase& c, std::ostream* out) { *out << c.name; }

class TakenAway : public SendActions, public ::testing::WithParamInterface<TakenAwayCase> {};

TEST_P(TakenAway, TheSenderFollowsTheFileOrSaysItGaveUp) {
  on_line(2);
  write_bytes(NodeFile("ACTION", 2), std::string(392, 'a'));
  int taken = 0;
  // Renaming the file while the sender has it open leaves the sender's descriptor on the renamed
  // file. A record written there could miss the receiver's batch, so the sender has to notice and
  // open the path again.
  igm().seams.opened_for_writing = [&](int, const std::string& path) {
    // Other files are let through, and so is this one once it has been taken away as often as the
    // case asks.
    if (path != NodeFile("ACTION", 2) || taken == GetParam().times) return;
    ++taken;
    std::rename(path.c_str(), NodeFile("ACTTEMP", 2).c_str());
    clock.sleep_ms(1000);  // the receiver's batch takes a second
  };
  SendAction("late", "", "", ActionChanges{}, 2, MODE_NODES, 0, 0);
  if (GetParam().delivered) {
    // The record stands at the very start, so it went into a newly made file and not behind the
    // old one that was renamed.
    EXPECT_EQ(actions_of(2).substr(0, 5), std::string("late\0", 5)) << "in the fresh file";
    EXPECT_EQ(shown(), "");
  } else {
    // The sender gives up exactly at the deadline, and the failure is told both on screen and in
    // the log.
    EXPECT_EQ(waited_ms(), kSharedFileDeadlineMs);
    EXPECT_NE(shown().find("ERROR WRITING " + NodeFile("ACTION", 2)), std::string::npos) << shown();
    EXPECT_NE(log_text().find("ERROR Writing: " + NodeFile("ACTION", 2) +
                              ": taken away each time it was opened; the records were not delivered"),
              std::string::npos)
        << log_text();
  }
}

// Each taking uses up a second, so one and three fit within the deadline. A million is simply more
// than can happen before it, which leaves the deadline to end the attempts.
const TakenAwayCase kTakenAway[] = {
    {"Once", 1, true},
    {"ThreeTimes", 3, true},
    {"EachTimeUntilTheDeadline", 1'000'000, false},
};

INSTANTIATE_TEST_SUITE_P(Receiver, TakenAway, ::testing::ValuesIn(kTakenAway),
                         [](const ::testing::TestParamInfo<TakenAwayCase>& info) { return std::string(info.param.name); });

// A file that may not grow (a full disk, a quota): the sender's caller and the log are told.
TEST_F(SendActions, AnActionThatCannotBeWrittenIsSaid) {
  on_line(2);
  write_bytes(NodeFile("ACTION", 2), std::string(3 * 392, 'a'));
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  struct rlimit full = was;
  // The limit holds for each file by itself. The ACTION file has 3 * 392 = 1176 bytes and may grow
  // to 1276, but a fourth record needs 1568; the log is a file of its own and stays below the
  // limit. Only the soft limit is lowered, so the old one can be put back.
  full.rlim_cur = 3 * 392 + 100;  // room for the log line, none for another record
  // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
  // instead, which is what the sender has to handle.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  SendAction("lost", "", "", ActionChanges{}, 2, MODE_NODES, 0, 0);
  ::setrlimit(RLIMIT_FSIZE, &was);
  // The limit and the handler are put back before the checks, so a failed check does not leave
  // them in force for later tests.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_LT(actions_of(2).size(), 4 * 392u) << "no whole record went in (a cut one is never applied)";
  EXPECT_NE(shown().find("ERROR WRITING " + NodeFile("ACTION", 2)), std::string::npos) << shown();
  EXPECT_NE(log_text().find("ERROR Writing: " + NodeFile("ACTION", 2) + ": the write failed"), std::string::npos)
      << log_text();
}

TEST_F(SendActions, MailGoesToTheAccountsMailFile) {
  ActionChanges charm;
  charm.charm = 2;
  // With MODE_MAIL the target 4 is an account and not a node, so it may lie above the 3 nodes set
  // up here and needs no presence file.
  SendAction("", "", "", charm, 4, MODE_MAIL, 0, 0);
  EXPECT_NE(read_bytes(host_dir + "MAIL4.DAT").find("`}2\r\n"), std::string::npos);
}

TEST_F(SendActions, KillingTheNonPlayerOpponentTakesItsLoot) {
  PlayerRecord& npc = igm().opponent;
  std::strcpy(npc.plain_name, "Grendel");
  std::strcpy(npc.real_name, "NPC 0");
  npc.hit_points = 10;
  npc.gold = 500;
  npc.gems = 4;
  npc.bank = 300;
  npc.experience = 1005;
  npc.account = 0;
  igm().player.gold = 10;
  ActionChanges blow;
  // Two more than the opponent's 10 hit points, so the blow leaves it at -2 and counts as a kill.
  blow.hit_points = -12;
  // A fixed seed keeps whatever the call draws at random the same on each run.
  g_srand(7);
  SendAction("", "", "", blow, TARGET_NPC, MODE_NODES, 0, 0);
  EXPECT_EQ(npc.dead, 5);
  // The gold carried goes to the player, 10 + 500 = 510, while the 300 in the bank does not.
  EXPECT_EQ(igm().player.gold, 510);
  EXPECT_EQ(igm().player.gems, 4);
  // The player gains 100 for the opponent's 1005, which fits a tenth with the remainder dropped.
  EXPECT_EQ(igm().player.experience, 100);
  EXPECT_EQ(npc.gold, 0);
  EXPECT_EQ(npc.gems, 0);
  EXPECT_EQ(npc.bank, 0);
  std::string hoard = read_bytes(module_dir + "SIBYL.DAT");
  ASSERT_EQ(hoard.size(), 62u);
  EXPECT_EQ(get32(hoard, 0), 300) << "the bank gold goes to the Sibyl";
  EXPECT_EQ(read_bytes(module_dir + "NPC.DAT").size(), 236u) << "the opponent is saved";
}

TEST_F(SendActions, ANonPlayerOpponentLeftAliveIsOnlySaved) {
  PlayerRecord& npc = igm().opponent;
  std::strcpy(npc.real_name, "NPC 0");
  npc.hit_points = 10;
  npc.gold = 500;
  ActionChanges blow;
  blow.hit_points = -3;
  // The mode is mail here and nodes in the test above; the opponent is acted on at once either
  // way.
  SendAction("", "", "", blow, TARGET_NPC, MODE_MAIL, 0, 0);
  EXPECT_EQ(npc.hit_points, 7);
  EXPECT_EQ(npc.dead, 0);
  EXPECT_EQ(igm().player.gold, 0);
  // The hoard file is written for a kill only, so its absence shows that the bank gold was left
  // alone.
  EXPECT_FALSE(exists(module_dir + "SIBYL.DAT"));
}

TEST_F(SendActions, ChatLinesReachOnlyTheChatArea) {
  igm().nodes = 2;
  in_chat(2);
  Announce("a", "b", "c", TARGET_EVERY_NODE, 0);
  // This second announcement must add nothing: the file stays at 360 bytes, which is the three
  // 120-byte lines of the first.
  Announce("a", "b", "c", TARGET_NPC, 1);
  std::string chat = read_bytes(NodeFile("CHAT", 2));
  ASSERT_EQ(chat.size(), 360u);
  EXPECT_EQ(chat.substr(120, 2), std::string("b\0", 2));
  // Node 1 is not in the chat area, so it gets no CHAT file, even though the second call asks to
  // include the sender.
  EXPECT_FALSE(exists(NodeFile("CHAT", 1)));
}

}  // namespace
