// Taking in the actions other nodes left: the batch taken under the lock, every whole record applied in
// order and shown inline, in a window or on a cleared screen, and the low hit-point warning.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_files_fixture.h"
#include "sdk/nodes/actions.h"
#include "sdk/records/player.h"
#include "sdk/nodes/receive_actions.h"

namespace {

using namespace host_test;

int heals = 0;
// The quick heal is expected with mode 0. Another mode adds 100, so a wrong call cannot be
// mistaken for the single heal the tests look for.
void count_heal(int mode) { heals += mode == 0 ? 1 : 100; }

class ReceiveActions : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    igm().node = "2";
    igm().nodes = 4;
    // The file starts with a zeroed player while the one in memory has 1000 gold. Gold of 0 read
    // back from the file therefore proves that nothing was saved.
    write_bytes(host_dir + "PLAYER.DAT", std::string(kLordRecordSize, '\0'));
    PlayerRecord& p = igm().player;
    std::strcpy(p.name, "Tester");
    std::strcpy(p.plain_name, "Tester");
    p.level = 3;
    p.max_hit_points = 100;
    p.hit_points = 100;
    p.gold = 1000;
    // The counter is a global shared by the tests, so it has to start again for each one.
    heals = 0;
    igm().seams.quick_heal = count_heal;
    // The window rows are noted at each wait for the caller, so the size of looks is also the
    // number of waits.
    link.when_waiting([this] { looks.push_back(window_rows()); });
  }

  std::string action_file() const { return NodeFile("ACTION", 2); }
  // Appends one record to this node's ACTION file, as a sender would. Calling it twice leaves two
  // records in that order, and snprintf cuts a text that is longer than its field.
  void leave(const char* t1, const char* t2, const char* t3, ActionChanges changes = {}) {
    ActionRecord record;
    std::snprintf(record.text1, sizeof record.text1, "%s", t1);
    std::snprintf(record.text2, sizeof record.text2, "%s", t2);
    std::snprintf(record.text3, sizeof record.text3, "%s", t3);
    record.changes = changes;
    unsigned char bytes[ActionRecord::kSize];
    EncodeActionRecord(record, bytes);
    // The old bytes are read before the file is written anew, so the records already waiting stay
    // in front of this one.
    write_bytes(action_file(), read_bytes(action_file()) + std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
  }
  static ActionChanges gold(int32_t amount) {
    ActionChanges c;
    c.gold = amount;
    return c;
  }
  // Keys have to be queued before ProcessIGMAction is called, since it waits for them without
  // returning to the test.
  void keys(const std::string& typed) {
    for (char key : typed) link.type(std::string(1, key), 10);
  }
  // Rows 10 to 14, where the windows stand, as the caller sees them.
  static std::string window_rows() {
    std::string rows;
    // Each row ends in a bar, which lets TheWindowsPlaces split the rows apart again.
    for (int row = 10; row <= 14; ++row) rows += row_text(row) + "|";
    return rows;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  static std::string screen_text() {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += row_text(row) + "\n";
    return all;
  }
  PlayerRecord saved() {
    PlayerRecord record;
    // Reads the record back from the file instead of looking at igm().player, so changes that were
    // applied but not saved do not show here.
    GetPlayerInfo(record, 0, SOURCE_PLAYER);
    return record;
  }
  // A screen the windows are drawn over and that must come back.
  void draw_menu() {
    od_clr_scr();
    // Each row gets its own text, so a row restored in the wrong place is noticed. The 24 lines
    // leave row 25 for the cursor, and the screen does not scroll.
    for (int row = 1; row <= 24; ++row) od_printf("menu line %d\n\r", row);
  }

  std::vector<std::string> looks;  // rows 10-14 each time the program waited for the caller
};

TEST_F(ReceiveActions, NothingWaitingLeavesTheColourGreenAndNothingElse) {
  ProcessIGMAction(0);
  EXPECT_EQ(door::kit().screen.attrib, 2);
  EXPECT_FALSE(exists(NodeFile("ACTTEMP", 2)));
  EXPECT_EQ(saved().gold, 0) << "nothing saved";
}

TEST_F(ReceiveActions, TwoActionsAreAppliedInOrderEachInItsOwnWindow) {
  draw_menu();
  std::string before = window_rows();
  leave("`bright green`first arrives", "line two", "", gold(10));
  ActionChanges blow = gold(5);
  blow.hit_points = -30;
  // 70000 does not fit in 16 bits, so a narrowed experience field would give a wrong sum below.
  blow.experience = 70000;
  leave("second arrives", "", "line three", blow);
  // One key closes each window. No third is needed, because 70 of 100 hit points at level 3 raises
  // no warning.
  keys("xy");
  ProcessIGMAction(0);

  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(has(looks[0], "Incoming Inter-IGM Announcement")) << looks[0];
  EXPECT_TRUE(has(looks[0], "first arrives "));
  EXPECT_TRUE(has(looks[0], "line two "));
  EXPECT_TRUE(has(looks[1], "second arrives "));
  EXPECT_TRUE(has(looks[1], "line three "));
  EXPECT_EQ(window_rows(), before) << "each window gives the screen back";

  const PlayerRecord& p = igm().player;
  // Both records count: 1000 + 10 + 5 = 1015 gold, and only the second one takes hit points, 100 -
  // 30 = 70.
  EXPECT_EQ(p.gold, 1015);
  EXPECT_EQ(p.hit_points, 70);
  EXPECT_EQ(p.experience, 70000);
  EXPECT_EQ(saved().gold, 1015) << "the player is saved after the batch";
  EXPECT_FALSE(exists(action_file()));
  EXPECT_FALSE(exists(NodeFile("ACTTEMP", 2)));
  EXPECT_EQ(door::kit().screen.attrib, 2);
}

// Texts longer than the window (a long name arriving, a telegram's line) are cut at its border: nothing
// is written over the border or past it, where the window would not give the screen back.
TEST_F(ReceiveActions, TextsAreCutAtTheWindowsBorder) {
  draw_menu();
  std::string before = screen_text();
  // Colour codes take bytes but no columns, so the cut has to count visible characters. The name
  // and colon take 27 columns, which leaves room for 34 of the 53 letters in the 61 columns inside
  // the window.
  const std::string line = "`Bright Green`Sir Bartholomew the Bold`Dark Green` : " + std::string(53, 'w') + "`Dark Green`\n\r";
  leave("`Bright Green`Sir Bartholomew the Bold `Dark Green`has arrived at `Bright green`The Brenwick Tournament "
        "of Kelmora v2.00!\n\r",
        line.c_str(), "");
  std::vector<std::string> inside;
  // The two text rows have to be read while the window stands; once ProcessIGMAction returns, the
  // menu is back in their place.
  link.when_waiting([&] {
    for (int row = 11; row <= 12; ++row) inside.push_back(row_text(row));
  });
  keys(" ");
  ProcessIGMAction(0);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0].substr(9, 61), "Sir Bartholomew the Bold has arrived at The Brenwick Tourname");
  EXPECT_EQ(inside[1].substr(9, 61), "Sir Bartholomew the Bold : " + std::string(34, 'w'));
  // Index 70 is column 71, right after the 61 characters that start at index 9. A text one
  // character too long would overwrite this byte.
  for (const std::string& row : inside) EXPECT_EQ(static_cast<unsigned char>(row[70]), 0xBA) << "the border stands";
  EXPECT_EQ(screen_text(), before) << "the screen comes back whole";
}

// ACTION.<node> standing as a link to another file is not read through: that file's bytes are no actions.
TEST_F(ReceiveActions, AnActionFileThatIsALinkIsNotTaken) {
  // The file behind the link holds a valid record worth 500 gold. If the link were followed, the
  // gold would rise to 1500, so the refusal cannot be put down to bad content.
  leave("from another file", "", "", gold(500));
  std::filesystem::rename(action_file(), module_dir + "elsewhere");
  std::filesystem::create_symlink(module_dir + "elsewhere", action_file());
  const std::string elsewhere = read_bytes(module_dir + "elsewhere");
  keys(" ");
  ProcessIGMAction(0);
  EXPECT_EQ(igm().player.gold, 1000);
  EXPECT_EQ(read_bytes(module_dir + "elsewhere"), elsewhere);
}

TEST_F(ReceiveActions, TheWindowsPlaces) {
  leave("text one", "text two", "text three");
  keys(" ");
  ProcessIGMAction(0);
  ASSERT_EQ(looks.size(), 1u);
  // Rows 10-14 of the window from column 9 to 71, the texts at column 10, the key line at row 14, column 26.
  std::vector<std::string> rows;
  // Takes the text up to each bar in turn and stops when no bar is left; the rows end in a bar, so
  // the last one is not lost.
  for (size_t at = 0, bar; (bar = looks[0].find('|', at)) != std::string::npos; at = bar + 1)
    rows.push_back(looks[0].substr(at, bar - at));
  ASSERT_EQ(rows.size(), 5u);
  // String indexes start at 0 and columns at 1, so column 10 is found at 9, and column 26 of the
  // key line at 25.
  EXPECT_EQ(rows[1].find("text one "), 9u);
  EXPECT_EQ(rows[2].find("text two "), 9u);
  EXPECT_EQ(rows[3].find("text three "), 9u);
  EXPECT_EQ(rows[4].find("< Press any key to continue >"), 25u);
  EXPECT_NE(rows[0].find("Incoming Inter-IGM Announcement"), std::string::npos);
}

// ---- The three display forms ----

enum class Caller { Ansi, Avatar, Plain };

struct FormCase {
  const char* name;
  Caller caller;
  // Handed to ProcessIGMAction as it is. 1 prints the texts where the cursor stands; 0 gives a
  // window, or a cleared screen for a plain caller.
  int inline_display;
  bool waits;             // a key per action
  const char* heading;    // shown with the texts, or nullptr
};

const FormCase kForms[] = {
    {"InlineNeedsNoKey", Caller::Ansi, 1, false, nullptr},
    {"AnsiWindow", Caller::Ansi, 0, true, "Incoming Inter-IGM Announcement"},
    {"AvatarWindow", Caller::Avatar, 0, true, "Incoming Inter-IGM Announcement"},
    {"PlainClearedScreen", Caller::Plain, 0, true, "INCOMING INTER-IGM ACTION!"},
};

class DisplayForms : public ReceiveActions, public ::testing::WithParamInterface<FormCase> {};

TEST_P(DisplayForms, ShowEachActionAsTheCallerCan) {
  const FormCase& c = GetParam();
  // An ANSI caller needs no call here, as that is what the fixture starts with.
  if (c.caller == Caller::Avatar) caller_avatar();
  if (c.caller == Caller::Plain) caller_plain();
  draw_menu();
  std::string before = window_rows();
  leave("`bright green`Bob`dark green` : hello there\n\r", "", "");
  keys(" ");
  std::vector<std::string> screens;
  // All 25 rows are noted instead of rows 10 to 14, because the plain form puts its heading at the
  // top of the screen.
  link.when_waiting([&] {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += row_text(row) + "|";
    screens.push_back(all);
  });
  ProcessIGMAction(c.inline_display);
  if (!c.waits) {
    EXPECT_TRUE(screens.empty());
    EXPECT_TRUE(has(shown(), "Bob")) << "printed where the screen stood";
    EXPECT_FALSE(has(shown(), "INCOMING"));
    return;
  }
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_TRUE(has(screens[0], c.heading)) << screens[0];
  EXPECT_TRUE(has(screens[0], "Bob : hello there"));
  EXPECT_EQ(has(screens[0], "menu line 3"), c.caller != Caller::Plain) << "a plain caller's screen is cleared";
  EXPECT_EQ(window_rows(), before) << "and given back";
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// ---- The low hit-point warning ----

struct WarningCase {
  // The cases fit a limit of max_hit_points / (level + 2) in whole numbers, with a warning below
  // it. With 100 hit points, level 3 gives 100 / 5 = 20, so 19 warns and 20 does not; level 1
  // gives 100 / 3 = 33, so 32 warns; level -2 would divide by zero.
  const char* name;
  int16_t level;
  int16_t hit_points;
  const char* answer;  // typed at the question; the key for the action's window follows
  bool warned;
  bool healed;
};

const WarningCase kWarnings[] = {
    {"TwentyOfAHundredAtLevelThreeIsEnough", 3, 20, "", false, false},
    {"NineteenIsLow", 3, 19, "n", true, false},
    {"YesHeals", 3, 19, "y", true, true},
    {"EnterHeals", 3, 0, "\r", true, true},
    {"OtherKeysAreNoAnswer", 3, -10, "xqN", true, false},
    {"LevelOneWarnsBelowThirtyThree", 1, 32, "N", true, false},
    {"ALevelThatWouldDivideByZeroNeverWarns", -2, 1, "", false, false},
};

class LowHitPoints : public ReceiveActions, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(LowHitPoints, WarnOnceForTheBatchAndOfferTheQuickHeal) {
  const WarningCase& c = GetParam();
  igm().player.level = c.level;
  igm().player.hit_points = c.hit_points;
  leave("one", "", "", gold(1));
  leave("two", "", "", gold(1));
  // The answer comes first, because the warning is shown ahead of the batch; then one key for each
  // of the two windows.
  keys(std::string(c.answer) + "ab");
  ProcessIGMAction(0);
  size_t warnings = 0;
  for (const std::string& look : looks) warnings += has(look, "Incoming action and your hit points are low.");
  // Only whether a warning was seen is compared, not how often. A key that is no answer leaves the
  // question standing, and the program may wait on it again.
  EXPECT_EQ(warnings > 0, c.warned);
  if (c.warned) {
    EXPECT_TRUE(has(looks[0], "Warning"));
    EXPECT_TRUE(has(looks[0], std::to_string(c.hit_points) + " of  100"));
    EXPECT_TRUE(has(looks[0], "Do you want to Quick Heal (Y/n)? :"));
    // The last wait belongs to the second action's window, so a warning repeated for each record
    // would be caught here.
    EXPECT_FALSE(has(looks.back(), "hit points are low")) << "once for the whole batch";
  }
  EXPECT_EQ(heals, c.healed ? 1 : 0);
  EXPECT_EQ(igm().player.gold, 1002) << "the batch is applied whatever the answer";
}

INSTANTIATE_TEST_SUITE_P(Cases, LowHitPoints, ::testing::ValuesIn(kWarnings),
                         [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

TEST_F(ReceiveActions, TheWarningInlineAndOnAPlainScreen) {
  igm().player.hit_points = 5;
  leave("inline text", "", "");
  // One key is enough: the question needs an answer, but an inline text waits for nothing.
  keys("n");
  ProcessIGMAction(1);
  EXPECT_TRUE(has(shown(), "Incoming action and your hit points are low. ("));
  EXPECT_TRUE(has(shown(), "N\n\r")) << "the answer is echoed";

  link.clear_sent();
  caller_plain();
  draw_menu();
  // The hit points are still 5, since the heal was declined and the first action changed nothing,
  // so the question comes again.
  leave("plain text", "", "");
  keys("n ");
  looks.clear();
  std::vector<std::string> tops;
  link.when_waiting([&] { tops.push_back(row_text(1)); });
  ProcessIGMAction(0);
  // Two waits are expected, the question and then the action's own screen, and each takes one of
  // the two keys.
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_TRUE(has(tops[0], "Warning! Incoming action and your hit points are low. (5 of  100)")) << tops[0];
  EXPECT_TRUE(has(tops[1], "INCOMING INTER-IGM ACTION!"));
  EXPECT_EQ(row_text(1), "menu line 1") << "the screen comes back";
}

// ---- The batch: whole records, taken once, never taken over the one in hand ----

TEST_F(ReceiveActions, ARecordCutShortIsNeverApplied) {
  leave("whole", "", "", gold(7));
  // The tail is 30 bytes short of a record, so the file holds one whole record and a remainder
  // that must not be read as a second.
  write_bytes(action_file(), read_bytes(action_file()) + std::string(ActionRecord::kSize - 30, 'x'));
  ProcessIGMAction(1);
  EXPECT_EQ(igm().player.gold, 1007);
  EXPECT_FALSE(exists(NodeFile("ACTTEMP", 2))) << "the cut record goes with the batch";
}

// The quick heal may ask through prompts that wait in the key wait, which takes actions: the batch in
// hand must not be taken over (its file would be deleted under it).
void heal_through_a_prompt(int) {
  ++heals;
  // This is the nested call under test: it runs while the outer ProcessIGMAction still has its
  // batch in hand, and has to return without touching it.
  ProcessIGMAction(0);
}

TEST_F(ReceiveActions, APromptInsideTheBatchDoesNotTakeAnother) {
  igm().player.hit_points = 1;
  igm().seams.quick_heal = heal_through_a_prompt;
  leave("first", "", "", gold(1));
  leave("second", "", "", gold(2));
  keys("y");
  ProcessIGMAction(1);
  EXPECT_EQ(heals, 1);
  // 1000 + 1 + 2: each record is applied once, although the nested call ran before the batch was
  // finished.
  EXPECT_EQ(igm().player.gold, 1003);
  leave("later", "", "", gold(4));
  // With full hit points the question does not come again, so no further key is needed and the old
  // heal function is not called.
  igm().player.hit_points = 100;
  ProcessIGMAction(1);
  EXPECT_EQ(igm().player.gold, 1007) << "taken at the next look";
}

TEST_F(ReceiveActions, AnActionFileWithoutAWholeRecordIsLeftToItsSender) {
  // Both sizes are below one record, so there is nothing to apply. Taking the file away at this
  // moment would pull it from under a sender still writing to it.
  for (size_t size : {size_t{0}, size_t{100}}) {
    write_bytes(action_file(), std::string(size, 'x'));  // just made, or being written
    ProcessIGMAction(1);
    EXPECT_EQ(read_bytes(action_file()).size(), size);
    EXPECT_FALSE(exists(NodeFile("ACTTEMP", 2)));
  }
  EXPECT_EQ(saved().gold, 0) << "nothing taken, nothing saved";
}

TEST_F(ReceiveActions, ABatchThatCannotBeTakenWaitsForTheNextLook) {
  leave("held", "", "", gold(3));
  // Each attempt to lock is refused through the seam, which stands in for a sender at work without
  // a second process.
  igm().seams.share_lock = always_held;  // a sender holds the file
  ProcessIGMAction(1);
  EXPECT_EQ(igm().player.gold, 1000);
  EXPECT_TRUE(exists(action_file()));
  // With the real lock back, the same untouched file is taken, which shows that the failed look
  // lost nothing.
  igm().seams.share_lock = take_share_lock;
  ProcessIGMAction(1);
  EXPECT_EQ(igm().player.gold, 1003);
}

}  // namespace
