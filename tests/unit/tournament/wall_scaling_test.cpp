// Wall scaling on the virtual clock, played by callers who look at the tower before each key: what
// ends a climb (a rock from above, a window moved into or slid onto), the climber's columns, the rocks
// falling faster as the score grows, the total in feet, and the whole event.
//
// The caller looks at every frame's wait: the frame's picture is on the screen then, and what the caller
// types is read by the next frame (the first frame waits at the moment the start prompt was answered, so
// the first look is at the second frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "event_fixture.h"

namespace {

constexpr int kClimberRow = 10;
constexpr unsigned char kRock = 0xEC, kWindow = 0xD7;

// What the caller sees of the tower's face: the climber's column, the rocks and the windows.
struct Face {
  int climber = 0;  // on row 10; 0 while it is not seen
  std::set<std::pair<int, int>> rocks, windows;  // (row, column)

  bool rock(int row, int column) const { return rocks.count({row, column}) > 0; }
  bool window(int row, int column) const { return windows.count({row, column}) > 0; }
  // Rocks from row 4 down: those a respawn at row 3 does not touch.
  std::set<std::pair<int, int>> fallen_rocks() const {
    std::set<std::pair<int, int>> fallen;
    for (const auto& rock : rocks)
      if (rock.first >= 4) fallen.insert(rock);
    return fallen;
  }
};

class WallTest : public EventTest {
 protected:
  static Face look() {
    Face face;
    for (int row = 1; row <= 23; ++row) {
      for (int column = 31; column <= 47; ++column) {
        const door::Cell& c = cell(row, column);
        if (c.ch == kRock && c.attrib == 0x76) face.rocks.insert({row, column});
        if (c.ch == kWindow && c.attrib == 0x07) face.windows.insert({row, column});
        if (row == kClimberRow && (c.ch == 0x01 || c.ch == 0x02) && c.attrib == 0x7F) face.climber = column;
      }
    }
    return face;
  }

  // One climb: `play` decides at each look from the face shown; `at_prompt` goes with the key that
  // starts. Every face is kept; the box that ended the climb is answered with `box_answer`.
  GameResult climb(std::function<std::string(const Face&)> play, const std::string& at_prompt = "",
                   const std::string& box_answer = " ") {
    faces.clear();
    box.clear();
    od_clear_keybuffer();  // nothing typed for an earlier climb
    bool started = false;
    return play_game(EVENT_WALL_SCALING, [&]() -> std::string {
      if (prompt_open()) {
        if (started) {
          box = row_text(row_of("Make your choice") + 1);
          return box_answer;
        }
        started = true;
        return " " + at_prompt;
      }
      faces.push_back(look());
      // Rocks and windows live on rows 3 to 23: a climb leaves nothing behind at the top of the face.
      for (const auto& things : {faces.back().rocks, faces.back().windows})
        for (const auto& [row, column] : things) EXPECT_GE(row, 3) << "column " << column;
      return play(faces.back());
    });
  }

  std::vector<Face> faces;  // at every look
  std::string box;          // the line of the box that ended the climb
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A careful climber: climbs while nothing waits above, steps aside from a rock that may fall on it,
// never walks into a window. Stops climbing at `until` points, and then only keeps out of the way.
struct CarefulClimber {
  int until = 10'000;
  int climbs = 0;

  // A rock near enough above to land on (row, column) when the rocks fall.
  static bool rock_above(const Face& f, int row, int column) {
    for (int c = column - 1; c <= column + 1; ++c)
      if (f.rock(row - 1, c)) return true;
    return false;
  }
  static bool deadly(const Face& f, int column) {
    return column < 35 || column > 43 || f.window(kClimberRow, column) || f.rock(kClimberRow, column);
  }
  std::string operator()(const Face& f) {
    int at = f.climber;
    if (at == 0) return "";
    if (rock_above(f, kClimberRow, at)) {
      for (int step : {-1, 1, -2, 2})
        if (!deadly(f, at + step) && !rock_above(f, kClimberRow, at + step))
          return std::string(1, step < 0 ? '4' : '6');  // a step at a time, toward the safe column
      return "";
    }
    bool clear_above = !f.window(kClimberRow - 1, at) && !rock_above(f, kClimberRow - 1, at) &&
                       !rock_above(f, kClimberRow, at);
    if (5 * climbs < until && clear_above) {
      ++climbs;
      return "8";
    }
    return "";
  }
};

// Standing still: the climb ends when a rock comes down on the climber, always from row 9 in the columns
// beside or above; a rock straight above may drift aside as it falls (it moves left, right or not at all).
// The box ends the frame: a key typed at the box (8) is not taken as a climb after the hit.
TEST_F(WallTest, StandingUnderAFallingRockEndsTheClimbWithTheRockMessage) {
  bool straight_hit = false, drifted_aside = false;
  ASSERT_TRUE(some_seed([&] {
    GameResult result = climb([](const Face&) { return std::string(); }, "", "88");
    if (!has(box, "You have been hit by a rock!")) return false;
    EXPECT_TRUE(result.record);
    EXPECT_EQ(result.score, 0) << "the box's keys climbed after the hit";
    EXPECT_EQ(result.score_line, "Your total score is `bright cyan`0`cyan` (`bright cyan`0`cyan` feet).");
    const Face& before = faces.back();
    EXPECT_TRUE(before.rock(9, 38) || before.rock(9, 39) || before.rock(9, 40));
    straight_hit |= before.rock(9, 39);
    for (size_t i = 1; i < faces.size(); ++i)
      drifted_aside |= faces[i - 1].rock(9, 39) && faces[i].fallen_rocks() != faces[i - 1].fallen_rocks() &&
                       faces[i].climber == 39;
    return straight_hit && drifted_aside;
  }));
}

// What the climber runs into ends the climb: a window it steps into on its row, a window or a rock right
// above when it climbs (the tower brings it down onto the climber). The box names what it was; the step
// or climb that ran into it counts.
TEST_F(WallTest, RunningIntoAWindowOrARockEndsTheClimbWithItsMessage) {
  struct Case {
    const char* name;
    bool window;    // else a rock
    char last_key;  // the key that ran into it
    const char* message;
  };
  const Case cases[] = {{"a step into a window", true, '4', "You hit a window!"},
                        {"a climb under a window", true, '8', "You hit a window!"},
                        {"a climb under a rock", false, '8', "You have been hit by a rock!"}};
  for (const Case& c : cases) {
    bool seen = some_seed([&] {
      CarefulClimber careful;
      int eights = 0;
      char last = 0;
      auto target = [&](const Face& f, int row, int column) {
        return c.window ? f.window(row, column) : f.rock(row, column);
      };
      GameResult result = climb([&](const Face& f) -> std::string {
        int at = f.climber;
        std::string key;
        if (c.last_key == '8' && target(f, kClimberRow - 1, at)) key = "8";
        if (c.last_key == '4' && (f.window(kClimberRow, at - 1) || f.window(kClimberRow, at + 1)))
          key = f.window(kClimberRow, at - 1) ? "4" : "6";
        // Under the nearest one above, then climbing.
        for (int row = 9; row >= 3 && key.empty() && c.last_key == '8'; --row)
          for (int column = 35; column <= 43 && key.empty(); ++column)
            if (target(f, row, column) && column != at && !CarefulClimber::deadly(f, at + (column < at ? -1 : 1)))
              key = column < at ? "4" : "6";
        if (key.empty()) key = careful(f);
        last = key.empty() ? 0 : key[0];  // what the last look typed: the key that ran into it
        eights += key == "8";
        return key;
      });
      if (!has(box, c.message) || (last == '8') != (c.last_key == '8')) return false;
      // A climb into a rock, not a rock that fell first: the last 8 was taken.
      return result.score == 5 * eights;
    });
    EXPECT_TRUE(seen) << c.name;
  }
}

// Twelve steps left, twelve right: the climber stops at 35 and at 43, while rocks and windows also stand
// in columns 34 and 44.
TEST_F(WallTest, TheClimberKeepsToColumns35To43) {
  std::set<int> climber_columns, thing_columns;
  some_seed([&] {
    int frame = 0;
    climb([&](const Face& f) -> std::string {
      ++frame;
      if (f.climber) climber_columns.insert(f.climber);
      for (const auto& things : {f.rocks, f.windows})
        for (const auto& thing : things) thing_columns.insert(thing.second);
      if (frame > 26) return "q";
      return frame <= 13 ? "4" : "6";
    });
    return climber_columns.count(35) && climber_columns.count(43) && thing_columns.count(34) && thing_columns.count(44);
  });
  EXPECT_EQ(*climber_columns.begin(), 35);
  EXPECT_EQ(*climber_columns.rbegin(), 43);
  EXPECT_EQ(*thing_columns.begin(), 34);
  EXPECT_EQ(*thing_columns.rbegin(), 44);
}

// The rocks fall a row every 20 frames at first, every 10 at 300 points and every 5 from 450 on (never
// faster, however high the score): the caller climbs to the score, then only keeps out of the way and counts the frames between falls.
TEST_F(WallTest, RocksFallFasterAsTheScoreGrows) {
  struct Case {
    int score, frames_between_falls;
  };
  for (Case c : {Case{0, 20}, Case{150, 15}, Case{300, 10}, Case{450, 5}, Case{540, 5}}) {
    std::vector<int> intervals;
    bool measured = some_seed([&] {
      CarefulClimber careful{.until = c.score};
      std::vector<int> falls;
      int frame = 0, reached = 0;
      climb([&](const Face& f) -> std::string {
        ++frame;
        if (reached == 0 && 5 * careful.climbs >= c.score) reached = frame;
        // From the frame after the last climb on, the rocks move only when they fall, and the frame
        // after a fall refills the rocks that fell off.
        if (reached > 0 && frame > reached + 1) {
          const Face& before = faces[faces.size() - 2];
          if (f.rocks != before.rocks && (falls.empty() || frame - falls.back() > 1)) falls.push_back(frame);
          if (falls.size() == 4) return "q";
        }
        return careful(f);
      });
      if (falls.size() < 4 || !box.empty()) return false;
      intervals = {falls[1] - falls[0], falls[2] - falls[1], falls[3] - falls[2]};
      return true;
    });
    ASSERT_TRUE(measured) << "no climb reached " << c.score;
    EXPECT_EQ(intervals, std::vector<int>(3, c.frames_between_falls)) << "at " << c.score;
  }
}

// The whole event: Q records the score reached, and the total shows the climbs as feet.
TEST_F(WallTest, QRecordsTheScoreReachedAndTheTotalShowsFeet) {
  struct Case {
    int score;
    const char* total;
  };
  for (Case c : {Case{15, "Your total score is 15 (3 feet)."}, Case{250, "Your total score is 250 (50 feet)."}}) {
    bool played = some_seed([&] {
      write_scores({});
      igm().player.gold = kGold;
      total_line.clear();
      link.clear_sent();
      CarefulClimber careful{.until = c.score};
      run_event(EVENT_WALL_SCALING, [&]() -> std::string {
        if (5 * careful.climbs >= c.score) return "q";
        return careful(look());
      });
      return times_sent("You have been hit") + times_sent("You hit a window") == 0;
    });
    ASSERT_TRUE(played) << c.total;
    EXPECT_NE(total_line.find(c.total), std::string::npos) << total_line;
    EXPECT_EQ(table(EVENT_WALL_SCALING), (tournament_test::Entries{{c.score, kCaller}}));
    EXPECT_EQ(igm().player.gold, kGold - kFee);
  }
}

// The first rocks and windows never land on the climber: in every game the caller's first look finds
// the climber at row 10, column 39, face showing.
TEST_F(WallTest, TheClimbStartsWithTheClimberInSight) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    g_srand(seed);
    int looks = 0;
    GameResult result = climb([&](const Face&) { return ++looks == 1 ? "q" : ""; });
    ASSERT_EQ(looks, 1) << "seed " << seed;
    EXPECT_EQ(faces[0].climber, 39) << "seed " << seed;
    EXPECT_EQ(result.score, 0);
  }
}

// With nothing in the way the climb lasts its 60 seconds: no message, just the total.
TEST_F(WallTest, TimeRunsOutAfterSixtySeconds) {
  bool lasted = some_seed([&] {
    int64_t started = -1;
    GameResult result = climb([&](const Face& f) {
      if (started < 0) started = clock.monotonic_ms();
      return CarefulClimber{.until = 0}(f);
    });
    if (!box.empty()) return false;
    EXPECT_TRUE(result.record);
    EXPECT_GE(clock.monotonic_ms() - started, 59'000);
    EXPECT_LE(clock.monotonic_ms() - started, 60'100);
    return true;
  });
  EXPECT_TRUE(lasted);
}

}  // namespace
