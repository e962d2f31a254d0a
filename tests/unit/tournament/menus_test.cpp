// The main menu and the courtyard, driven by scripted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "screen_fixture.h"
#include "sdk/nodes/life_watch.h"
#include "tournament/menus.h"

namespace {

constexpr const char* kTitleMark = ")ourney back";
constexpr const char* kCourtYardMark = ")uit for the day";
constexpr char kSentinel = '#';  // typed after the script; the menus must leave it unread

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

int upkeep_calls = 0;
void count_upkeep() { ++upkeep_calls; }

class MenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Today's payout is made: LORD's day and the module's agree.
    dir.write("TIME.DAT", "42\r\n");
    dir.write("FAIRTIME.DAT", "42\r\n");
    igm().polltime = 50;
    upkeep_calls = 0;
  }
  // Runs the main menu on keys; true when it returned with exactly the script used up.
  void run_title(const std::string& keys) {
    type_keys(keys);
    type_keys(std::string(1, kSentinel));
    Title();
    EXPECT_EQ(od_get_key(true), kSentinel) << "the menu read past its leave key";
  }
  size_t title_draws() const { return count_of(link.sent(), kTitleMark); }
  size_t courtyard_draws() const { return count_of(link.sent(), kCourtYardMark); }
};

struct WalkCase {
  const char* name;
  int security;
  const char* keys;
  size_t title_draws;
  size_t courtyard_draws;
};

const WalkCase kWalks[] = {
    {"JourneyBack", 0, "J", 1, 0},
    {"LowerCaseJ", 0, "j", 1, 0},
    {"EnterRedrawsInTheLordForm", 0, "\r\rj", 3, 0},
    {"EnterLeavesInTheHostForm", 1, "\r", 1, 0},
    {"JLeavesInTheHostForm", 1, "j", 1, 0},
    {"OtherKeysRedraw", 0, "xZ9 j", 5, 0},
    {"ListThenItsPause", 0, "l j", 2, 0},
    {"TelegramQuitAtOnce", 0, "sq\rj", 3, 0},  // the prompt gives the menu back, then it is drawn anew
    {"PackAndBack", 0, "c\rj", 2, 0},
    {"CourierAndBack", 0, "prj", 2, 0},
    {"ScoreMenuAndBack", 0, "aqj", 2, 0},
    {"EnterLeavesTheScoreMenu", 0, "a\rj", 2, 0},
    {"CourtYardAndBack", 0, "EQJ", 2, 1},
    {"CourtYardLowerCase", 0, "eqj", 2, 1},
    {"EnterLeavesTheCourtYardInTheLordForm", 0, "e\rj", 2, 1},
    {"EnterLeavesBothInTheHostForm", 1, "e\r\r", 2, 1},
    {"CourtYardOtherKeysRedraw", 0, "ez?qj", 2, 3},
};

class MenuWalk : public MenuTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(MenuWalk, KeysMoveBetweenTheMenus) {
  const WalkCase& c = GetParam();
  igm().security = static_cast<int16_t>(c.security);
  igm().idle_work.life_watch = count_upkeep;
  run_title(c.keys);
  EXPECT_EQ(title_draws(), c.title_draws);
  EXPECT_EQ(courtyard_draws(), c.courtyard_draws);
  // Every pass of either menu begins with the upkeep, and GetMenu's wait keeps it going.
  EXPECT_GT(static_cast<size_t>(upkeep_calls), c.title_draws + c.courtyard_draws);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST_F(MenuTest, TitleTextOverThePicture) {
  caller_ansi();
  dir.write("QARNMAIN.ANS", "\x1b[2J\x1b[11;60HPICTURE-OF-THE-ROAD");
  run_title("j");
  EXPECT_EQ(row_text(1),
            "As you walk along the road to the Brenwick Tournament, you are greeted by a");
  EXPECT_EQ(row_text(2), "young man.  He tells you that he will be your squire for the tournament");
  EXPECT_EQ(row_text(3), "and waits for your instuctions.");
  EXPECT_EQ(row_text(4), "What do you do?");
  EXPECT_EQ(row_text(6), "A)sk about current scores");
  EXPECT_EQ(row_text(7), "D)etails about the Tournament");
  EXPECT_EQ(row_text(9), "E)nter the Tournament Grounds");
  EXPECT_EQ(row_text(10), "W)atch a game being played");
  EXPECT_EQ(row_text(11).substr(0, 22), "C)heck your inventory ");
  EXPECT_EQ(row_text(11).substr(59), "PICTURE-OF-THE-ROAD");
  EXPECT_EQ(row_text(16), "Y)our information");
  EXPECT_EQ(row_text(18), "J)ourney back");
  EXPECT_EQ(attrib_at(1, 1), 0x02);  // dark green
  EXPECT_EQ(attrib_at(6, 1), 0x0A);  // bright green key letter
}

TEST_F(MenuTest, COpensThePackAndPTheCourier) {
  run_title("c\rprj");
  EXPECT_NE(link.sent().find("You carefully open your pack to examine your belongings."), std::string::npos);
  EXPECT_NE(link.sent().find("As a member of the Royal Couriers, I am"), std::string::npos);
}

TEST_F(MenuTest, CourtYardText) {
  caller_ansi();
  run_title("eqj");
  // The courtyard's screen was left when Q was read; its text is in what was sent.
  const std::string& sent = link.sent();
  for (const char* text : {"Your squire leads you to the courtyard where all of the events",
                           "Which event do you want to participate in? ", "xe Throwing (25, 50 or 75 feet)",
                           "rossbow (Novice or Expert)", "orse Race", "oust", "ong Bow", "iver Rapids",
                           "hort Bow", "all scaling"}) {
    EXPECT_NE(sent.find(text), std::string::npos) << text;
  }
}

TEST_F(MenuTest, DetailsShowTheTournamentScreenAndPause) {
  dir.write("QARNINST.ASC", "THE-RULES-OF-THE-TOURNAMENT\r\n");
  run_title("d j");
  const std::string& sent = link.sent();
  size_t rules = sent.find("THE-RULES-OF-THE-TOURNAMENT");
  ASSERT_NE(rules, std::string::npos);
  EXPECT_NE(sent.find("< Press any key to continue >", rules), std::string::npos);
  EXPECT_EQ(title_draws(), 2u);
}

TEST_F(MenuTest, InformationScreensFromTheMenu) {
  od_control.user_location = "The Brenwick Tournament IGM";
  std::strcpy(igm().player.plain_name, "Galahad");
  run_title("v y j");
  const std::string& sent = link.sent();
  size_t about = sent.find("The Brenwick Tournament IGM TM");
  ASSERT_NE(about, std::string::npos);
  size_t pause_after_about = sent.find("< Press any key to continue >", about);
  ASSERT_NE(pause_after_about, std::string::npos);
  size_t sheet = sent.find("Galahad's (Male) Information", pause_after_about);
  ASSERT_NE(sheet, std::string::npos);
  EXPECT_NE(sent.find("< Press any key to continue >", sheet), std::string::npos);
  EXPECT_EQ(title_draws(), 3u);
}

struct MishapCase {
  const char* name;
  const char* keys;  // the mishap key, a key for its box, then the way out
  const char* message;
};

const MishapCase kMishaps[] = {
    {"EggAtTheMainMenu", "! j", "Climbing the tree to steal an egg from that nest was a bad idea."},
    {"BetterLookAtTheCourtYard", "e1 qj", "Climbing the tree for a better look was a bad idea."},
};

class MenuMishap : public MenuTest, public ::testing::WithParamInterface<MishapCase> {};

TEST_P(MenuMishap, CostsUpToAllHitPoints) {
  const MishapCase& c = GetParam();
  caller_ansi();
  std::set<int> left;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    g_srand(seed);
    igm().player.hit_points = 10;
    link.clear_sent();
    run_title(c.keys);
    ASSERT_GE(igm().player.hit_points, 0);
    ASSERT_LE(igm().player.hit_points, 10);
    left.insert(igm().player.hit_points);
    const std::string& sent = link.sent();
    EXPECT_NE(sent.find(c.message), std::string::npos);
    EXPECT_NE(sent.find("Next time watch what you are doing."), std::string::npos);
  }
  EXPECT_GE(left.size(), 5u);  // the loss is drawn, not fixed
}

TEST_P(MenuMishap, NothingLeftToLose) {
  const MishapCase& c = GetParam();
  igm().player.hit_points = 0;
  run_title(c.keys);
  EXPECT_EQ(igm().player.hit_points, 0);
  EXPECT_NE(link.sent().find(c.message), std::string::npos);
}

// The next pass of the menu finds the caller dead: Minerva's offer comes before the menu is drawn again.
TEST_F(MenuTest, AMishapThatTakesTheLastHitPointCallsTheLifeWatch) {
  PlayerRecord& p = igm().player;
  p.hit_points = 1;
  p.max_hit_points = 10;
  p.level = 1;
  p.bank = 1000;
  InstallLifeWatch();
  uint32_t seed = 1;
  for (;; ++seed) {  // a draw that takes the last hit point
    g_srand(seed);
    if (g_rand(1) == 1) break;
  }
  g_srand(seed);
  // The mishap, its box, the death screen, Minerva's question, the pause after the revival, the way out.
  type_keys("!xkykj", 1000);
  Title();
  const std::string& sent = link.sent();
  size_t offer = sent.find("Do you will Minerva to resurrect you");
  ASSERT_NE(offer, std::string::npos);
  EXPECT_LT(sent.find("Next time watch what you are doing."), offer);
  EXPECT_NE(sent.find(kTitleMark, offer), std::string::npos) << "the menu again after the revival";
  EXPECT_EQ(p.hit_points, 10);
  EXPECT_EQ(p.bank, 800);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuMishap, ::testing::ValuesIn(kMishaps),
                         [](const ::testing::TestParamInfo<MishapCase>& info) { return info.param.name; });

}  // namespace
