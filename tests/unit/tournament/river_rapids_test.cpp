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
  // Rides the river with `steer` deciding the keys for each line after the start prompt, where
  // `at_prompt` is typed with the key that starts; records every line seen. The feet survived, as the
  // crash picture tells them.
  int ride(std::function<std::string(const Line&)> steer, const std::string& at_prompt = "") {
    link.clear_sent();
    result = play_game(EVENT_RIVER_RAPIDS, [this, steer, at_prompt]() -> std::string {
      if (screen_shows("<Enter/Return>")) return "\r";
      if (screen_shows("You shove off")) return " " + at_prompt;  // the start prompt, boxed or plain
      Line line = newest_line();
      lines.push_back(line);
      return steer(line);
    });
    return feet_made();
  }
  // The feet the crash picture tells, -1 when it has not been shown.
  int feet_made() const {
    std::smatch made_it;
    std::string sent = sent_text();
    if (!std::regex_search(sent, made_it, std::regex(R"(You made it (\d+) feet)"))) return -1;
    return std::stoi(made_it[1]);
  }
  std::vector<Line> lines;
  GameResult result;
};

// Keeps the raft toward the middle, as the hint says.
std::string follow_the_middle(const Line& line) {
  return line.raft - line.left > line.right - line.raft ? "4" : "6";
}

TEST_F(RiverTest, NoKeyAndTheRiverReachesTheRaftSoon) {
  int feet = ride([](const Line&) { return std::string(); });
  EXPECT_GT(feet, 3);
  EXPECT_LT(feet, 120);
  for (const Line& line : lines) EXPECT_EQ(line.raft, 42);
  EXPECT_TRUE(screen_shows("You hit the river bank!!!"));
  EXPECT_TRUE(result.record);
  EXPECT_EQ(result.score, 5 * feet);
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`" + std::to_string(5 * feet) +
                                   "`cyan` (`bright cyan`" + std::to_string(feet) + "`cyan` feet).");
}

TEST_F(RiverTest, FourPressedFiveTimesMovesTheRaftFiveColumns) {
  // The caller first sees line 2 (line 1 waits at the moment the start key came). Typed while line 2
  // waits, read by line 3 after it is drawn: line 4 shows it.
  ride([this](const Line&) { return lines.size() == 1 ? std::string("44444") : std::string(); });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].raft, 42);
  EXPECT_EQ(lines[1].raft, 42);
  EXPECT_EQ(lines[2].raft, 37);
}

TEST_F(RiverTest, ACrashOnTheFirstOrSecondLineScoresNothing) {
  // Fifteen steps left put the raft past the left bank at once. The keys come with the start key (line 1
  // reads them), while line 1 waits (line 2 reads them) or while line 2 waits.
  struct Case {
    int64_t after_ms;  // after the start key; -1: with it
    int feet, score;
  };
  const std::string crash(15, '4');
  for (Case c : {Case{-1, 0, 0}, Case{100, 1, 0}, Case{250, 2, 10}}) {
    od_clr_scr();  // the last crash picture goes
    clock.sleep_ms(1);
    link.clear_sent();
    bool started = false;
    result = play_game(EVENT_RIVER_RAPIDS, [&]() -> std::string {
      if (screen_shows("<Enter/Return>")) return "\r";
      if (!prompt_open() || started) return "";
      started = true;
      if (c.after_ms < 0) return " " + crash;
      link.type_at(clock.monotonic_ms(), " ");
      link.type_at(clock.monotonic_ms() + c.after_ms, crash);
      return "";
    });
    EXPECT_EQ(feet_made(), c.feet) << "after " << c.after_ms << " ms";
    EXPECT_EQ(result.score, c.score) << "after " << c.after_ms << " ms";
  }
}

TEST_F(RiverTest, TheRiverNeverLeavesColumnsOneToSeventyFive) {
  int feet = ride(follow_the_middle);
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
  int feet = ride(follow_the_middle);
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
  int first = ride(follow_the_middle);
  std::vector<Line> first_lines = lines;
  lines.clear();
  clock.sleep_ms(1234);
  ride(follow_the_middle);
  bool same = first_lines.size() == lines.size();
  for (size_t i = 0; same && i < lines.size(); ++i) same = first_lines[i].left == lines[i].left;
  EXPECT_FALSE(same) << first;
}

}  // namespace

namespace {

// ---- The whole event, from the courtyard's R ----

TEST_F(RiverTest, ARunReachesTheTableAtFivePointsAFoot) {
  run_event(EVENT_RIVER_RAPIDS, [this]() {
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
  EXPECT_EQ(table(EVENT_RIVER_RAPIDS), (tournament_test::Entries{{score, kCaller}}));
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

// A score is held to its 16-bit field: however long a run, it never wraps round to a low or negative one.
TEST(RiverScore, FivePointsAFootHeldToTheField) {
  EXPECT_EQ(RiverScore(0), 0);
  EXPECT_EQ(RiverScore(300), 1500);
  EXPECT_EQ(RiverScore(6553), 32765);
  EXPECT_EQ(RiverScore(6554), 32767);
  EXPECT_EQ(RiverScore(70000), 32767);
}

TEST_F(RiverTest, ACrashOnTheFirstLineScoresZero) {
  after_start = std::string(15, '4');
  run_event(EVENT_RIVER_RAPIDS, [this]() { return std::string(screen_shows("<Enter/Return>") ? "\r" : ""); });
  EXPECT_NE(total_line.find("Your total score is 0 (0 feet)."), std::string::npos) << total_line;
}

TEST_F(RiverTest, APlainCallerRidesTheRiverToo) {
  caller_plain();
  run_event(EVENT_RIVER_RAPIDS, [this]() { return std::string(screen_shows("<Enter/Return>") ? "\r" : ""); });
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
  // The start prompt waits as every prompt does, with the upkeep; the river itself polls nothing.
  int actions_at_first_line = -1, lives_at_first_line = -1, upkeep_during_the_river = 0;
  ride([&](const Line&) {
    if (actions_at_first_line < 0) {
      actions_at_first_line = actions_taken;
      lives_at_first_line = lives_watched;
    }
    if (!screen_shows("You hit the river bank"))
      upkeep_during_the_river = actions_taken - actions_at_first_line + lives_watched - lives_at_first_line;
    return std::string();
  });
  EXPECT_EQ(upkeep_during_the_river, 0);
  EXPECT_EQ(actions_taken - actions_at_first_line, 1);
  EXPECT_EQ(lives_watched - lives_at_first_line, 1);
}

}  // namespace
