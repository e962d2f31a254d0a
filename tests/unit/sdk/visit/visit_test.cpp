// The start of a visit after the hand-over file (the kit's start, the answerback test, the daily
// counters, the first save) and the end of a visit, on the kit's fake link and virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "fresh_module.h"
#include "host_files_fixture.h"
#include "kit_fixture.h"
#include "sdk/core/module.h"
#include "sdk/visit/handover.h"
#include "sdk/nodes/life_watch.h"
#include "sdk/nodes/presence.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "sdk/items/spells.h"
#include "sdk/visit/visit.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host_test::full_disk_for;

constexpr int kRecord = 236;
constexpr int kExtension = 720;
constexpr int16_t kToday = 42;

void Put16(std::string& bytes, size_t offset, int16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

int32_t Get32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
  return static_cast<int32_t>(value);
}

int16_t Get16(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// Account 0 of PLAYER.DAT and its PLAYERS.INV record, written by the layouts' offsets.
std::string Record() {
  std::string record(kRecord, '\0');
  record[0] = 4;
  record.replace(1, 4, "Hero");
  record[21] = 9;
  record.replace(22, 9, "Real Hero");
  Put16(record, 72, 50);      // hit_points
  Put16(record, 117, 20);     // defense
  Put16(record, 119, 30);     // strength
  record[170] = 1;            // on_now
  Put16(record, 171, kToday); // last_stat_day
  return record;
}

std::string Extension(int16_t counters_day, int16_t resurrections) {
  std::string extension(kExtension, '\0');
  Put16(extension, 558, resurrections);
  Put16(extension, 717, counters_day);
  extension[719] = 'R';  // owner check: the first letter of the real name
  return extension;
}

const char kHandOver[] =
    "0\r\n3\r\nRIP NO\r\nFAIRY NO\r\n30\r\nHero\r\nReal\r\nHero\r\n0\r\n0\r\n0\r\nINTERNAL\r\nst\r\nCLEAN MODE OFF\r\n";

class CallerVisit : public KitTest {
 protected:
  void SetUp() override {
    fs::create_directories(lord_);
    fs::create_directories(kelmora_);
    WriteFile(lord_ / "PLAYER.DAT", Record());
    WriteFile(lord_ / "NODE1.DAT", "");
    WriteFile(lord_ / "INFO.1", kHandOver);
    WriteFile(kelmora_ / "KELMORA.CFG", "SysopName Test\r\nPollTime 50\r\n");

    fresh_module();
    igm().status_help = "Brenwick Tournament - [F1]=User Info [F10]=Disable Status Line";
    KitTest::SetUp();
    od_control.prog_name = "The Brenwick Tournament of Kelmora v2.00";
    od_control.log_file_name = (kelmora_ / "QARN001.LOG").string();
    igm().doorpath = kelmora_.string() + "/";
    igm().configfile = igm().doorpath + "KELMORA.CFG";
    od_control.config_file = igm().configfile;
    od_control.info_path = lord_.string() + "/";
    igm().node = "1";
  }
  void WriteFile(const fs::path& path, const std::string& bytes) { root_.write(Name(path), bytes); }
  std::string ReadFile(const fs::path& path) { return root_.read(Name(path)); }
  std::string Name(const fs::path& path) { return path.lexically_relative(root_.path()).string(); }
  static std::string ScreenText() {
    std::string text;
    for (int row = 1; row <= door::kRows; ++row) text += row_text(row) + "\n";
    return text;
  }

  std::string SavedRecord() { return ReadFile(lord_ / "PLAYER.DAT").substr(0, kRecord); }
  std::string SavedExtension() { return ReadFile(kelmora_ / "PLAYERS.INV").substr(0, kExtension); }

  TempDir root_;
  fs::path lord_ = root_.path() / "lord";
  fs::path kelmora_ = root_.path() / "kelmora";
};

// The host game's daily counters start afresh on the first visit of its day, and only then.
TEST_F(CallerVisit, DailyCountersAreClearedOnANewHostDayAndKeptOnTheSameDay) {
  WriteFile(kelmora_ / "PLAYERS.INV", Extension(kToday - 1, 2));
  InitLord(0);
  EXPECT_EQ(igm().player.resurrections_today, 0);
  EXPECT_EQ(igm().player.counters_day, kToday);
  EXPECT_EQ(Get16(SavedExtension(), 558), 0) << "the first save writes the cleared counters";
  EXPECT_EQ(Get16(SavedExtension(), 717), kToday);
}

TEST_F(CallerVisit, DailyCountersAreKeptOnTheSameHostDay) {
  WriteFile(kelmora_ / "PLAYERS.INV", Extension(kToday, 2));
  InitLord(0);
  EXPECT_EQ(igm().player.resurrections_today, 2);
  EXPECT_EQ(Get16(SavedExtension(), 558), 2);
}

TEST_F(CallerVisit, StartSetsTheModuleDefaultsAndTheKitsBorders) {
  igm().polltime = 7;
  igm().total_npcs = 3;
  spell_state()[2] = 9;
  InitLord(0);
  EXPECT_EQ(igm().polltime, 50);  // KELMORA.CFG says 50 too; nothing else in it overrides the defaults
  EXPECT_EQ(igm().total_npcs, 10);
  EXPECT_EQ(spell_state()[2], 0);
  EXPECT_EQ(igm().read_lord, 1);
  const unsigned char borders[8] = {0xDA, 0xC4, 0xB7, 0xB3, 0xD4, 0xBC, 0xCD, 0xBA};
  EXPECT_EQ(std::memcmp(od_control.border_chars, borders, 8), 0);
  EXPECT_FALSE(od_control.page_pausing);
  EXPECT_EQ(od_control.colour_char, 0);
  EXPECT_NE(od_control.status_help.find(" - [F1]=User Info [F10]=Disable Status Line"), std::string::npos);
}

// The events' draws differ from visit to visit: each start seeds the generator from the clock, whatever
// it held before.
TEST_F(CallerVisit, EachVisitSeedsTheRandomNumbersFromTheClock) {
  auto visit_draws = [this](int64_t wall_seconds, uint32_t earlier_seed) {
    door::VirtualClock at(1'000'000, wall_seconds);
    door::FakeLink caller(at);
    door::kit_attach(&caller, &at);
    g_srand(earlier_seed);
    InitLord(0);
    std::vector<int16_t> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(g_rand(1000));
    door::kit_attach(&link, &clock);
    return draws;
  };
  std::vector<int16_t> first = visit_draws(1'700'000'000, 1);
  EXPECT_NE(visit_draws(1'700'000'100, 1), first) << "a later visit draws other numbers";
  EXPECT_EQ(visit_draws(1'700'000'000, 2), first) << "the seed before the visit plays no part";
}

TEST_F(CallerVisit, QuietAnswerbackTestNotesATerminalThatAnswers) {
  link.type("PuTTY", 100);
  InitLord(0);
  EXPECT_NE(link.sent().find('\x05'), std::string::npos);
  EXPECT_EQ(igm().answered, 1);
  EXPECT_EQ(od_get_key(false), 0) << "the answerback junk is discarded";
}

// The start's terminal test also asks the terminal what it is: a terminal of the cterm family answers,
// which is no answerback (no warning, no junk) and lets game frames shift rows.
TEST_F(CallerVisit, TheTerminalTestsAnswerToWhatTheTerminalIsIsNoAnswerback) {
  for (bool host_form : {true, false}) {
    od_control.user_row_shifts = false;
    link.clear_sent();
    link.type("\x1b[=67;84;101;114;109;1;316c", 100);
    if (host_form)
      InitLord(0);
    else
      AnswerbackTest();
    EXPECT_NE(link.sent().find("\x1b[c"), std::string::npos);
    EXPECT_EQ(igm().answered, 0);
    EXPECT_EQ(ScreenText().find("ATTENTION"), std::string::npos);
    EXPECT_TRUE(od_control.user_row_shifts);
  }
}

TEST_F(CallerVisit, QuietAnswerbackTestIsSilentForATerminalThatDoesNot) {
  InitLord(0);
  EXPECT_EQ(igm().answered, 0);
}

TEST_F(CallerVisit, LoudAnswerbackTestShowsOnlyItsFirstLineToATerminalThatDoesNotAnswer) {
  AnswerbackTest();
  EXPECT_NE(link.sent().find('\x05'), std::string::npos);
  EXPECT_EQ(row_text(1), "Beginning test for correct Terminal Setup.  Please do NOT touch the keyboard.");
  EXPECT_EQ(ScreenText().find("ATTENTION"), std::string::npos);
  EXPECT_EQ(igm().answered, 0);
}

TEST_F(CallerVisit, LoudAnswerbackTestWarnsATerminalThatAnswersAndWaitsForAKey) {
  link.type("PuTTY", 100);
  link.type("k", 3000);
  link.type("n", 100);
  AnswerbackTest();
  EXPECT_EQ(igm().answered, 1);
  std::string screen = ScreenText();
  EXPECT_NE(screen.find("*** ATTENTION ***"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Your terminal responded to this control character with an answerback string."),
            std::string::npos);
  EXPECT_NE(screen.find("Press any key to continue..."), std::string::npos);
  EXPECT_EQ(od_get_key(true), 'n') << "one key ends the warning, the next is the menu's";
}

// The warning's clear shows a RIP caller the key pad before `answered` is set, so that screen gets no
// key-swallowing pause: a key typed while the warning waits its half second still answers it.
TEST_F(CallerVisit, LoudAnswerbackTestKeepsARipCallersKeyTypedDuringTheWarning) {
  od_control.user_rip = true;
  int64_t start = clock.monotonic_ms();
  link.type_at(start + 100, "PuTTY");
  link.type_at(start + 700, "k");
  link.type_at(start + 3000, "n");
  link.hang_up_when_done();
  AnswerbackTest();
  EXPECT_EQ(igm().answered, 1);
  EXPECT_EQ(od_get_key(true), 'n') << "k ended the warning; n is the next reader's";
}

TEST_F(CallerVisit, TheEndTakesBackSpellsAndSavesTheRecordAndHandOver) {
  InitLord(0);
  spell_state()[0] = 5;  // defense
  spell_state()[2] = 7;  // strength
  spell_state()[4] = 11; // hit points
  od_control.user_timelimit = 12;
  BeforeExitFunction();
  std::string record = SavedRecord();
  EXPECT_EQ(Get16(record, 117), 15);
  EXPECT_EQ(Get16(record, 119), 23);
  EXPECT_EQ(Get16(record, 72), 39);
  EXPECT_EQ(record[170], 1) << "a caller who journeys back is still in LORD";
  std::string back = kHandOver;
  back.replace(back.find("\r\n30\r\n"), 6, "\r\n12\r\n");
  EXPECT_EQ(ReadFile(lord_ / "INFO.1"), back);
  EXPECT_FALSE(fs::exists(kelmora_ / "ZEP_IGMS.1"));
}

// The other callers on line see the caller arrive and leave; the life watch runs from the start.
TEST_F(CallerVisit, TheOtherNodesSeeTheCallerArriveAndLeave) {
  WriteFile(kelmora_ / "KELMORA.CFG", "SysopName Test\r\nNodes 3\r\n");
  host_test::LiveVisit node_2((kelmora_ / "ZEP_IGMS.2").string());
  auto announced = [this] {
    std::vector<std::string> texts;
    std::string file = ReadFile(kelmora_ / "ACTION.2");
    for (size_t at = 0; at + 392 <= file.size(); at += 392) texts.emplace_back(file.c_str() + at);
    return texts;
  };
  InitLord(0);
  EXPECT_EQ(igm().idle_work.life_watch, &Alive);
  EXPECT_EQ(announced(), std::vector<std::string>{
                             "`Bright Green`Hero `Dark Green`has arrived at `Bright green`The Brenwick Tournament of "
                             "Kelmora v2.00!\n\r"});
  BeforeExitFunction();
  ASSERT_EQ(announced().size(), 2u);
  EXPECT_EQ(announced()[1],
            "`Bright Green`Hero `Dark Green`has departed `Bright green`The Brenwick Tournament of Kelmora v2.00!\n\r");
  EXPECT_FALSE(fs::exists(kelmora_ / "ACTION.1")) << "not the caller's own node";
  EXPECT_FALSE(fs::exists(kelmora_ / "ACTION.3")) << "nobody on node 3";
}

// A caller who hangs up while a spell is in force leaves the record as it was before the spell.
TEST_F(CallerVisit, ASpellInForceWhenTheCarrierDropsIsTakenBackInTheSavedRecord) {
  InitLord(0);
  igm().player.level = 5;
  const int16_t kPlaneShift[] = {-22, -23, -23, -25};  // Incense Stick, Night Mushroom twice, Wolfsbane
  for (int slot = 0; slot < 4; ++slot) {
    igm().player.inventory[slot] = kPlaneShift[slot];
    igm().player.inventory_uses[slot] = 3;
  }
  link.type("FGGI\r", 100);
  link.hang_up_when_done();
  EXPECT_EXIT(CastSpell(), ::testing::ExitedWithCode(OD_EXIT_CARRIER), "");
  std::string record = SavedRecord();
  EXPECT_EQ(Get16(record, 117), 20) << "defense as it was before Plane Shift";
  EXPECT_EQ(Get16(SavedExtension(), 2), 2) << "the reagents stay spent";
}

// The courier, an incoming action, the life watch: every save while a spell is in force writes the
// record as it stands without the spell, so a visit killed before its end leaves no bonus behind.
TEST_F(CallerVisit, SavesDuringTheVisitLeaveTheSpellsInForceOut) {
  InitLord(0);
  igm().player.level = 10;
  const int16_t kFireShield[] = {-18, -18, -13, -13, -29};  // Dragon Claw, Snake Scales twice each, Spider Silk
  for (int slot = 0; slot < 5; ++slot) {
    igm().player.inventory[slot] = kFireShield[slot];
    igm().player.inventory_uses[slot] = 3;
  }
  link.type("BBPPL\r", 100);
  link.type(" ", 100);  // the spell's box
  CastSpell();
  ASSERT_EQ(igm().player.defense, 26);
  ASSERT_EQ(igm().player.strength, 40);
  igm().player.gold = 777;  // what the visit changed besides
  ASSERT_TRUE(WritePlayerInfo(igm().player, igm().lord.account, SOURCE_PLAYER));
  std::string record = SavedRecord();
  EXPECT_EQ(Get16(record, 117), 20) << "defense without Fire Shield";
  EXPECT_EQ(Get16(record, 119), 30) << "strength without Fire Shield";
  EXPECT_EQ(Get32(record, 109), 777);
  EXPECT_EQ(igm().player.defense, 26) << "the spell stays in force for the rest of the visit";
}

TEST_F(CallerVisit, ACallerWhoseConnectionIsGoneIsNoLongerOn) {
  InitLord(0);
  door::kit().carrier_lost = true;  // as the kit records a hang-up before its exit runs this
  BeforeExitFunction();
  EXPECT_EQ(SavedRecord()[170], 0);
}

TEST_F(CallerVisit, NothingIsWrittenBackBeforeTheHandOverFileWasRead) {
  std::string before = ReadFile(lord_ / "PLAYER.DAT");
  igm().nodes = 2;
  host_test::LiveVisit node_2((kelmora_ / "ZEP_IGMS.2").string());
  BeforeExitFunction();
  EXPECT_FALSE(fs::exists(kelmora_ / "ACTION.2")) << "no departure of a caller nobody saw arrive";
  EXPECT_EQ(ReadFile(lord_ / "PLAYER.DAT"), before);
  EXPECT_EQ(ReadFile(lord_ / "INFO.1"), kHandOver);
}

TEST_F(CallerVisit, LeftoverFilesOfTheNodeAreRemoved) {
  const char* const kNodeFiles[] = {"ZEP_IGMS.1", "INCHAT.1", "CHAT.1", "ACTION.1", "ACTTEMP.1", "inroom.1"};
  for (const char* name : kNodeFiles) WriteFile(kelmora_ / name, "x");
  WriteFile(kelmora_ / "ACTION.2", "another node's");
  WriteFile(lord_ / "OUT.0", "account 0's");
  WriteFile(lord_ / "OUT.7", "account 7's");

  RemoveTempFiles();  // before the caller is known, OUT.0 is whoever has account 0's
  for (const char* name : kNodeFiles) EXPECT_FALSE(fs::exists(kelmora_ / name)) << name;
  EXPECT_TRUE(fs::exists(kelmora_ / "ACTION.2"));
  EXPECT_TRUE(fs::exists(lord_ / "OUT.0"));

  lordinfo();  // account 0 is the caller now, and the visit holds the node
  RemoveTempFiles();
  EXPECT_TRUE(fs::exists(kelmora_ / "ZEP_IGMS.1")) << "the visit's own presence file goes with its claim";
  EXPECT_FALSE(fs::exists(lord_ / "OUT.0"));
  EXPECT_TRUE(fs::exists(lord_ / "OUT.7"));
  ReleaseNode();
  EXPECT_FALSE(fs::exists(kelmora_ / "ZEP_IGMS.1"));
}

// A hand-over file that cannot be written back (a full disk) stays as LORD wrote it: the end says so on
// the screen and in the log and ends with errorlevel 1, after the record was saved.
TEST_F(CallerVisit, AHandOverFileThatCannotBeWrittenBackIsKeptAndEndsWithErrorlevelOne) {
  InitLord(0);
  full_disk_for("INFO.1");
  igm().player.gold = 4321;
  EXPECT_EXIT(
      {
        BeforeExitFunction();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadFile(lord_ / "INFO.1"), kHandOver);
  EXPECT_EQ(Get32(SavedRecord(), 109), 4321) << "the record went back first";
  std::string log = ReadFile(kelmora_ / "QARN001.LOG");
  EXPECT_NE(log.find("Error writing the INFO.[NODE] file " + (lord_ / "INFO.1").string() + ": No space left on device"),
            std::string::npos)
      << log;
}

TEST_F(CallerVisit, AHandOverFileWithNoPlaceToGoEndsWithErrorlevelOne) {
  InitLord(0);
  od_control.info_path = root_.file("gone/");
  EXPECT_EXIT(
      {
        BeforeExitFunction();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(ReadFile(kelmora_ / "QARN001.LOG").find("Error opening the INFO.[NODE] file for update"),
            std::string::npos);
}

}  // namespace
