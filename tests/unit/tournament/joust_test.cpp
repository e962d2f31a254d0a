// The joust on the virtual clock: whole series played by a caller who watches the gauges, and single
// frames and judgements from set states.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "event_fixture.h"
#include "tournament/events/joust.h"

namespace {

constexpr int kGaugeColumn = 18;

class JoustTest : public EventTest {
 protected:
  // What the gauges show: the caller's speed, the distance and the opponent's speed.
  struct Gauges {
    int speed, distance, opponent_speed;
  };
  static Gauges gauges() {
    return {number_at(20, kGaugeColumn, 2), number_at(21, kGaugeColumn, 3), number_at(22, kGaugeColumn, 2)};
  }
};

// Rides A, L, A, L ... and strikes once the distance shows green, noting the gauges at the strike.
struct RhythmRider {
  int target;
  int stride = 0;
  bool struck = false;
  std::string operator()(int distance) {
    if (distance <= target && !struck) {
      struck = true;
      return " ";
    }
    stride = 1 - stride;
    return stride ? "A" : "L";
  }
};

TEST_F(JoustTest, NoKeyAndTheCallerIsKnockedOff) {
  std::vector<std::string> boxes;
  caller.decide([&]() -> std::string {
    if (!prompt_open()) return "";
    boxes.push_back(row_text(11) + "|" + row_text(21));
    return " ";
  });
  joust::Series series = joust::PlaySeries();
  EXPECT_TRUE(series.played);
  EXPECT_EQ(series.score, 0);
  EXPECT_EQ(series.match - 1, 0);
  ASSERT_EQ(boxes.size(), 2u);  // the start prompt and the verdict
  EXPECT_NE(boxes[1].find("You were knocked off of your horse!"), std::string::npos) << boxes[1];
}

TEST_F(JoustTest, ARhythmAndAStrikeInTheWindowWinsTheFirstMatch) {
  RhythmRider rider{25};
  Gauges at_strike{};
  std::string verdict;
  caller.decide([&]() -> std::string {
    if (!prompt_open()) return rider(gauges().distance);
    if (screen_shows("You knocked him off")) {
      at_strike = gauges();
      verdict = row_text(12);
      return " ";
    }
    return screen_shows("Prepare for match number") ? "Q" : " ";
  });
  joust::Series series = joust::PlaySeries();
  ASSERT_TRUE(rider.struck);
  ASSERT_FALSE(verdict.empty());
  // The distance when judged: the one shown, less this frame's gallop of both riders.
  int distance = at_strike.distance - (at_strike.speed / 6 + at_strike.opponent_speed / 6);
  int expected = at_strike.speed > at_strike.opponent_speed
                     ? (25 - distance) * 25 + (at_strike.speed - at_strike.opponent_speed) * 10
                     : (25 - distance) * 10;
  EXPECT_GT(at_strike.speed, 15);  // the rhythm brought the horse near the top speed
  EXPECT_EQ(series.score, expected);
  EXPECT_NE(verdict.find("Your total score so far is " + std::to_string(expected) + " (1 wins)"), std::string::npos)
      << verdict;
  EXPECT_EQ(series.match - 1, 1);  // Q at the prompt of match 2: one win
}

TEST_F(JoustTest, QAtTheStartPromptPlaysNothing) {
  caller.decide([]() { return std::string("q"); });
  joust::Series series = joust::PlaySeries();
  EXPECT_FALSE(series.played);
  EXPECT_FALSE(screen_shows("Distance") && row_text(21).size() > kGaugeColumn);
}

// The judgement, from a state one frame before it: the strike comes in this frame.
struct StrikeCase {
  const char* name;
  int distance, speed, opponent_speed;
  const char* verdict;
  int score;
};

void PrintTo(const StrikeCase& c, std::ostream* os) { *os << c.name; }

const StrikeCase kStrikes[] = {
    // 27 less a gallop of 1 + 1 is 25, the target of match 1: too early.
    {"AtExactlyTheTargetIsTooEarly", 27, 6, 6, "You jousted to early and dropped your lance!", 0},
    {"OneInsideTheTarget", 26, 6, 6, "You knocked him off of his horse!", (25 - 24) * 10},
    {"FasterThanTheOpponent", 28, 18, 12, "You knocked him off of his horse!", (25 - 23) * 25 + 6 * 10},
    {"FarAwayIsTooEarly", 120, 12, 12, "You jousted to early and dropped your lance!", 0},
};

class JoustStrike : public JoustTest, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(JoustStrike, IsJudgedByTheDistanceAfterTheFrame) {
  const StrikeCase& c = GetParam();
  od_clr_scr();
  g_send_file("JOUSBACK");
  joust::Match match(1);
  match.distance = static_cast<int16_t>(c.distance);
  match.last_distance = match.distance;
  match.speed = static_cast<int16_t>(c.speed);
  match.opponent_speed = static_cast<int16_t>(c.opponent_speed);
  std::string said;
  bool struck = false;
  caller.decide([&]() -> std::string {
    if (!prompt_open()) return struck ? "" : (struck = true, " ");
    said = row_text(11);
    return " ";
  });
  od_sleep(10);  // the strike arrives before the frame
  ASSERT_TRUE(joust::Frame(match));
  EXPECT_TRUE(match.lowered);
  joust::Series series;
  joust::Judge(series, match);
  EXPECT_NE(said.find(c.verdict), std::string::npos) << said;
  EXPECT_EQ(series.score, c.score);
  EXPECT_EQ(series.won, c.score > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoustStrike, ::testing::ValuesIn(kStrikes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoustTest, QAtTheMatchPromptEndsTheSeriesWithTheWinsSoFar) {
  joust::Series series;
  series.score = 345;
  series.match = 4;  // three matches won
  caller.decide([&]() -> std::string { return prompt_open() && screen_shows("Prepare for match number 4.") ? "q" : ""; });
  EXPECT_FALSE(joust::PlayMatch(series));
  EXPECT_EQ(series.score, 345);
  EXPECT_EQ(series.match - 1, 3);
}

struct KeyCase {
  const char* name;
  int stride, speed, distance, last_distance;
  char key;
  int new_speed_low, new_speed_high, new_stride;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const KeyCase kKeys[] = {
    {"AInTurnSpeedsUp", 0, 8, 200, 205, 'A', 9, 9, 1},
    {"LowerCaseLInTurn", 1, 8, 200, 205, 'l', 9, 9, 0},
    {"InTurnButLongAgainKeepsTheSpeed", 0, 8, 200, 215, 'A', 8, 8, 1},
    {"TopSpeedStays", 1, 20, 200, 205, 'L', 20, 20, 0},
    {"AOutOfTurnCostsUpToFive", 1, 12, 200, 205, 'A', 7, 12, 1},
    {"OtherKeyNeverBelowTwo", 0, 3, 200, 205, 'X', 2, 3, 0},
    {"NoKeyNothing", 0, 8, 200, 205, 0, 8, 8, 0},
};

class JoustKey : public JoustTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(JoustKey, OneKeyPerFrame) {
  const KeyCase& c = GetParam();
  od_clr_scr();
  g_send_file("JOUSBACK");
  joust::Match match(1);
  match.stride = static_cast<int16_t>(c.stride);
  match.speed = static_cast<int16_t>(c.speed);
  match.distance = static_cast<int16_t>(c.distance);
  match.last_distance = static_cast<int16_t>(c.last_distance);
  match.opponent_speed = 20;
  bool typed = false;
  caller.decide([&]() -> std::string {
    if (typed) return "";
    typed = true;
    // The key, then a second one that the frame discards.
    return c.key ? std::string(1, c.key) + "A" : "";
  });
  od_sleep(10);  // the keys arrive
  ASSERT_TRUE(joust::Frame(match));
  EXPECT_GE(match.speed, c.new_speed_low);
  EXPECT_LE(match.speed, c.new_speed_high);
  EXPECT_EQ(match.stride, c.new_stride);
  EXPECT_EQ(od_get_key(false), 0);  // the second key went with the frame
}

INSTANTIATE_TEST_SUITE_P(Cases, JoustKey, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoustTest, FramesWaitTwiceTheTargetAndFifty) {
  for (int number : {1, 5, 10}) {
    od_clr_scr();
    joust::Match match(static_cast<int16_t>(number));
    int64_t before = clock.monotonic_ms();
    joust::Frame(match);
    EXPECT_EQ(clock.monotonic_ms() - before, 2 * (27 - 2 * number) + 50) << "match " << number;
  }
}

TEST_F(JoustTest, BothSpeedsAtTwoLeaveTheDistanceAlone) {
  od_clr_scr();
  g_send_file("JOUSBACK");
  joust::Match match(1);
  joust::Frame(match);
  EXPECT_EQ(match.distance, 300);
  EXPECT_EQ(match.opponent_speed, 3);  // far away, the opponent spurs his horse
}

TEST_F(JoustTest, FarViewLegsAndGaugesShowTheState) {
  od_clr_scr();
  g_send_file("JOUSBACK");
  joust::Match match(1);
  match.stride = 1;
  match.distance = 120;
  joust::Frame(match);
  EXPECT_EQ(row_text(9).substr(3, 2), "\\\\");
  EXPECT_EQ(row_text(9).substr(9, 2), "//");
  EXPECT_EQ(row_text(21).substr(kGaugeColumn - 1, 4), "120R");
  EXPECT_EQ(attrib_at(21, kGaugeColumn + 3), 0x00);  // the colour's letter, unseen
  EXPECT_EQ(attrib_at(21, kGaugeColumn), 0x0C);       // far: bright red
  EXPECT_EQ(row_text(20).substr(kGaugeColumn - 1, 2), " 2");
  EXPECT_EQ(cell(5, 1).ch, cell(11, 1).ch);           // the tree at the horizon
  EXPECT_EQ(cell(5, 74).ch, cell(11, 1).ch);
}

TEST_F(JoustTest, CloseViewMovesTheRidersTowardEachOther) {
  od_clr_scr();
  g_send_file("JOUSBACK");
  std::string rider = row_text(8).substr(2, 14);
  joust::Match match(1);
  match.distance = 50;
  match.speed = 18;
  match.opponent_speed = 12;
  joust::Frame(match);
  EXPECT_TRUE(match.close);
  EXPECT_EQ(match.caller_x, 6);
  EXPECT_EQ(match.opponent_x, 58);
  EXPECT_EQ(row_text(8).substr(5, 14), rider);  // the caller's picture three columns on
  EXPECT_EQ(cell(10, 38).ch, '^');
}

TEST_F(JoustTest, MatchColoursMarkTheOpponent) {
  const int colours[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02, 0x03, 0x05};
  for (int match = 2; match <= 10; ++match) {
    JoustColor(match);
    EXPECT_EQ(cell(8, 69).ch, 0xB6);
    EXPECT_EQ(attrib_at(8, 69), colours[match - 2]) << match;
    EXPECT_EQ(cell(5, 75).ch, 0x10);
    EXPECT_EQ(attrib_at(5, 75), colours[match - 2]) << match;
  }
  od_clr_scr();
  JoustColor(1);
  EXPECT_EQ(cell(8, 69).ch, ' ');
}

}  // namespace

namespace {

// ---- The whole event, from the courtyard's J ----

TEST_F(JoustTest, AWonMatchReachesTheJoustsTableAndTheFeeIsTaken) {
  RhythmRider rider{25};
  run_event(Joust, [&]() { return rider(gauges().distance); });
  std::smatch total;
  ASSERT_TRUE(std::regex_search(total_line, total, std::regex(R"(Your total score is (\d+) \(1 wins\))"))) << total_line;
  int score = std::stoi(total[1]);
  EXPECT_GT(score, 0);
  EXPECT_EQ(table(joust::kEventNumber), (tournament_test::Entries{{score, kCaller}}));
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

TEST_F(JoustTest, NoKeyIsAGameOfNoWins) {
  run_event(Joust, []() { return std::string(); });
  EXPECT_NE(total_line.find("Your total score is 0 (0 wins)"), std::string::npos) << total_line;
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

}  // namespace
