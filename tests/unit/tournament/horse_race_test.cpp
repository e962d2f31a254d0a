// The horse race on the virtual clock: whole races, single frames, the score by seconds.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "event_fixture.h"
#include "tournament/events/horse_race.h"

namespace {

class HorseRaceTest : public EventTest {
 protected:
  // Starts the race at the prompt (then types `after_start`), and watches for the finish post. At a
  // gallop, A and L follow in turn, one at each frame once the race is on.
  horse_race::Result race(const std::string& after_start = "", bool gallop = false) {
    started_at = -1;
    caller.decide([this, after_start, gallop, stride = 0]() mutable -> std::string {
      if (prompt_open()) {
        started_at = clock.monotonic_ms();
        return " " + after_start;
      }
      if (cell(8, 73).ch == '<') ++posts_at_73;
      if (gallop && started_at >= 0) return std::string(1, stride++ % 2 ? 'L' : 'A');
      return "";
    });
    horse_race::Result result = horse_race::PlayRace();
    ended_at = clock.monotonic_ms();
    return result;
  }
  int64_t started_at = -1, ended_at = 0;
  int posts_at_73 = 0;
};

TEST_F(HorseRaceTest, NoKeyTakesFiveHundredFramesOfAQuarterSecond) {
  horse_race::Result result = race();
  ASSERT_TRUE(result.played);
  EXPECT_EQ(ended_at - started_at, 500 * 250);
  // 125 seconds: 1000 - 3 x 125. On a real line each frame also takes its drawing time, so callers
  // score below that; on the virtual clock drawing takes none.
  EXPECT_EQ(result.score, 625);
}

TEST_F(HorseRaceTest, TopSpeedFinishesInAboutThirteenSeconds) {
  horse_race::Result result = race("", true);  // one key is taken each frame
  EXPECT_GE(ended_at - started_at, 12'500);
  EXPECT_LE(ended_at - started_at, 14'000);
  EXPECT_GE(result.score, 1000 - 3 * 14);
  EXPECT_LE(result.score, 1000 - 3 * 12);
}

TEST_F(HorseRaceTest, QEndsTheRaceWithTheSecondsSoFar) {
  horse_race::Result result = race("q");
  EXPECT_TRUE(result.played);
  EXPECT_EQ(result.score, 1000);
  EXPECT_EQ(ended_at - started_at, 0);
}

TEST_F(HorseRaceTest, QAtTheStartPromptPlaysNothing) {
  caller.decide([]() { return std::string("Q"); });
  EXPECT_FALSE(horse_race::PlayRace().played);
}

TEST_F(HorseRaceTest, TheFinishPostIsDrawnOnceInEveryRace) {
  race("", true);
  EXPECT_EQ(posts_at_73, 1);
  posts_at_73 = 0;
  race("", true);
  EXPECT_EQ(posts_at_73, 1);
}

struct HorseKeyCase {
  const char* name;
  int stride, speed, distance, last_distance;
  char key;
  int new_speed, new_stride, new_last_distance;
};

void PrintTo(const HorseKeyCase& c, std::ostream* os) { *os << c.name; }

const HorseKeyCase kHorseKeys[] = {
    {"AInTurnSpeedsUp", 0, 8, 300, 302, 'A', 9, 1, 300},
    {"LInTurnSpeedsUp", 1, 8, 300, 302, 'l', 9, 0, 300},
    {"InTurnAfterAPauseOnlyKeepsUp", 0, 8, 300, 305, 'A', 8, 1, 300},
    {"StrayKeyDropsToTwo", 0, 17, 300, 301, 'X', 2, 0, 310},
    {"AOutOfTurnIsStray", 1, 17, 300, 301, 'A', 2, 1, 310},
    {"NoKeyAndStillPumping", 0, 8, 300, 302, 0, 8, 0, 302},
    {"NoKeyForLongSlowsByTwo", 0, 8, 300, 306, 0, 6, 0, 306},
    {"SlowingStopsBelowFour", 0, 3, 300, 320, 0, 3, 0, 320},
};

class HorseKey : public HorseRaceTest, public ::testing::WithParamInterface<HorseKeyCase> {};

TEST_P(HorseKey, TakesOneKeyAndLeavesTheRest) {
  const HorseKeyCase& c = GetParam();
  od_clr_scr();
  g_send_file("HORSBACK");
  horse_race::Race r;
  r.stride = static_cast<int16_t>(c.stride);
  r.speed = static_cast<int16_t>(c.speed);
  r.distance = static_cast<int16_t>(c.distance);
  r.last_distance = static_cast<int16_t>(c.last_distance);
  bool typed = false;
  caller.decide([&]() -> std::string {
    if (typed) return "";
    typed = true;
    return c.key ? std::string(1, c.key) + "Z" : "";
  });
  od_sleep(10);
  int64_t before = clock.monotonic_ms();
  ASSERT_TRUE(horse_race::Frame(r));
  EXPECT_EQ(r.speed, c.new_speed);
  EXPECT_EQ(r.stride, c.new_stride);
  EXPECT_EQ(r.last_distance, c.new_last_distance);
  EXPECT_EQ(r.distance, c.distance - 1);
  EXPECT_EQ(clock.monotonic_ms() - before, 500 / c.new_speed);
  if (c.key) {
    EXPECT_EQ(od_get_key(false), 'Z');  // the next key waits for the next frame
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HorseKey, ::testing::ValuesIn(kHorseKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HorseRaceTest, TheTrackScrollsPastTheHorse) {
  od_clr_scr();
  g_send_file("HORSBACK");
  std::string scenery = row_text(5), ground = row_text(10);
  horse_race::Race r;
  r.distance = 120;  // not a multiple of 50: the scenery stands
  horse_race::Frame(r);
  EXPECT_EQ(row_text(5), scenery);
  EXPECT_EQ(row_text(10).substr(0, 73), ground.substr(1, 73));
  EXPECT_EQ(row_text(8).substr(29, 6), "  ___\"");
  EXPECT_EQ(row_text(9).substr(29, 7), "'//  \\\\");
  r.distance = 100;  // a multiple of 50: the scenery moves too
  r.stride = 1;
  horse_race::Frame(r);
  EXPECT_EQ(row_text(5).substr(0, 74), scenery.substr(1, 74));
  EXPECT_EQ(row_text(9).substr(29, 7), "'\\\\  //");
}

struct ScoreCase {
  int64_t seconds;
  int score;
};

TEST(HorseRaceScore, ThreePointsASecondNeverBelowZero) {
  const ScoreCase cases[] = {{0, 1000}, {13, 961}, {125, 625}, {333, 1}, {334, 0}, {400, 0}};
  for (const ScoreCase& c : cases) EXPECT_EQ(horse_race::Score(c.seconds), c.score) << c.seconds << " s";
}

}  // namespace

namespace {

// ---- The whole event, from the courtyard's H ----

int total_of(const std::string& line, const char* pattern) {
  std::smatch found;
  return std::regex_search(line, found, std::regex(pattern)) ? std::stoi(found[1]) : -1;
}

TEST_F(HorseRaceTest, ARaceAtAGallopReachesTheTableAndTheFeeIsTaken) {
  // A and L in turn, a key at each of the race's frames (no more than a line's buffer is typed ahead).
  run_event(HorseRace, [gallop = 0]() mutable { return std::string(1, gallop++ % 2 ? 'L' : 'A'); });
  int score = total_of(total_line, R"(Your total score is (\d+))");
  EXPECT_GE(score, 1000 - 3 * 14);
  EXPECT_EQ(table(horse_race::kEventNumber), (tournament_test::Entries{{score, kCaller}}));
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

TEST_F(HorseRaceTest, ACallerWithoutAHorseRentsOneForTheRace) {
  igm().player.horse = 0;
  caller.decide([this]() -> std::string {
    if (screen_shows("Want to rent one for 203")) return "y";
    return screen_shows("Do you need instructions") ? "q" : "";
  });
  HorseRace();
  EXPECT_EQ(igm().player.gold, kGold - 203);  // (4 - 1) exclusive-or 200
  EXPECT_EQ(igm().player.horse, 0);
}

}  // namespace
