// The long bow on the virtual clock: the score of a stop against the aim value, and whole games played
// by an archer who reads the wind from its box, sets the elevation and watches the meter before each key.
//
// The meter draws a mark, reads a key, waits 50 ms and goes two columns on: the archer sees a mark during
// the wait after its read, so a space typed then is read after the next mark, and the stop is scored two
// columns past that one: four past the mark the archer saw last.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "event_fixture.h"
#include "tournament/events/long_bow.h"

namespace {

constexpr int kMeterRow = 22, kLetterRow = 23;

// GetBowScore over the rings of one aim value (45: v/5 = 9, 2v/5 = 18, 5v/6 = 37.5, 7v/6 = 52.5,
// 8v/5 = 72, 9v/5 = 81) and the edges of others.
struct ScoreCase {
  int position, aim, score;
};
const ScoreCase kScores[] = {
    {7, 45, 0},    {9, 45, 10},   {17, 45, 10},  {19, 45, 50},  {37, 45, 50},  {39, 45, 100},
    {43, 45, 100}, {45, 45, 250}, {47, 45, 100}, {51, 45, 100}, {53, 45, 50},  {71, 45, 50},
    {73, 45, 10},  {75, 45, 10},  {29, 30, 100}, {25, 30, 100}, {23, 30, 50},  {1, 1, 250},
    {1, 0, 0},     {1, -5, 0},    {75, 75, 250}, {75, 85, 100}, {3, 5, 50},    {5, 5, 250},   {1, 5, 10},
};

class LongBowTest : public EventTest {
 protected:
  // What one shot was: the wind it was shot in, the elevation and aim value, what the archer saw.
  struct Shot {
    int wind = 0, sign = 0, elevation = 0, aim = 0;
    int worth = -1;           // as the next box told it (the practice shot's is never told)
    bool bullseye = false;    // its box was shown
    bool x_seen = false;      // an X stood on the meter
    std::set<std::string> corner_cells = {};  // (19, 75) during the flight
    bool meter_blank_at_start = false;   // the range drawn afresh: no mark left from the shot before
    int last_mark = 0;        // the meter's last mark when the flight began
    std::string rail = "";    // row 8 after the flight, columns 1 to 75
  };

  // The archer's plan: the elevation to shoot from for a wind, and the mark after which to type the
  // space for an aim value (0: no key); `quit_before` a shot number whose box is answered with Q.
  struct Plan {
    std::function<int(int sign, int wind)> elevation = [](int, int) { return 15; };
    std::function<int(int aim)> stop_after = [](int) { return 0; };
    int quit_before = 0;
  };

  // The meter's last mark, 0 before the first.
  static int last_mark() {
    for (int column = 75; column >= 1; --column)
      if (cell(kMeterRow, column).ch != ' ') return column;
    return 0;
  }
  static int bow_row() {
    for (int row = 2; row <= 23; ++row)
      if (cell(row, 5).ch == ')') return row;
    return 0;
  }
  std::string box_text() const { return row_text(row_of("Make your choice") + 1); }

  // What the archer types at one wait of the game: its boxes, the elevation, the meter, the flight.
  std::string archer(const Plan& plan) {
    if (prompt_open()) {
      if (!shots.empty() && shots.back().last_mark != 0 && shots.back().rail.empty())
        shots.back().rail = row_text(8).substr(0, 75);  // the band as the flight left it
      std::string box = box_text();
      std::smatch m;
      if (std::regex_search(box, m, std::regex(R"(There is a (head|tail)wind of (\d+) miles per hour)"))) {
        shots.push_back({.wind = std::stoi(m[2]), .sign = m[1] == "head" ? 1 : -1});
      } else if (std::regex_search(box, m, std::regex(R"(That shot was worth (\d+)\.  Your total score is (\d+))"))) {
        shots.back().worth = std::stoi(m[1]);
        totals.push_back(std::stoi(m[2]));
        shots.push_back({.wind = shots.back().wind, .sign = shots.back().sign});
      } else if (box.find("BULLSEYE!!!") != std::string::npos) {
        shots.back().bullseye = true;
        return " ";
      }
      int next_shot = static_cast<int>(shots.size());
      return next_shot == plan.quit_before ? "q" : " ";
    }
    if (shots.empty()) return "";
    Shot& shot = shots.back();
    int bow = bow_row(), mark = last_mark();
    if (bow != 0 && mark == 0) {  // the elevation
      shot.meter_blank_at_start = true;
      int wanted = plan.elevation(shot.sign, shot.wind);
      if (wanted < 0) return " ";  // no elevation serves the plan: the shot is no use to it
      if (bow > wanted) return "8";
      if (bow < wanted) return "2";
      shot.elevation = bow;
      shot.aim = shot.sign * shot.wind + bow + 25;
      return elevation_keys;
    }
    if (bow != 0) {  // the meter
      shot.x_seen |= cell(kMeterRow, mark).ch == 'X' && cell(kLetterRow, mark).ch == 'X';
      shot.last_mark = mark;
      return mark == plan.stop_after(shot.aim) ? " " : "";
    }
    if (mark != 0) {  // the flight
      const door::Cell& corner = cell(19, 75);
      shot.corner_cells.insert(std::string{static_cast<char>(corner.ch), static_cast<char>(corner.attrib)});
    }
    return "";
  }

  // One game on its own, from its first box to its total.
  GameResult game(const Plan& plan) {
    shots.clear();
    totals.clear();
    od_clear_keybuffer();
    return play_game(EVENT_LONG_BOW, [this, plan] { return archer(plan); });
  }

  std::vector<Shot> shots;  // one for each box before a shot (a game quit at a box has one not shot)
  std::vector<int> totals;            // as the boxes before shots 3 and 4 told them
  std::string elevation_keys = " ";   // what confirms the elevation
};

// An elevation from 10 to 20 that makes the aim value odd (or even) and at least 12 and at most 73; -1
// when the wind allows none.
int elevation_for(int sign, int wind, bool odd) {
  for (int row = 10; row <= 20; ++row) {
    int aim = sign * wind + row + 25;
    if (aim >= 12 && aim <= 73 && (aim % 2 != 0) == odd) return row;
  }
  return -1;
}

TEST_F(LongBowTest, TheScoreOfAStopByItsAimValue) {
  for (const ScoreCase& c : kScores) {
    igm().player.gold = kGold;
    caller.decide([] { return std::string(" "); });
    EXPECT_EQ(GetBowScore(static_cast<int16_t>(c.position), static_cast<int16_t>(c.aim)), c.score)
        << "position " << c.position << ", aim " << c.aim;
    EXPECT_EQ(igm().player.gold, kGold + (c.score == 250 ? 500 : 0)) << "position " << c.position << ", aim " << c.aim;
  }
}

// The stop is always at an odd position: a bullseye (position = aim value) only for an odd aim value,
// and for every odd one from 1 to 75.
TEST_F(LongBowTest, ABullseyeOnlyForAnOddAimValue) {
  caller.decide([] { return std::string(" "); });
  for (int aim = -5; aim <= 85; ++aim) {
    int bullseyes = 0;
    for (int position = 1; position <= 75; position += 2)
      bullseyes += GetBowScore(static_cast<int16_t>(position), static_cast<int16_t>(aim)) == 250;
    EXPECT_EQ(bullseyes, aim % 2 != 0 && aim >= 1 && aim <= 75 ? 1 : 0) << "aim " << aim;
  }
}

// A space waiting when the mark two before the aim value is drawn stops the marker on it: a bullseye at
// every shot. Its box is shown and its gold paid every time, the practice shot's too, though the practice
// shot's points never count: three bullseyes make the total.
TEST_F(LongBowTest, ASpaceWaitingAtTheMarkBeforeTheAimValueIsABullseye) {
  ASSERT_TRUE(some_seed([&] {
    igm().player.gold = kGold;
    Plan plan{.elevation = [](int sign, int wind) { return elevation_for(sign, wind, true); },
              .stop_after = [](int aim) { return aim - 4; }};
    GameResult result = game(plan);
    if (shots.empty() || shots[0].elevation == 0) return false;
    EXPECT_EQ(shots.size(), 4u);
    for (const Shot& shot : shots) EXPECT_TRUE(shot.bullseye) << "aim " << shot.aim;
    EXPECT_EQ(shots[1].worth, 250);
    EXPECT_EQ(totals, (std::vector<int>{250, 500}));
    EXPECT_EQ(result.score, 750);
    EXPECT_EQ(result.score_line, "Your total score is `bright cyan`750`cyan`");
    EXPECT_EQ(igm().player.gold, kGold + 4 * 500);
    return true;
  }));
}

// A game of bullseyes pays its gold once, when it is played: watched from the score menu or checked by
// the sysop's VERIFY, it plays to the same score and pays nothing.
TEST_F(LongBowTest, BullseyesPaidWhenPlayedNotWhenPlayedAgain) {
  ASSERT_TRUE(some_seed([&] {
    igm().player.gold = kGold;
    Plan plan{.elevation = [](int sign, int wind) { return elevation_for(sign, wind, true); },
              .stop_after = [](int aim) { return aim - 4; }};
    shots.clear();
    totals.clear();
    GameRecord record;
    GameResult result = record_game(EVENT_LONG_BOW, [this, plan] { return archer(plan); }, record);
    if (shots.empty() || shots[0].elevation == 0) return false;
    EXPECT_EQ(result.score, 750);
    EXPECT_EQ(igm().player.gold, kGold + 4 * 500);
    expect_played_again_for_nothing(EVENT_LONG_BOW, record, result.score);
    return true;
  }));
}

// With an even aim value the X marks the column before it. A space read just after the X was drawn
// stops the marker one past the aim value: green, 100, never a bullseye.
TEST_F(LongBowTest, ASpaceReadJustAfterTheXIsNoBullseye) {
  ASSERT_TRUE(some_seed([&] {
    Plan plan{.elevation = [](int sign, int wind) { return elevation_for(sign, wind, false); },
              .stop_after = [](int aim) { return aim - 3; }};
    GameResult result = game(plan);
    if (shots.empty() || shots[0].elevation == 0) return false;
    for (const Shot& shot : shots) {
      EXPECT_TRUE(shot.x_seen) << "aim " << shot.aim;
      EXPECT_FALSE(shot.bullseye);
    }
    EXPECT_EQ(shots[1].worth, 100);
    EXPECT_EQ(result.score, 300);
    return true;
  }));
}

// With no key the marker runs to the end of the meter and the stop is scored at position 75: a bullseye
// when the aim value is 75 (a headwind of 30 or more lets the bow reach it).
TEST_F(LongBowTest, WithNoKeyTheStopIsPosition75) {
  ASSERT_TRUE(some_seed([&] {
    igm().player.gold = kGold;
    Plan plan{.elevation = [](int sign, int wind) { return sign > 0 && wind >= 30 ? 50 - wind : 15; }};
    GameResult result = game(plan);
    if (shots.empty() || shots[0].aim != 75) return false;
    for (const Shot& shot : shots) {
      EXPECT_TRUE(shot.bullseye);
      EXPECT_EQ(shot.last_mark, 73);
    }
    EXPECT_EQ(result.score, 750);
    return true;
  }, 200));
}

// The bow keeps to rows 10 to 20 (8 raises it, 2 lowers it), its elevation written unseen beside it; it
// stays where it was from shot to shot. A second space confirming the elevation does not stop the meter:
// keys waiting when it starts are dropped.
TEST_F(LongBowTest, TheElevationStaysWithinItsRowsAndAKeyTypedBeforeTheMeterIsDropped) {
  std::vector<int> rows;
  std::vector<std::string> digits;
  int presses = 0;
  elevation_keys = "  ";
  Plan plan{.elevation = [&](int, int) {
    rows.push_back(bow_row());
    digits.push_back(row_text(bow_row()).substr(5, 2));
    EXPECT_EQ(attrib_at(bow_row(), 6), 0x00);
    ++presses;
    return presses <= 12 ? 0 : presses <= 26 ? 40 : bow_row();
  }};
  game(plan);
  ASSERT_GE(rows.size(), 27u);
  EXPECT_EQ(rows[0], 15);
  EXPECT_EQ(rows[5], 10);
  EXPECT_EQ(rows[12], 10) << "8 at the top only draws the bow again";
  EXPECT_EQ(digits[12].substr(0, 2), "10");
  EXPECT_EQ(rows[26], 20);
  EXPECT_EQ(digits[26].substr(0, 1), "0");
  for (const Shot& shot : shots) {
    EXPECT_EQ(shot.elevation, 20) << "kept from shot to shot";
    EXPECT_GE(shot.last_mark, 7) << "the meter was not stopped by the second space";
  }
}

// Every shot draws the range afresh (nothing of the last meter is left), and the grass brings in new
// cells up to column 75. The wind's arrow is a glyph: no byte the terminal obeys goes out with the texts.
TEST_F(LongBowTest, EachShotOnAFreshRangeWithGrassToColumn75AndNoControlBytes) {
  link.clear_sent();
  game(Plan{});
  ASSERT_EQ(shots.size(), 4u);
  for (const Shot& shot : shots) {
    EXPECT_TRUE(shot.meter_blank_at_start);
    EXPECT_GT(shot.corner_cells.size(), 1u) << "column 75 of the grass never changed";
  }
  const std::string& sent = link.sent();
  EXPECT_EQ(sent.find('\x1a'), std::string::npos);
  EXPECT_EQ(sent.find('\x18'), std::string::npos);
  for (size_t at = sent.find('\x1b'); at != std::string::npos; at = sent.find('\x1b', at + 1))
    ASSERT_EQ(sent[at + 1], '[') << "an ESC that starts no sequence";
  std::smatch m;
  std::string top = row_text(1);
  ASSERT_TRUE(std::regex_search(top, m, std::regex(R"(Wind: (.) (\d+) MPH)"))) << top;
  EXPECT_EQ(std::stoi(m[2]), shots[0].wind);
  EXPECT_EQ(m[1], std::string(1, shots[0].sign > 0 ? '\x11' : '\x10'));
}

// The band scrolls a column every fourth of the flight and a post or a rail comes in at its end, in
// turn: the rail the range is drawn with runs on with no seam, a post on every other column.
TEST_F(LongBowTest, ThePostRailRunsOnWithNoSeamAsTheBandScrolls) {
  game(Plan{});
  ASSERT_EQ(shots.size(), 4u);
  for (size_t i = 0; i + 1 < shots.size(); ++i) {
    const std::string& rail = shots[i].rail;
    ASSERT_EQ(rail.size(), 75u) << "shot " << i + 1;
    for (size_t column = 1; column < rail.size(); ++column) {
      bool post = rail[column] == '\xB4', post_before = rail[column - 1] == '\xB4';
      ASSERT_NE(post, post_before) << "shot " << i + 1 << ", columns " << column << " and " << column + 1;
    }
  }
}

// Q at a box goes to the finish with the total so far: Q before the first shot that counts, after a
// practice bullseye, leaves a total of 0. At the finish Q leaves without recording; the spacebar records.
TEST_F(LongBowTest, QAtABoxGoesToTheFinishWhereQRecordsNothing) {
  ASSERT_TRUE(some_seed([&] {
    igm().player.gold = kGold;
    Plan plan{.elevation = [](int sign, int wind) { return elevation_for(sign, wind, true); },
              .stop_after = [](int aim) { return aim - 4; }, .quit_before = 2};
    GameResult result = game(plan);
    if (shots.empty() || shots[0].elevation == 0) return false;
    EXPECT_TRUE(shots[0].bullseye);
    EXPECT_TRUE(result.record);
    EXPECT_EQ(result.score, 0);
    EXPECT_EQ(igm().player.gold, kGold + 500);
    return true;
  }));

  struct Case {
    const char* at_finish;
    bool recorded;
  };
  for (Case c : {Case{"q", false}, Case{" ", true}}) {
    write_scores({});
    igm().player.gold = kGold;
    shots.clear();
    Plan plan{.elevation = [](int sign, int wind) { return elevation_for(sign, wind, true); },
              .stop_after = [](int aim) { return aim - 6; }};  // two short of the aim value: 100
    std::string finish;
    int64_t last_shot_over = 0;
    caller.decide([&]() -> std::string {
      if (screen_shows("Do you pay the fee")) return finish.empty() ? "y" : "n";
      if (screen_shows("Your total score is")) {
        finish = box_text();
        EXPECT_GE(clock.monotonic_ms() - last_shot_over, 990) << "a second (of timer ticks) before the finish";
        return c.at_finish;
      }
      if (screen_shows("Do you need instructions")) return "n";
      if (screen_shows("Press any key to continue")) return " ";
      last_shot_over = clock.monotonic_ms();
      return archer(plan);
    });
    PlayEvent(event_of(EVENT_LONG_BOW));
    EXPECT_NE(finish.find("Your total score is"), std::string::npos);
    EXPECT_EQ(table(EVENT_LONG_BOW).size(), c.recorded ? 1u : 0u) << c.at_finish;
    EXPECT_EQ(igm().player.gold, kGold - kFee);
  }
}

}  // namespace
