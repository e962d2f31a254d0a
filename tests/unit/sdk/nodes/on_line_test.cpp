// Who is on line and telegrams to them: the list with its pages, the choice of a caller by node or
// name, the three chat lines, and the telegram that carries them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_files_fixture.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/on_line.h"
#include "sdk/records/player.h"
#include "sdk/nodes/telegram.h"

namespace {

using namespace host_test;

// Exactly 40 characters, so it fills the place field of a presence record to the last byte, with
// no zero after it.
constexpr const char* kProgram = "The Brenwick Tournament of Kelmora v2.00";

// Four nodes and four players with accounts 0 to 3. Tests put callers on nodes through presence
// files and then read the screen, the ACTION files or the screens kept in looks.
class OnLine : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    igm().node = "1";
    igm().nodes = 4;
    lord_player_file();
    const char* names[] = {"Tester", "Brynna", "Old Tobin", "Bryndis"};
    for (int16_t account = 0; account < 4; ++account) add_record(names[account], account, SOURCE_PLAYER);
    std::strcpy(igm().player.plain_name, "Tester");
    // Keeps a copy of the screen at every wait, because pages, windows and notices are often gone
    // by the time the tested call returns.
    link.when_waiting([this] { looks.push_back(screen()); });
  }

  // Only the coloured name is set. Choice later compares the plain_name found in igm().opponent.
  static void add_record(const char* name, int16_t account, int source) {
    PlayerRecord record;
    std::strcpy(record.name, name);
    std::strcpy(record.real_name, source == SOURCE_NPC ? "NPC" : "Real Person");
    record.is_npc = source == SOURCE_NPC ? 1 : 0;
    WritePlayerInfo(record, account, source);
  }
  // Dead non-players have 5 in dead, as dead players do; the list leaves them out but still counts
  // their lines.
  static void add_npc(const char* name, int16_t account, bool dead) {
    PlayerRecord record;
    std::strcpy(record.name, name);
    std::strcpy(record.real_name, "NPC");
    record.is_npc = 1;
    record.dead = dead ? 5 : 0;
    WritePlayerInfo(record, account, SOURCE_NPC);
  }
  // A caller on line at node; left, the visit was killed and its file stayed.
  static std::string presence(const std::string& alias, int account, const std::string& where = kProgram) {
    // 63 bytes: the alias at 0, the place at 21 and the account at 61. The place is cut to 40
    // characters so that it can't run into the account.
    std::string record(63, '\0');
    put_raw(record, 0, alias);
    put_raw(record, 21, where.substr(0, 40));
    put16(record, 61, account);
    return record;
  }
  // Writes the presence file and keeps it held, as a running visit does.
  void present(int node, const std::string& alias, int account, const std::string& where = kProgram) {
    live_visit(NodeFile("ZEP_IGMS", node), presence(alias, account, where));
  }
  // The same bytes as present() writes, but with nobody holding the file. Only the hold tells the
  // two apart, not the contents.
  static void left(int node, const std::string& alias, int account) {
    write_bytes(NodeFile("ZEP_IGMS", node), presence(alias, account));
  }
  // The name used in the hall, which may differ from the alias in the presence file; the list then
  // shows both.
  static void in_chat(int node, const std::string& alias) {
    std::string record(21, '\0');
    put_raw(record, 0, alias);
    write_bytes(NodeFile("INCHAT", node), record);
  }
  static std::string screen() {
    std::string all;
    // Every row ends in a line break, so a test can check that a text is the whole of a row by
    // searching for it with "\n" behind it.
    for (int row = 1; row <= 25; ++row) all += row_text(row) + "\n";
    return all;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Queues the keys one at a time, before the call under test; they must cover every question it
  // asks, pauses included.
  void keys(const std::string& typed) {
    for (char key : typed) link.type(std::string(1, key), 10);
  }
  static std::vector<ActionRecord> actions_for(int node) { return read_action_records(NodeFile("ACTION", node)); }

  std::vector<std::string> looks;  // the whole screen each time the program waited for the caller
};

// ---- ListOnLine ----

TEST_F(OnLine, TheListShowsEveryNodeAndTheLivingNonPlayers) {
  // Node 3 takes two rows because of its name in the hall, so node 4 moves down to row 7 and the
  // non-players start at row 8.
  present(1, "Tester", 0);
  present(3, "Old Tobin", 2, "LORD's Inn");
  in_chat(3, "Tobin the Grey");
  add_npc("Grendel", 0, false);
  add_npc("Fallen Knight", 1, true);
  add_npc("Mirela", 2, false);
  ListOnLine();
  EXPECT_EQ(row_text(1), "List of Players and NPCs On-line :");
  // The rule is drawn with a line character here; a plain caller gets dashes in its place.
  EXPECT_EQ(row_text(2), std::string(79, '\xC4'));
  EXPECT_EQ(row_text(3), std::string("     Node   1 : Tester at ") + kProgram);
  EXPECT_EQ(row_text(4), "     Node   2 : Nobody");
  EXPECT_EQ(row_text(5), "     Node   3 : Old Tobin at LORD's Inn");
  EXPECT_EQ(row_text(6), "                 (In the Skarnhall as Tobin the Grey)");
  EXPECT_EQ(row_text(7), "     Node   4 : Nobody");
  EXPECT_EQ(row_text(8), "     Kelmoran : Grendel at Kelmora's Skarnhall of Warriors.");
  EXPECT_EQ(row_text(9), "     Kelmoran : Mirela at Kelmora's Skarnhall of Warriors.") << "the dead are not shown";
  EXPECT_EQ(attrib_at(4, 17), 0x0C) << "Nobody in bright red";
  // Seven counted lines at most, four nodes and three non-players, stay well below the 18 that
  // bring a pause.
  EXPECT_TRUE(looks.empty()) << "no page is full";
}

// A presence file nobody holds was left by a visit that was killed: nobody is on that node.
TEST_F(OnLine, AFileAKilledVisitLeftIsNeitherListedNorChosen) {
  present(1, "Tester", 0);
  left(2, "Brynna", 1);
  ListOnLine();
  EXPECT_EQ(row_text(4), "     Node   2 : Nobody");
  // The list, the choice by number and the choice by name must agree on who is there, so all three
  // are tried on the same abandoned file.
  EXPECT_EQ(CheckInput("2", 1, 0), -1);
  EXPECT_EQ(CheckInput("Brynna", 1, 0), -1);
  EXPECT_TRUE(has(screen(), "2 is an Invalid Node Number!"));
  EXPECT_TRUE(has(screen(), "Brynna is an Invalid Name!"));
}

TEST_F(OnLine, APlainCallersRuleIsDashes) {
  caller_plain();
  ListOnLine();
  EXPECT_TRUE(has(shown(), std::string(79, '-')));
}

TEST_F(OnLine, TheListPausesAfterEvery18Lines) {
  // 20 nodes and 16 non-players, the last of them dead, give 36 lines: pauses after 18 and after
  // 36. If the dead didn't count there would be 35 lines and only one pause.
  igm().nodes = 20;
  present(18, "Eighteen", 1);
  present(19, "Nineteen", 2);
  for (int16_t npc = 0; npc < 16; ++npc) add_npc(("Kelmoran " + std::to_string(npc)).c_str(), npc, npc == 15);
  keys("  ");
  ListOnLine();
  // Asserted, because the checks below index both screens.
  ASSERT_EQ(looks.size(), 2u);
  // After node 18: its line is the last before the pause.
  EXPECT_TRUE(has(looks[0], "Node  18 : Eighteen at")) << looks[0];
  EXPECT_FALSE(has(looks[0], "Node  19"));
  EXPECT_TRUE(has(looks[0], "< Press any key to continue >"));
  // The node lines and the non-player lines count together, the dead too: 20 + 16 = 36.
  EXPECT_TRUE(has(looks[1], "List of Players On-line:")) << looks[1];
  EXPECT_TRUE(has(looks[1], "Node  19 : Nineteen at"));
  EXPECT_TRUE(has(looks[1], "Kelmoran 14 at"));
  // The page begun after the second pause. The two headings differ only in their last character: a
  // colon on the nodes' page, a full stop on the non-players'.
  EXPECT_EQ(screen().find("List of Players On-line.\n"), 0u) << "the non-players' page heading";
}

TEST_F(OnLine, TheListSavesTheScreenItClears) {
  // ListOnLine keeps the old screen in igm().screen and leaves its own list standing; putting the
  // old one back is up to its caller.
  od_printf("the menu");
  ListOnLine();
  od_restore_screen(igm().screen);
  EXPECT_EQ(row_text(1), "the menu");
}

// ---- CheckInput ----

struct ChoiceCase {
  // One input to CheckInput. For a result of -1, node and opponent are only fillers and are not
  // compared.
  const char* name;
  const char* typed;
  const char* answers;  // keys for the "Do you mean" questions
  int result;
  int node;             // opponent_node when chosen
  const char* opponent;
  const char* notice;   // shown, or nullptr
  int questions;
};

// "ryn" is part of both Brynna on node 2 and Bryndis on node 4, asked about in node order. With
// "n\r" the n refuses Brynna and Enter accepts Bryndis: two questions, node 4. A number counts as
// a node only without a leading zero and within range; otherwise it is looked up as a name.
const ChoiceCase kChoices[] = {
    {"NodeNumber", "3", "", 0, 3, "Old Tobin", nullptr, 0},
    {"EmptyNode", "2", "", -1, 0, "", "2 is an Invalid Node Number!  List on-line players for valid nodes.", 0},
    {"ExactNameWithoutAQuestion", "brynna", "", 0, 2, "Brynna", nullptr, 0},
    {"PartOfANameAsksFirstNodeFirst", "ryn", "y", 0, 2, "Brynna", nullptr, 1},
    {"NoMovesOnToTheNext", "ryn", "n\r", 0, 4, "Bryndis", nullptr, 2},
    {"NoToAll", "ryn", "nn", -1, 0, "", "ryn is an Invalid Name!", 2},
    {"LeadingZeroIsAName", "03", "", -1, 0, "", "03 is an Invalid Name!", 0},
    {"ZeroIsAName", "0", "", -1, 0, "", "0 is an Invalid Name!", 0},
    {"TooLargeANumberIsAName", "99999999999", "", -1, 0, "", "99999999999 is an Invalid Name!", 0},
    {"NobodyOfThatName", "Zed", "", -1, 0, "", "Zed is an Invalid Name!", 0},
    {"FormatCharactersAreText", "%s%n", "", -1, 0, "", "%s%n is an Invalid Name!", 0},
};

class Choice : public OnLine, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, ResolvesANodeOrAName) {
  const ChoiceCase& c = GetParam();
  // The accounts must match the order of the names in SetUp, since the opponent's record is found
  // through the account in the presence file.
  present(1, "Tester", 0);
  present(2, "Brynna", 1);
  present(3, "Old Tobin", 2);
  present(4, "Bryndis", 3);
  // Only the EmptyNode case needs node 2 empty; the others rely on Brynna being there.
  if (std::string(c.typed) == "2") std::remove(NodeFile("ZEP_IGMS", 2).c_str());  // node 2 empty
  keys(c.answers);
  EXPECT_EQ(CheckInput(c.typed, 1, 0), c.result);
  if (c.result == 0) {
    EXPECT_EQ(igm().opponent_node, c.node);
    EXPECT_STREQ(igm().opponent.plain_name, c.opponent);
  }
  if (c.notice) {
    EXPECT_TRUE(has(screen(), c.notice)) << screen();
  }
  size_t questions = 0;
  // Counts the questions in everything sent, not on the screen, where a later one could have
  // covered an earlier. Stepping on by one keeps the search from finding the same place again.
  for (size_t at = 0; (at = shown().find("Do you mean", at)) != std::string::npos; ++at) ++questions;
  EXPECT_EQ(questions, static_cast<size_t>(c.questions));
  if (c.questions > 0) {
    EXPECT_TRUE(has(screen(), "Do you mean Brynna (Y/n) ?"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Choice, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// ---- GetChatLines ----

struct ChatCase {
  // One run of GetChatLines; a first_key of 0 means that no key was pressed beforehand.
  const char* name;
  bool plain;
  char first_key;
  const char* typed;
  const char* text1;
  const char* text2;
  const char* text3;
};

// As many characters as one chat line takes, 53.
const std::string kFull(53, 'w');
// Later lines are indented to stand under the first one's text: "Bob : " is 3 + 3 = 6 columns,
// hence six blanks. Escape drops only the line being typed, so "hi\ryo\x1b" keeps "hi". A plain
// caller's texts carry neither name nor colours.
const ChatCase kChats[] = {
    {"ThreeLines", false, 0, "hello\rthere\rfriend\r", "`Bright Green`Bob`Dark Green` : hello\n\r",
     "      there`Dark Green`\n\r", "      friend`Dark Green`\n\r"},
    {"ABlankLineEnds", false, 0, "hello\r\r", "`Bright Green`Bob`Dark Green` : hello\n\r", "", ""},
    {"EscapeCancelsTheFirstLine", false, 0, "hi\x1b", "", "", ""},
    {"EscapeKeepsTheLinesBefore", false, 0, "hi\ryo\x1b", "`Bright Green`Bob`Dark Green` : hi\n\r", "", ""},
    {"FirstKeyStartsTheLine", false, 'x', "yz\r\r", "`Bright Green`Bob`Dark Green` : xyz\n\r", "", ""},
    {"FormatCharactersStayText", false, 0, "%s%n%x\r\r", "`Bright Green`Bob`Dark Green` : %s%n%x\n\r", "", ""},
    {"PlainLinesAsTyped", true, 0, "one\rtwo\rthree\r", "one", "two", "three"},
    {"PlainBlankLineEnds", true, 0, "one\r\r", "one", "", ""},
};

class ChatLines : public OnLine, public ::testing::WithParamInterface<ChatCase> {};

TEST_P(ChatLines, BuildTheThreeTexts) {
  const ChatCase& c = GetParam();
  if (c.plain) caller_plain();
  keys(c.typed);
  std::vector<unsigned char> field_start;  // the cell at row 20, column 12 while the caller types
  link.when_waiting([&] {
    looks.push_back(screen());
    field_start.push_back(cell(20, 12).ch);
  });
  // Filled with "old" to show that lines not typed come back empty instead of keeping what the
  // buffers held.
  char t1[120] = "old", t2[120] = "old", t3[120] = "old";
  GetChatLines(t1, t2, t3, c.first_key, "Bob", "Telegram to Node 2. Blank line to quit.");
  EXPECT_STREQ(t1, c.text1);
  EXPECT_STREQ(t2, c.text2);
  EXPECT_STREQ(t3, c.text3);
  ASSERT_FALSE(looks.empty());
  if (c.plain) {
    EXPECT_TRUE(has(looks[0], "You may enter three lines of chat at a time."));
    EXPECT_TRUE(has(looks[0], " 1 -"));
  } else {
    EXPECT_TRUE(has(looks[0], "Telegram to Node 2. Blank line to quit.")) << looks[0];
    // On the first wait the field holds either the key handed in, already typed for the caller, or
    // the fill character 177 when there was none.
    EXPECT_EQ(field_start[0], c.first_key ? c.first_key : 177) << "the field at row 20, column 12";
    EXPECT_EQ(row_text(19), "") << "the window is removed";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatLines, ::testing::ValuesIn(kChats),
                         [](const ::testing::TestParamInfo<ChatCase>& info) { return info.param.name; });

TEST_F(OnLine, AFullLineEndsByItselfAndTheNextStandsUnderTheText) {
  // The 53rd w ends the first line without Enter, so the x starts the second. The first Enter ends
  // that line, and the second gives a blank third line, which ends the input.
  keys(kFull + "x\r\r");
  char t1[120], t2[120], t3[120];
  GetChatLines(t1, t2, t3, 0, "Bob", "t");
  EXPECT_STREQ(t1, ("`Bright Green`Bob`Dark Green` : " + kFull + "\n\r").c_str());
  EXPECT_STREQ(t2, "      x`Dark Green`\n\r");
}

// ---- SendTelegram ----

TEST_F(OnLine, ATelegramByNodeNumber) {
  present(2, "Brynna", 1);
  // The node and Enter, two lines of text, and a blank line that ends the telegram. The percent
  // signs must arrive as typed, which they wouldn't if the text were used as a format.
  keys("2\rhi %s%n%x\rsecond\r\r");
  SendTelegram();
  ASSERT_EQ(actions_for(2).size(), 1u);
  ActionRecord telegram = actions_for(2)[0];
  EXPECT_STREQ(telegram.text1, "`Bright Green`Tester`Dark Green` : hi %s%n%x\n\r");
  // The indent follows the sender's name: "Tester : " is 6 + 3 = 9 columns.
  EXPECT_STREQ(telegram.text2, "         second`Dark Green`\n\r");
  EXPECT_STREQ(telegram.text3, "");
  // The 32 bytes after the three texts hold the changes an action makes to its receiver, and a
  // telegram leaves them all zero.
  EXPECT_EQ(read_bytes(NodeFile("ACTION", 2)).substr(360), std::string(32, '\0')) << "a telegram changes nothing";
  bool titled = false;
  for (const std::string& look : looks) titled |= has(look, "Telegram to Node 2. Blank line to quit.");
  EXPECT_TRUE(titled);
}

TEST_F(OnLine, ATelegramByPartOfANameGoesToTheNodeFound) {
  present(3, "Brynna", 1);
  // The y answers the question whether Brynna is meant; the keys after it already belong to the
  // first line.
  keys("ryn\ryhello\r\r");
  SendTelegram();
  ASSERT_EQ(actions_for(3).size(), 1u);
  EXPECT_STREQ(actions_for(3)[0].text1, "`Bright Green`Tester`Dark Green` : hello\n\r");
  bool titled = false;
  for (const std::string& look : looks) titled |= has(look, "Telegram to Node 3. Blank line to quit.");
  EXPECT_TRUE(titled) << "the node found, not the number read from the name";
}

TEST_F(OnLine, ABlankFirstLineSendsNothing) {
  present(2, "Brynna", 1);
  // The node is chosen, but the first line is blank. The ACTION file must not even be created,
  // since an empty record would still be an action.
  keys("2\r\r");
  SendTelegram();
  EXPECT_FALSE(exists(NodeFile("ACTION", 2)));
}

TEST_F(OnLine, ATelegramToACallerWhoLeftMeanwhileIsNotSentAndTheSenderIsTold) {
  // Held by the test itself, unlike the visits made with present(), so that it can be ended while
  // SendTelegram is running.
  LiveVisit brynna(NodeFile("ZEP_IGMS", 2), presence("Brynna", 1));
  link.when_waiting([&] {
    looks.push_back(screen());
    // The window's title shows that the node has passed the first check. The caller leaves only
    // after that, so a telegram is held back only if presence is checked again before sending.
    if (has(looks.back(), "Telegram to Node 2.")) brynna.end();  // killed while the lines are typed
  });
  keys("2\rhello\r\r ");
  SendTelegram();
  EXPECT_FALSE(exists(NodeFile("ACTION", 2)));
  bool told = false;
  for (const std::string& look : looks) told |= has(look, "Nobody is on line at node 2 any more:");
  EXPECT_TRUE(told);
  // The last key typed was the blank meant for the notice. No key left over means that the notice
  // took it and didn't just flash by.
  EXPECT_EQ(od_get_key(false), 0) << "the notice waited for its key";
}

TEST_F(OnLine, AWrongNodeIsToldAndAskedAgain) {
  // Nobody is on node 2: the blank dismisses the notice, and "q" answers the question when it is
  // asked again. Without that second question the q would be left unread.
  keys("2\r q\r");
  SendTelegram();
  bool told = false;
  for (const std::string& look : looks) told |= has(look, "2 is an Invalid Node Number!");
  EXPECT_TRUE(told);
  EXPECT_FALSE(exists(NodeFile("ACTION", 2)));
}

TEST_F(OnLine, TheListAndQuitGiveTheScreenBack) {
  present(1, "Tester", 0);
  od_printf("the main menu");
  // Lists twice, in either case of the letter, and then quits. The second list is drawn while the
  // first is still part of the visit, so a screen saved at that point would no longer be the main
  // menu.
  keys("l\rL\rquit\r");
  SendTelegram();
  bool listed = false;
  for (const std::string& look : looks) listed |= has(look, "Node   1 : Tester at");
  EXPECT_TRUE(listed);
  EXPECT_EQ(row_text(1), "the main menu") << "the screen before the first list, though listed twice";
}

}  // namespace
