// The frame every event runs in, around a small test game: the introduction, the horse rent, the fee,
// the ANSI check, the start prompt, the closing box and the score in the event's table.
#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/kit.h"

#include "tournament/events/event_frame.h"
#include "tournament/events/play.h"
#include "tournament/scores.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

constexpr EventNumber kTable = EVENT_WALL_SCALING;
constexpr int16_t kCaller = 2;
constexpr char kSentinel = '#';  // typed after each script; the event must leave it unread

constexpr const char* kIntroText = "`green`\n\rThe test range lies before you.\n\r";

// The test game: every key up to Enter is a hit worth 10.
GameResult counting_game(EventNumber) {
  if (!StartPrompt("TESTBACK", "Hit as often as you can.", "Press the spacebar when you are ready to begin", 0))
    return {};
  GameResult result{.record = true};
  for (char key = PlayWaitKey(); key != '\r' && key != 0; key = PlayWaitKey()) result.score += 10;
  result.score_line = "Your total score is `bright cyan`" + std::to_string(result.score);
  return result;
}

constexpr EventIntro kIntro = {.screen = "TESTINTR", .instruction_screen = "TESTINST", .text = kIntroText};
const EventFrame kOnFootFrame = {.intro = kIntro, .play = counting_game};
const EventFrame kOnHorsebackFrame = {
    .intro = {.screen = "TESTINTR", .instruction_screen = "TESTINST", .text = kIntroText, .horse_needed = true,
              .text_row = 8, .text_row_after_rent = 10},
    .play = counting_game,
};
const Event kOnFoot = {.key = 'T', .number = kTable, .name = "Test Range", .frame = &kOnFootFrame};
const Event kOnHorseback = {.key = 'T', .number = kTable, .name = "Test Range", .frame = &kOnHorsebackFrame};

TEST(EntryFee, DoublesWithEachLevel) {
  const int32_t fees[] = {10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480};
  for (int16_t level = 1; level <= 12; ++level) EXPECT_EQ(EntryFee(level), fees[level - 1]) << "level " << level;
}

TEST(HorseRent, IsTheLevelExclusiveOrTwoHundred) {
  const int32_t rents[] = {200, 201, 202, 203, 204, 205, 206, 207, 192, 193, 194, 195, 196, 197, 198, 199};
  for (int16_t level = 1; level <= 16; ++level) EXPECT_EQ(HorseRent(level), rents[level - 1]) << "level " << level;
}

struct FrameCase {
  const char* name;
  int16_t level;
  int32_t gold;
  int16_t horse;
  bool horseback;
  bool plain;
  const char* keys;
  int32_t gold_after;
  int recorded;        // the score in the table afterwards; 0: none
  const char* shown;   // text the caller must have been sent, or nullptr
  const char* unseen;  // text the caller must not have been sent, or nullptr
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// Keys: n (no instructions), y (pays), space (starts), hits and Enter, space (closing box), space
// (congratulation), space (the table's pause), n (no more games).
const FrameCase kFrames[] = {
    {"LevelOnePaysTen", 1, 100, 0, false, false, "ny xxx\r   n", 90, 30, "pay a fee of 10 gold", nullptr},
    {"LevelTwelvePays20480", 12, 30000, 0, false, false, "ny x\r   n", 9520, 10, "pay a fee of 20480 gold", nullptr},
    {"ExactlyTheFeeLeavesNothing", 3, 40, 0, false, false, "ny xx\r   n", 0, 20, nullptr, nullptr},
    {"EnterPaysLikeY", 1, 100, 0, false, false, "n\r x\r   n", 90, 10, nullptr, nullptr},
    {"TwoGamesPayTwice", 2, 100, 0, false, false, "ny x\r   y xx\r   n", 60, 20, nullptr, nullptr},
    {"NoAtTheFeeLeaves", 1, 100, 0, false, false, "nn", 100, 0, nullptr, "Hit as often"},
    {"QAtTheFeeLeaves", 1, 100, 0, false, false, "nq", 100, 0, nullptr, "Hit as often"},
    {"TooLittleGoldIsSentAway", 3, 39, 0, false, false, "ny ", 39, 0, "You do not have enough gold on hand", "Hit as often"},
    {"QAtTheIntroductionLeaves", 1, 100, 0, false, false, "q", 100, 0, nullptr, "pay a fee"},
    {"QAtTheStartPromptKeepsTheFee", 1, 100, 0, false, false, "nyq", 90, 0, "Hit as often", "Your total score"},
    {"RentAtLevelNine", 9, 5000, 0, true, false, "yny x\r   n", 2248, 10, "rent one for 192 (Y/n)", nullptr},
    {"EnterRentsLikeY", 1, 300, 0, true, false, "\rny x\r   n", 90, 10, "rent one for 200", nullptr},
    {"ARentRefusedLeaves", 1, 300, 0, true, false, "n", 300, 0, "rent one for 200", "pay a fee"},
    {"TooLittleGoldForTheRent", 9, 100, 0, true, false, "y ", 100, 0, "You don't have enough for the rent!", "pay a fee"},
    {"AHorseOwnerIsNeverAsked", 1, 100, 1, true, false, "ny x\r   n", 90, 10, nullptr, "rent one"},
    {"PlainCallerGetsTheFeeBack", 1, 100, 0, false, true, "ny n", 100, 0,
     "Sorry, but this game requires the use of ANSI graphics, please", "Hit as often"},
    {"PlainCallerMayTryAgain", 4, 100, 0, false, true, "ny y n", 100, 0, "enjoy the rest of The Realm of Kelmora",
     "Hit as often"},
};

class Frame : public TournamentFiles, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Frame, FeeGameAndScore) {
  const FrameCase& c = GetParam();
  add_knights(3, c.level);
  caller_is(kCaller);
  igm().player.gold = c.gold;
  igm().player.horse = c.horse;
  if (c.plain) caller_plain();
  type_keys(c.keys);
  type_keys(std::string(1, kSentinel));

  PlayEvent(c.horseback ? kOnHorseback : kOnFoot);

  EXPECT_EQ(od_get_key(true), kSentinel) << "the event read past its last key";
  EXPECT_EQ(igm().player.gold, c.gold_after);
  Entries recorded = record_entries(scores(), kTable);
  if (c.recorded == 0) {
    EXPECT_TRUE(recorded.empty());
  } else {
    EXPECT_EQ(recorded, (Entries{{c.recorded, kCaller}}));
  }
  if (c.shown) {
    EXPECT_NE(sent_text().find(c.shown), std::string::npos) << c.shown;
  }
  if (c.unseen) {
    EXPECT_EQ(sent_text().find(c.unseen), std::string::npos) << c.unseen;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Frame, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

class FrameScreens : public TournamentFiles {
 protected:
  void SetUp() override {
    TournamentFiles::SetUp();
    add_knights(3);
    caller_is(kCaller);
    igm().player.gold = 1000;
  }
};

TEST_F(FrameScreens, TheIntroductionIsWrittenOverItsPicture) {
  host_test::write_bytes(module_dir + "TESTINTR.ANS", "\x1b[2J\x1b[20;40HTHE-RANGE");
  type_keys("\rq");  // rents with Enter, then quits at the question
  EXPECT_EQ(IntroduceEvent(kOnHorsebackFrame.intro), 0);
  EXPECT_EQ(row_text(11), "The test range lies before you.") << "placed at row 10 after the rent";
  EXPECT_EQ(row_text(12).substr(0, 18), "The marshall asks,");
  EXPECT_EQ(row_text(20).substr(39), "THE-RANGE");
  EXPECT_EQ(igm().player.gold, 800) << "the rent at level 1 is paid even when the caller then quits";
}

TEST_F(FrameScreens, InstructionsForAnAnsiCaller) {
  host_test::write_bytes(module_dir + "TESTINST.ANS", "\x1b[2JHOW-TO-PLAY");
  type_keys("yx#");
  EXPECT_EQ(IntroduceEvent(kOnFootFrame.intro), 1);
  EXPECT_TRUE(screen_shows("HOW-TO-PLAY"));
  EXPECT_EQ(od_get_key(true), '#') << "one key ends the instructions";
}

TEST_F(FrameScreens, APlainCallerIsToldTheGameNeedsAnsi) {
  caller_plain();
  host_test::write_bytes(module_dir + "TESTINST.ASC", "HOW-TO-PLAY");
  type_keys("yx#");
  EXPECT_EQ(IntroduceEvent(kOnFootFrame.intro), 1);
  EXPECT_EQ(sent_text().find("HOW-TO-PLAY"), std::string::npos);
  EXPECT_NE(sent_text().find("This game requires ANSI\n\r"), std::string::npos);
  EXPECT_NE(sent_text().find("Press any key to continue"), std::string::npos);
  EXPECT_EQ(od_get_key(true), '#');
}

TEST_F(FrameScreens, TheClosingBoxShowsTheGamesScoreLine) {
  type_keys("ny xx\r");
  type_keys("   n");
  PlayEvent(kOnFoot);
  EXPECT_NE(sent_text().find("Your total score is 20"), std::string::npos);
  EXPECT_NE(sent_text().find("Press the spacebar to continue"), std::string::npos);
  EXPECT_NE(sent_text().find("Congratulations!  You are now ranked #1!"), std::string::npos);
  EXPECT_NE(sent_text().find("Rankings for event: Test Range"), std::string::npos);
}

// ---- Events that close differently ----

constexpr const char* kContinueOrQuit = "Press the spacebar to continue or `bright cyan`q`cyan`)uit";

const EventFrame kMayLeaveAtTheEnd = {
    .intro = kIntro, .play = counting_game, .closing = {.prompt = kContinueOrQuit, .keys = "\n\rQ "}};
int64_t game_ended_at = 0;
GameResult timed_game(EventNumber table) {
  GameResult result = counting_game(table);
  game_ended_at = od_msec();
  return result;
}
const EventFrame kTimedFrame = {.intro = kIntro, .play = timed_game};
const EventFrame kPausesBeforeTheBox = {.intro = kIntro, .play = timed_game, .closing = {.wait_ms = 1000}};

struct ClosingCase {
  const char* name;
  const EventFrame* frame;
  const char* keys;
  int recorded;        // the score in the table afterwards; 0: none
  size_t fees_asked;
  const char* shown;   // the closing box's second line as the caller reads it
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

// Keys: n (no instructions), y (pays), space (starts), hits and Enter, the closing box's key, then the
// congratulation and the table's pause when the score is recorded, and n at the next fee.
const ClosingCase kClosings[] = {
    {"OtherTextAndKeysSpaceRecords", &kMayLeaveAtTheEnd, "ny xx\r   n", 20, 2, "Press the spacebar to continue or q)uit"},
    {"OtherTextAndKeysEnterRecords", &kMayLeaveAtTheEnd, "ny xx\r\r  n", 20, 2, "or q)uit"},
    {"QAtTheClosingBoxRecordsNothingAndLeaves", &kMayLeaveAtTheEnd, "ny xxx\rq", 0, 1, "or q)uit"},
    {"QIsNoKeyOfTheUsualBox", &kOnFootFrame, "ny x\rq   n", 10, 2, "Press the spacebar to continue"},
};

class Closing : public TournamentFiles, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(Closing, RecordsOrLeaves) {
  const ClosingCase& c = GetParam();
  add_knights(3);
  caller_is(kCaller);
  igm().player.gold = 1000;
  type_keys(c.keys);
  type_keys(std::string(1, kSentinel));
  PlayEvent({.key = 'T', .number = kTable, .name = "Test Range", .frame = c.frame});
  EXPECT_EQ(od_get_key(true), kSentinel) << "the event read past its last key";
  Entries recorded = record_entries(scores(), kTable);
  EXPECT_EQ(recorded, (c.recorded ? Entries{{c.recorded, kCaller}} : Entries{}));
  EXPECT_EQ(times_sent("Do you pay the fee"), c.fees_asked);
  EXPECT_NE(sent_text().find(c.shown), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, Closing, ::testing::ValuesIn(kClosings),
                         [](const ::testing::TestParamInfo<ClosingCase>& info) { return info.param.name; });

struct WaitCase {
  const EventFrame* frame;
  int64_t shortest_ms, longest_ms;
};

TEST_F(FrameScreens, AnEventThatWaitsBeforeItsBoxWaitsASecond) {
  for (WaitCase c : {WaitCase{&kPausesBeforeTheBox, 990, 1045}, WaitCase{&kTimedFrame, 0, 0}}) {
    int64_t box_shown = -1;
    link.when_waiting([&] {
      if (box_shown < 0 && screen_shows("Your total score is 10")) box_shown = clock.monotonic_ms();
    });
    type_keys("ny x\r");
    // The closing box's key comes after the wait: keys typed while it lasts would be dropped by the box.
    type_keys(" ", 2000);
    type_keys("  n");
    PlayEvent({.key = 'T', .number = kTable, .name = "Test Range", .frame = c.frame});
    ASSERT_GT(box_shown, 0);
    EXPECT_GE(box_shown - game_ended_at, c.shortest_ms);
    EXPECT_LE(box_shown - game_ended_at, c.longest_ms);
  }
  EXPECT_EQ(record_entries(scores(), kTable), (Entries{{10, kCaller}}));
}

// An event with two tables asks which one after each fee; the score goes to the one chosen, under its name.
EventNumber choose_expert() {
  return PlayPrompt("Which range?", "N)ovice or E)xpert", "NE", 0) == 'E' ? EVENT_CROSSBOW_EXPERT
                                                                          : EVENT_CROSSBOW_NOVICE;
}

const EventFrame kTwoRanges = {.intro = kIntro, .choose_table = choose_expert, .play = counting_game};
constexpr TableName kRangeTables[] = {{.menu = "Range Novice"}, {.menu = "Range Expert", .title = "The Hard Range"}};

TEST_F(FrameScreens, AnEventWithTwoTablesRecordsInTheOneChosen) {
  type_keys("nyE xxx\r   n");
  PlayEvent({.key = 'T', .number = EVENT_CROSSBOW_NOVICE, .name = "Test Ranges", .frame = &kTwoRanges,
             .tables = kRangeTables});
  EXPECT_TRUE(record_entries(scores(), EVENT_CROSSBOW_NOVICE).empty());
  EXPECT_EQ(record_entries(scores(), EVENT_CROSSBOW_EXPERT), (Entries{{30, kCaller}}));
  EXPECT_NE(sent_text().find("Rankings for event: The Hard Range"), std::string::npos);
}

// Another node holds the score table past the deadline: the caller is told, the fee stays paid (the
// record and the gold agree), and the log says what the caller paid for a game left unrecorded.
TEST_F(FrameScreens, AScoreThatCannotBeRecordedLeavesItsFeeInTheLog) {
  host_test::held_file = "QARNINFO.DAT";
  igm().seams.share_lock = host_test::only_held_file_held;
  type_keys("ny xx\r ");
  type_keys(" n#", kSharedFileDeadlineMs);  // after the wait: the error's pause, then no more games
  PlayEvent(kOnFoot);
  EXPECT_EQ(od_get_key(true), '#');
  EXPECT_EQ(igm().player.gold, 990);
  EXPECT_TRUE(record_entries(scores(), kTable).empty());
  EXPECT_NE(sent_text().find("ERROR OPENING " + score_path()), std::string::npos);
  EXPECT_NE(log_text().find("The entry fee of 10 gold for Test Range was taken, but the score 20 could not be "
                            "recorded"),
            std::string::npos)
      << log_text();
}

// The caller hangs up while the score is being entered: the log says what was paid for the lost score
// before anything waits (a wait would end the visit first).
TEST_F(FrameScreens, AScoreThatCannotBeRecordedIsLoggedBeforeAnythingWaits) {
  host_test::held_file = "QARNINFO.DAT";
  igm().seams.share_lock = host_test::only_held_file_held;
  type_keys("ny xx\r ");
  link.hang_up_when_done();
  EXPECT_EXIT(
      {
        od_control.time_checks = false;
        door::kit().started = true;  // the kit ends the visit at the first wait after the hang-up
        PlayEvent(kOnFoot);
        std::exit(0);
      },
      ::testing::ExitedWithCode(OD_EXIT_CARRIER), "");
  EXPECT_NE(log_text().find("The entry fee of 10 gold for Test Range was taken, but the score 20 could not be "
                            "recorded"),
            std::string::npos)
      << log_text();
}

// The caller's record holds the fee before the score enters its table: a node killed between the two
// keeps the fee without the score, never the score without its fee.
TEST_F(FrameScreens, TheFeeIsSavedBeforeTheScoreEntersItsTable) {
  igm().read_lord = 1;
  igm().lord.account = kCaller;
  std::vector<int32_t> saved_gold;  // in PLAYER.DAT each time the score file is opened for writing
  igm().seams.opened_for_writing = [&](int, const std::string& path) {
    PlayerRecord saved;
    if (path.ends_with("QARNINFO.DAT") && GetPlayerInfo(saved, kCaller, SOURCE_PLAYER) == 0)
      saved_gold.push_back(saved.gold);
  };
  type_keys("ny xx\r   n");
  PlayEvent(kOnFoot);
  ASSERT_EQ(record_entries(scores(), kTable), (Entries{{20, kCaller}}));
  ASSERT_FALSE(saved_gold.empty());
  EXPECT_EQ(saved_gold.back(), 990);
}

}  // namespace
