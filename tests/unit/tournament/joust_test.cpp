// The joust on the virtual clock, played by callers who watch the gauges: the keys of a frame, the
// judgement of a strike, the pace and the colours of each match, whole series and the whole event.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "event_fixture.h"

namespace {

constexpr int kGaugeColumn = 18;
constexpr int kMatchColours[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02, 0x03, 0x05};  // matches 2 to 10

int target_of(int match) { return 27 - 2 * match; }

class JoustTest : public EventTest {
 protected:
  // What the gauges show: the caller's speed, the distance and the opponent's speed.
  struct Gauges {
    int speed, distance, opponent_speed;
  };
  static Gauges gauges() {
    return {number_at(20, kGaugeColumn, 2), number_at(21, kGaugeColumn, 3), number_at(22, kGaugeColumn, 2)};
  }
  // The distance a match is judged at: the one the strike's frame shows, less that frame's gallop.
  static int judged_distance(const Gauges& g) { return g.distance - (g.speed / 6 + g.opponent_speed / 6); }
  // The verdict box's text.
  static std::string verdict() { return row_text(11) + "|" + row_text(12); }

  GameResult joust(std::function<std::string()> play) { return play_game(EVENT_JOUST, std::move(play)); }
};

// Rides A, L, A, L ... (or lets the horse trot) and strikes once the distance shown is at most `strike_at`.
struct RhythmRider {
  int strike_at;
  bool pump = true;
  int stride = 0;
  bool struck = false;
  std::string operator()(int distance) {
    if (distance <= strike_at && !struck) {
      struck = true;
      return " ";
    }
    if (!pump) return "";
    stride = 1 - stride;
    return stride ? "A" : "L";
  }
};

TEST_F(JoustTest, NoKeyAndTheCallerIsKnockedOff) {
  std::vector<std::string> boxes;
  std::vector<Gauges> frames;
  GameResult result = joust([&]() -> std::string {
    if (prompt_open()) {
      boxes.push_back(verdict());
      return " ";
    }
    frames.push_back(gauges());
    return "";
  });
  EXPECT_TRUE(result.record);
  EXPECT_EQ(result.score, 0);
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`0`cyan` (`bright cyan`0`cyan` wins)");
  ASSERT_EQ(boxes.size(), 2u);  // the start prompt and the verdict
  EXPECT_NE(boxes[1].find("You were knocked off of your horse!"), std::string::npos) << boxes[1];
  // Both speeds start at 2: the distance stays until one reaches 6, while the opponent, far away, spurs
  // (the caller first sees frame 2: frame 1 waits at the moment the start key came).
  ASSERT_GT(frames.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i].distance, 300) << "frame " << i + 2;
    EXPECT_EQ(frames[i].speed, 2) << "frame " << i + 2;
    EXPECT_EQ(frames[i].opponent_speed, 4 + i) << "frame " << i + 2;
  }
  EXPECT_EQ(frames[3].distance, 299) << "frame 5: the opponent's 6 is one column a frame";
}

// One key counts per frame, read when the frame begins; the frame's picture shows what it did. The
// caller first sees frame 2 (frame 1 waits at the moment the start key came); keys typed while frame n
// waits are read by frame n + 1.
TEST_F(JoustTest, EachFrameTakesOneKeyAndDropsTheRest) {
  const std::vector<std::string> keys = {"", "L", "L", "x", "Q"};
  std::vector<Gauges> shown;
  std::vector<std::string> legs;
  size_t frame = 0;
  GameResult result = joust([&]() -> std::string {
    if (prompt_open()) return " AL";  // frame 1 reads the A and drops the L
    shown.push_back(gauges());
    legs.push_back(row_text(9).substr(3, 8));
    return frame < keys.size() ? keys[frame++] : "";
  });
  ASSERT_EQ(shown.size(), keys.size()) << "Q ends the match at once: no frame after it";
  EXPECT_EQ(shown[0].speed, 3) << "A in turn speeds up; the L typed with it went with the frame";
  EXPECT_EQ(legs[0], "\\\\    //") << "stride 1: the legs the other way";
  EXPECT_EQ(shown[1].speed, 3) << "no key, nothing";
  EXPECT_EQ(shown[2].speed, 4) << "L in turn";
  EXPECT_EQ(legs[2], "//    \\\\");
  EXPECT_GE(shown[3].speed, 2) << "L out of turn costs up to five, never below two";
  EXPECT_LE(shown[3].speed, 4);
  EXPECT_EQ(legs[3], "//    \\\\") << "a key out of turn moves no leg";
  EXPECT_GE(shown[4].speed, 2);
  EXPECT_LE(shown[4].speed, shown[3].speed);
  EXPECT_EQ(result.score, 0);
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`0`cyan` (`bright cyan`0`cyan` wins)");
}

TEST_F(JoustTest, TheGaugesAndTheirUnseenColourLetters) {
  Gauges first{};
  joust([&]() -> std::string {
    if (prompt_open()) return " ";
    if (first.distance == 0) first = gauges();
    return "q";
  });
  EXPECT_EQ(first.distance, 300);
  EXPECT_EQ(row_text(21).substr(kGaugeColumn - 1, 4), "300R");
  EXPECT_EQ(attrib_at(21, kGaugeColumn), 0x0C);       // far: bright red
  EXPECT_EQ(attrib_at(21, kGaugeColumn + 3), 0x00);   // the colour's letter, unseen
  EXPECT_EQ(attrib_at(20, kGaugeColumn + 1), 0x0C);   // a slow horse: bright red
}

// Strikes at every distance around the window, at a gallop and at a trot, from several seeds: each
// verdict is the one the judged distance calls for, and both sides of the window's edge come up.
TEST_F(JoustTest, AStrikeIsJudgedByTheDistanceAfterItsFrame) {
  bool too_early_at_the_target = false, won_just_inside = false, won_faster = false;
  for (uint32_t seed = 1; seed <= 20 && !(too_early_at_the_target && won_just_inside && won_faster); ++seed) {
    for (int strike_at = 22; strike_at <= 34; ++strike_at) {
      g_srand(seed);
      RhythmRider rider{.strike_at = strike_at, .pump = strike_at % 2 == 0};
      Gauges at_strike{};
      std::string said;
      GameResult result = joust([&]() -> std::string {
        if (!prompt_open()) return rider(gauges().distance);
        if (rider.struck && said.empty()) {
          at_strike = gauges();
          said = verdict();
        }
        return screen_shows("Prepare for match number") ? "q" : " ";
      });
      ASSERT_TRUE(rider.struck);
      int distance = judged_distance(at_strike);
      if (distance < target_of(1)) {
        int expected = at_strike.speed > at_strike.opponent_speed
                           ? (25 - distance) * 25 + (at_strike.speed - at_strike.opponent_speed) * 10
                           : (25 - distance) * 10;
        EXPECT_NE(said.find("You knocked him off of his horse!"), std::string::npos) << said;
        EXPECT_NE(said.find("Your total score so far is " + std::to_string(expected) + " (1 wins)"), std::string::npos)
            << said;
        EXPECT_EQ(result.score, expected);
        won_just_inside |= distance == target_of(1) - 1;
        won_faster |= at_strike.speed > at_strike.opponent_speed;
      } else {
        EXPECT_NE(said.find("You jousted to early and dropped your lance!"), std::string::npos) << said;
        EXPECT_EQ(result.score, 0);
        too_early_at_the_target |= distance == target_of(1);
      }
    }
  }
  EXPECT_TRUE(too_early_at_the_target) << "a strike judged at exactly the target is too early";
  EXPECT_TRUE(won_just_inside);
  EXPECT_TRUE(won_faster) << "a rider faster than the opponent scores for the speed too";
}

// The best rider there is: A and L in turn, the strike when the next frame should bring the distance
// inside the window. Each match is faster than the one before, the opponent's colours change, and ten
// wins end the series.
TEST_F(JoustTest, TenMatchesEachFasterInTheOpponentsColours) {
  int match = 1, stride = 0;
  int64_t last_wait = -1;
  std::vector<std::vector<int64_t>> frame_ms(11);
  std::vector<int> colours;
  std::string rider_picture;
  bool rider_moved = false;
  GameResult result = joust([&]() -> std::string {
    if (prompt_open()) {
      last_wait = -1;
      if (screen_shows("You knocked him off")) ++match;
      if (screen_shows("Prepare for match number")) {
        EXPECT_EQ(cell(8, 69).ch, 0xB6);
        EXPECT_EQ(cell(5, 75).ch, 0x10);
        EXPECT_EQ(attrib_at(5, 75), attrib_at(8, 69));
        colours.push_back(attrib_at(8, 69));
      }
      return " ";
    }
    int64_t now = clock.monotonic_ms();
    if (last_wait >= 0) frame_ms[match].push_back(now - last_wait);
    last_wait = now;
    Gauges g = gauges();
    if (rider_picture.empty()) rider_picture = row_text(8).substr(2, 14);
    if (match == 1 && g.distance <= 57 && row_text(8).find(rider_picture) > 2) rider_moved = true;
    int gallop = g.speed / 6 + g.opponent_speed / 6, next = g.distance - gallop;
    if (next > match / 2 + 1 && next - gallop < target_of(match) - 1) return " ";
    stride = 1 - stride;
    return stride ? "A" : "L";
  });
  ASSERT_EQ(match, 11) << result.score_line;
  EXPECT_NE(result.score_line.find("(`bright cyan`10`cyan` wins)"), std::string::npos) << result.score_line;
  EXPECT_EQ(colours, std::vector<int>(std::begin(kMatchColours), std::end(kMatchColours)));
  for (int m = 1; m <= 10; ++m) {
    ASSERT_FALSE(frame_ms[m].empty()) << "match " << m;
    for (int64_t ms : frame_ms[m]) ASSERT_EQ(ms, 2 * target_of(m) + 50) << "match " << m;
  }
  EXPECT_TRUE(rider_moved) << "close up, the caller's picture rides toward the opponent";
  EXPECT_EQ(cell(10, 38).ch, '^');
  for (int row = 1; row <= 12; ++row)
    for (int column = 37; column <= 40; ++column)
      EXPECT_NE(cell(row, column).ch, 0x10) << "a pennant at the tilt, row " << row << " column " << column;
}

// The instructions' advice, followed to the letter: spur with A and L in turn and lower the lance while
// the distance is green. Riders at a gallop, at a canter (a stride left out now and then) and at a trot,
// striking on the first green or, hesitating, on the second: a strike made while the distance shows
// green always knocks the opponent off, in every match; the first green comes in every match, so the
// rider who strikes on it wins all ten.
struct Advice {
  const char* name;
  int skip_every;  // a stride left out every so many frames; 0: none
  int greens_seen_before_striking;
};

void PrintTo(const Advice& a, std::ostream* os) { *os << a.name; }

class FollowingTheAdvice : public JoustTest, public ::testing::WithParamInterface<Advice> {};

TEST_P(FollowingTheAdvice, AStrikeWhileTheDistanceIsGreenAlwaysLands) {
  const Advice& advice = GetParam();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    g_srand(seed);
    int stride = 0, frame = 0, greens = 0, match = 1;
    bool struck = false;
    std::vector<std::string> verdicts;  // of the matches in which the rider struck on green
    int matches_without_a_strike = 0;
    joust([&]() -> std::string {
      if (prompt_open()) {
        bool ended = screen_shows("You knocked him off") || screen_shows("You were knocked off") ||
                     screen_shows("You jousted to early");
        if (ended) {
          if (struck)
            verdicts.push_back("match " + std::to_string(match) + ": " + verdict());
          else
            ++matches_without_a_strike;
          ++match;
          greens = 0;
          struck = false;
        }
        return " ";
      }
      // The distance's last digit in bright green, and its letter G.
      bool green = attrib_at(21, kGaugeColumn + 2) == 0x0A && cell(21, kGaugeColumn + 3).ch == 'G';
      if (green) {
        EXPECT_EQ(attrib_at(21, kGaugeColumn + 3), 0x00);
      }
      if (green && !struck && ++greens > advice.greens_seen_before_striking) {
        struck = true;
        return " ";
      }
      if (struck) return "";
      ++frame;
      if (advice.skip_every > 0 && frame % advice.skip_every == 0) return "";
      stride = 1 - stride;
      return stride ? "A" : "L";
    });
    for (const std::string& v : verdicts)
      EXPECT_NE(v.find("You knocked him off of his horse!"), std::string::npos) << "seed " << seed << ", " << v;
    if (advice.greens_seen_before_striking == 0) {
      EXPECT_EQ(verdicts.size(), 10u) << "seed " << seed;
      EXPECT_EQ(matches_without_a_strike, 0) << "seed " << seed << ": a match showed no green";
    }
  }
}

const Advice kAdvice[] = {
    {"GallopFirstGreen", 0, 0},  {"CanterFirstGreen", 3, 0}, {"TrotFirstGreen", 2, 0},
    {"GallopSecondGreen", 0, 1}, {"CanterSecondGreen", 3, 1},
};

INSTANTIATE_TEST_SUITE_P(Joust, FollowingTheAdvice, ::testing::ValuesIn(kAdvice),
                         [](const ::testing::TestParamInfo<Advice>& info) { return info.param.name; });

TEST_F(JoustTest, QAtAMatchPromptEndsTheSeriesWithTheWinsSoFar) {
  RhythmRider rider{20};
  GameResult result = joust([&]() -> std::string {
    if (!prompt_open()) return rider(gauges().distance);
    return screen_shows("Prepare for match number 2.") ? "q" : " ";
  });
  ASSERT_GT(result.score, 0);
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`" + std::to_string(result.score) +
                                   "`cyan` (`bright cyan`1`cyan` wins)");
}

// ---- The whole event, from the courtyard's J ----

TEST_F(JoustTest, AWonMatchReachesTheJoustsTableAndTheFeeIsTaken) {
  RhythmRider rider{20};
  run_event(EVENT_JOUST, [&]() { return rider(gauges().distance); });
  std::smatch total;
  ASSERT_TRUE(std::regex_search(total_line, total, std::regex(R"(Your total score is (\d+) \(1 wins\))"))) << total_line;
  int score = std::stoi(total[1]);
  EXPECT_GT(score, 0);
  EXPECT_EQ(table(EVENT_JOUST), (tournament_test::Entries{{score, kCaller}}));
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

TEST_F(JoustTest, NoKeyIsAGameOfNoWins) {
  run_event(EVENT_JOUST, []() { return std::string(); });
  EXPECT_NE(total_line.find("Your total score is 0 (0 wins)"), std::string::npos) << total_line;
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

}  // namespace
