// The horse race on the virtual clock: whole races, single frames, the score by seconds.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "event_fixture.h"
#include "tournament/events/horse_race.h"

namespace {

class HorseRaceTest : public EventTest {
 protected:
  // Starts the race at the prompt (then types `after_start`), and watches for the finish post.
  horse_race::Result race(const std::string& after_start = "") {
    started_at = -1;
    caller.decide([this, after_start]() -> std::string {
      if (prompt_open()) {
        started_at = clock.monotonic_ms();
        return " " + after_start;
      }
      if (cell(8, 73).ch == '<') ++posts_at_73;
      return "";
    });
    horse_race::Result result = horse_race::PlayRace();
    ended_at = clock.monotonic_ms();
    return result;
  }
  int64_t started_at = -1, ended_at = 0;
  int posts_at_73 = 0;

  // A fresh kit on a line of `line_rate` bytes a second (0: at once), the race's screens in place.
  void restart_on_line(int64_t line_rate) {
    link.clear_sent();
    door::kit_attach(&link, &clock);
    od_control.user_ansi = true;
    link.line_rate(line_rate);
  }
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
  std::string strides;
  for (int i = 0; i < 500; ++i) strides += i % 2 ? 'L' : 'A';
  horse_race::Result result = race(strides);  // typed ahead: one key is taken each frame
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
  std::string strides;
  for (int i = 0; i < 500; ++i) strides += i % 2 ? 'L' : 'A';
  race(strides);
  EXPECT_EQ(posts_at_73, 1);
  posts_at_73 = 0;
  race(strides);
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

// Over a 14,400 bps line the race waits until its track has arrived, so the caller sees its first frame;
// its frames keep their own pauses, so it lasts what it lasts on a fast line.
TEST_F(HorseRaceTest, OnASlowLineTheRaceStartsOnAQuietLineAndKeepsItsPace) {
  std::string strides;
  for (int i = 0; i < 500; ++i) strides += i % 2 ? 'L' : 'A';
  auto race_on = [&](int64_t line_rate) {
    restart_on_line(line_rate);
    int64_t first_frame = -1;
    caller.decide([&]() -> std::string {
      if (prompt_open()) return " " + strides;
      if (first_frame < 0 && door::kit().frame_counts.drawn > 0) first_frame = clock.monotonic_ms();
      return "";
    });
    horse_race::PlayRace();
    return clock.monotonic_ms() - first_frame;
  };
  int64_t fast = race_on(0);
  int64_t slow = race_on(1440);
  EXPECT_EQ(slow, fast);
  const door::FrameCounts& counts = door::kit().frame_counts;
  EXPECT_EQ(counts.first_drawn, 1);
  EXPECT_EQ(counts.first_sent, 1) << "the first frame went out at once";
  EXPECT_LT(counts.sent, counts.drawn) << "frames the line had no room for were merged";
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
  for (int i = 0; i < 500; ++i) after_start += i % 2 ? 'L' : 'A';
  run_event(HorseRace, []() { return std::string(); });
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
