// The river rapids on the virtual clock, for ANSI and plain callers: the line the raft is on is read
// from the screen while the program waits out the line's 150 ms.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "event_fixture.h"
#include "tournament/events/river_rapids.h"

namespace {

// What the newest line of the river shows: its banks and the raft, read from the cursor's row.
struct Line {
  int left = 0, right = 0, raft = 0;
  char hint = 0;  // the key printed invisibly on the line (ANSI)
};

class RiverTest : public EventTest {
 protected:
  static Line newest_line() {
    Line line;
    int row = door::kit().screen.row;
    for (int column = 1; column <= door::kColumns; ++column) {
      const door::Cell& c = cell(row, column);
      bool unseen = c.attrib == 0x00 && c.ch != ' ';
      if (unseen && (c.ch == '4' || c.ch == '6')) line.hint = static_cast<char>(c.ch);
      if (unseen) continue;
      if (c.ch == 'V') line.raft = column;
      if (c.ch == '\\' || c.ch == '/') (line.left ? line.right : line.left) = column;
    }
    return line;
  }
  // Rides the river with `steer` deciding the keys for each line; records every line seen.
  int16_t ride(std::function<std::string(const Line&)> steer) {
    caller.decide([this, steer]() -> std::string {
      if (screen_shows("<Enter/Return>")) return "\r";
      Line line = newest_line();
      lines.push_back(line);
      return steer(line);
    });
    clock.sleep_ms(1);  // the caller decides once for each moment the program waits
    return RiverRapids();
  }
  std::vector<Line> lines;
};

// Keeps the raft toward the middle, as the hint says.
std::string follow_the_middle(const Line& line) {
  return line.raft - line.left > line.right - line.raft ? "4" : "6";
}

TEST_F(RiverTest, NoKeyAndTheRiverReachesTheRaftSoon) {
  int16_t feet = ride([](const Line&) { return std::string(); });
  EXPECT_GT(feet, 3);
  EXPECT_LT(feet, 120);
  for (const Line& line : lines) EXPECT_EQ(line.raft, 42);
  EXPECT_TRUE(screen_shows("You hit the river bank!!!"));
  EXPECT_TRUE(screen_shows("You made it " + std::to_string(feet) + " feet down the river."));
}

TEST_F(RiverTest, FourPressedFiveTimesMovesTheRaftFiveColumns) {
  // Typed while the first line waits, read by the second line after it is drawn: the third shows it.
  ride([this](const Line&) { return lines.size() == 1 ? std::string("44444") : std::string(); });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].raft, 42);
  EXPECT_EQ(lines[1].raft, 42);
  EXPECT_EQ(lines[2].raft, 37);
}

TEST_F(RiverTest, ACrashOnTheFirstOrSecondLineScoresNothing) {
  // Fifteen steps left put the raft past the left bank at once. Keys typed before the river are read
  // by line 1; keys typed while line n waits are read by line n + 1.
  struct Case {
    size_t typed_at_wait;  // 0: before the river starts
    int feet;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 2}}) {
    lines.clear();
    std::string crash(15, '4');
    if (c.typed_at_wait == 0) {
      caller.decide([&]() { return crash; });
      od_sleep(10);
    }
    int16_t feet = ride([&](const Line&) { return lines.size() == c.typed_at_wait ? crash : std::string(); });
    EXPECT_EQ(feet, c.feet) << "typed at wait " << c.typed_at_wait;
    EXPECT_EQ(lines.size(), c.typed_at_wait == 0 ? 0u : c.typed_at_wait);
  }
}

TEST_F(RiverTest, TheRiverNeverLeavesColumnsOneToSeventyFive) {
  int16_t feet = ride(follow_the_middle);
  EXPECT_GT(feet, 200);  // the hint alone steers a long way
  for (const Line& line : lines) {
    ASSERT_GE(line.left, 1);
    ASSERT_LE(line.right, 75);
    ASSERT_LT(line.left, line.raft);
    ASSERT_LT(line.raft, line.right);
  }
  EXPECT_LE(feet, 345);  // after 345 lines no column is left between the banks
}

TEST_F(RiverTest, TheInvisibleHintNamesTheKeyTowardTheMiddle) {
  ride(follow_the_middle);
  size_t checked = 0;
  for (const Line& line : lines) {
    EXPECT_EQ(line.hint, follow_the_middle(line)[0]);
    ++checked;
  }
  EXPECT_GT(checked, 10u);
  // Only the newest line shows a raft: the ones above had theirs taken away.
  int rafts = 0;
  for (int row = 1; row < door::kRows; ++row) rafts += row_text(row).find('V') != std::string::npos;
  EXPECT_LE(rafts, 1);
}

TEST_F(RiverTest, WoodsStayOutOfTheRiverAndOffTheLastColumns) {
  ride(follow_the_middle);
  // Every line keeps its right bank whatever the woods drew (the hint steps back onto woods only).
  for (const Line& line : lines) ASSERT_NE(line.right, 0);
  for (int row = 1; row <= door::kRows; ++row) {
    for (int column = 75; column <= door::kColumns; ++column) {
      unsigned char ch = cell(row, column).ch;
      ASSERT_TRUE(ch != 0x06 && ch != 0x05 && ch != 0x9D) << row << "," << column;
    }
  }
}

TEST_F(RiverTest, APlainCallerGetsBlanksTwoBanksAndTheRaft) {
  caller_plain();
  int16_t feet = ride(follow_the_middle);
  std::string sent = caller.sent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  // The lines follow the start picture's blank line: "\n\r", then a line each ending "\r\n".
  size_t first = sent.find("\n\r", sent.find("4 steers left, 6 steers right."));
  ASSERT_NE(first, std::string::npos);
  // The river ends where the crash picture's clear begins; the line of the crash counts no foot.
  std::string river = sent.substr(first + 2, sent.find('\x0c', first) - first - 2) + "\r\n";
  std::regex line_form(R"(^ *([\\/]) *V *\1$)");
  int lines_seen = 0;
  for (size_t at = 0, end; (end = river.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = river.substr(at, end - at);
    ASSERT_TRUE(std::regex_match(line, line_form)) << "line " << lines_seen << ": [" << line << "]";
    ++lines_seen;
  }
  EXPECT_EQ(lines_seen, feet + 1);
}

TEST_F(RiverTest, EachRunSeedsTheRiverAfresh) {
  int16_t first = ride(follow_the_middle);
  std::vector<Line> first_lines = lines;
  lines.clear();
  clock.sleep_ms(1234);
  ride(follow_the_middle);
  bool same = first_lines.size() == lines.size();
  for (size_t i = 0; same && i < lines.size(); ++i) same = first_lines[i].left == lines[i].left;
  EXPECT_FALSE(same) << first;
}

TEST_F(RiverTest, SpaceRightMovesOrPrintsBlanks) {
  od_clr_scr();
  od_printf("ab");
  SpaceRight(12);
  od_printf("c");
  SpaceRight(0);
  SpaceRight(-3);
  od_printf("d");
  EXPECT_EQ(row_text(1), "ab            cd");
  EXPECT_EQ(cell(1, 5).attrib, 0x07);
  caller_plain();
  od_printf("\r\n");
  SpaceRight(3);
  od_printf("e");
  EXPECT_EQ(row_text(2), "   e");
}

}  // namespace

namespace {

// ---- The whole event, from the courtyard's R ----

TEST_F(RiverTest, ARunReachesTheTableAtFivePointsAFoot) {
  run_event(RiverEvent, [this]() {
    if (screen_shows("<Enter/Return>")) return std::string("\r");
    Line line = newest_line();
    lines.push_back(line);
    return follow_the_middle(line);
  });
  std::smatch found;
  ASSERT_TRUE(std::regex_search(total_line, found, std::regex(R"(Your total score is (\d+) \((\d+) feet\)\.)")))
      << total_line;
  int score = std::stoi(found[1]), feet = std::stoi(found[2]);
  EXPECT_EQ(score, 5 * feet);
  EXPECT_GT(feet, 200);
  EXPECT_EQ(table(river_rapids::kEventNumber), (tournament_test::Entries{{score, kCaller}}));
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

// A score is held to its 16-bit field: however long a run, it never wraps round to a low or negative one.
TEST(RiverScore, FivePointsAFootHeldToTheField) {
  EXPECT_EQ(river_rapids::Score(0), 0);
  EXPECT_EQ(river_rapids::Score(300), 1500);
  EXPECT_EQ(river_rapids::Score(6553), 32765);
  EXPECT_EQ(river_rapids::Score(6554), 32767);
  EXPECT_EQ(river_rapids::Score(70000), 32767);
}

TEST_F(RiverTest, ACrashOnTheFirstLineScoresZero) {
  after_start = std::string(15, '4');
  run_event(RiverEvent, [this]() { return std::string(screen_shows("<Enter/Return>") ? "\r" : ""); });
  EXPECT_NE(total_line.find("Your total score is 0 (0 feet)."), std::string::npos) << total_line;
}

TEST_F(RiverTest, APlainCallerRidesTheRiverToo) {
  caller_plain();
  run_event(RiverEvent, [this]() { return std::string(screen_shows("<Enter/Return>") ? "\r" : ""); });
  EXPECT_NE(sent_text().find("You hit the river bank!!!"), std::string::npos);
  EXPECT_EQ(sent_text().find("Sorry, but this game requires the use of ANSI"), std::string::npos);
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

}  // namespace

namespace {

int actions_taken = 0, lives_watched = 0;

TEST_F(RiverTest, TheCrashTakesInTheOtherNodesActionsAndWatchesTheLifeOnce) {
  actions_taken = lives_watched = 0;
  igm().idle_work.take_actions = []() { ++actions_taken; };
  igm().idle_work.life_watch = []() { ++lives_watched; };
  int during_the_river = -1;
  ride([&](const Line&) {
    if (during_the_river < 0) during_the_river = actions_taken + lives_watched;
    return std::string();
  });
  EXPECT_EQ(during_the_river, 0);  // the game itself polls nothing
  EXPECT_EQ(actions_taken, 1);
  EXPECT_EQ(lives_watched, 1);
}

}  // namespace
