// The crossbow on the virtual clock, with a caller who reads the butts off the screen at every wait: the
// targets by their glyphs and colours, the crossbow by its bolt head, a hit by the burst's sparks. A tick
// without a shot waits once (25 ms), so the caller's looks count the ticks. The first tick waits at the
// moment the start prompt was answered: the caller's first look is at the second tick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "event_fixture.h"

namespace {

constexpr char kGlyphs[3] = {'^', '#', '*'};
constexpr uint8_t kGlyphColours[3] = {0x1F, 0x16, 0x10};  // bright white, brown, black on blue
constexpr uint8_t kUnseen = 0x11;                          // blue on blue
constexpr unsigned char kBoltHead = 0x10;

struct Target {
  int slot = 0, row = 0, column = 0;
  bool operator==(const Target&) const = default;
};

// What the caller sees at one wait of the game.
struct Look {
  std::vector<Target> targets;  // in slot order; fewer than three when one stands on another
  int crossbow = 0;             // the row of the bolt head at column 4
  int burst = 0;                // the column of a burst's X, 0 when none
  bool sparks = false;          // the burst's corners are lit: seen once in every burst

  bool all_seen() const { return targets.size() == 3; }
  std::vector<Target> on_row(int row) const {
    std::vector<Target> found;
    for (const Target& t : targets)
      if (t.row == row) found.push_back(t);
    return found;
  }
};

const door::Cell& at(int row, int column) { return door::kit().screen.cells[row - 1][column - 1]; }

Look look_now() {
  Look look;
  for (int row = 2; row <= 19; ++row) {
    for (int column = 1; column <= 75; ++column) {
      const door::Cell& c = at(row, column);
      for (int slot = 0; slot < 3; ++slot)
        if (column >= 50 && c.ch == kGlyphs[slot] && c.attrib == kGlyphColours[slot]) look.targets.push_back({slot, row, column});
      if (column == 4 && c.ch == kBoltHead && c.attrib == 0x1F) look.crossbow = row;
      if (c.ch == 'X' && c.attrib == 0x1C) {
        look.burst = column;
        look.sparks = at(row - 1, column - 1).ch == '\\';
      }
    }
  }
  std::sort(look.targets.begin(), look.targets.end(), [](const Target& a, const Target& b) { return a.slot < b.slot; });
  return look;
}

// The number written unseen from (row, column) on, -1 when there is none.
int unseen_number(int row, int column) {
  std::string digits;
  for (; column <= 80 && at(row, column).attrib == kUnseen && std::isdigit(at(row, column).ch); ++column)
    digits += static_cast<char>(at(row, column).ch);
  return digits.empty() ? -1 : std::stoi(digits);
}

// The key that brings the crossbow a row nearer to `row`.
std::string toward(int crossbow, int row) { return row < crossbow ? "8" : "2"; }

class CrossbowTest : public EventTest {
 protected:
  // One game of a category from its start prompt; `aim` types at each of its waits, from what it sees.
  // Every look is kept, and the hits counted by their bursts.
  GameResult shoot(EventNumber table, std::function<std::string(const Look&)> aim) {
    looks.clear();
    hits = 0;
    return play_game(table, [this, aim]() -> std::string {
      if (prompt_open()) return " ";
      Look look = look_now();
      if (look.sparks) ++hits;
      looks.push_back(look);
      return aim(look);
    });
  }

  // A caller after hits: fires at a target on the crossbow's row, or when the targets wander every tick
  // at one a row away (it may step onto the row before the shot); otherwise goes for the nearest.
  std::string hunt(const Look& look) {
    if (look.burst || look.targets.empty() || !look.crossbow) return "";
    bool wandering = looks.size() >= 2 && looks[looks.size() - 2].targets != look.targets;
    const Target* nearest = &look.targets.front();
    for (const Target& t : look.targets)
      if (std::abs(t.row - look.crossbow) < std::abs(nearest->row - look.crossbow)) nearest = &t;
    int off = std::abs(nearest->row - look.crossbow);
    if (off == 0 || (off == 1 && wandering)) return " ";
    return toward(look.crossbow, nearest->row);
  }

  std::vector<Look> looks;
  int hits = 0;
};

// A caller without ANSI who asks for instructions is told that a blind caller may play with ANSI and
// gets numbers to aim by.
TEST_F(CrossbowTest, TheIntroductionAndItsWordForCallersWithoutAnsi) {
  caller_plain();
  type_keys("yx");
  EXPECT_EQ(IntroduceEvent(event_of(EVENT_CROSSBOW_NOVICE).frame->intro), 1);
  EXPECT_NE(sent_text().find("You wander over to the crossbow event and\n\rwait to show your skill.  After "
                             "waiting\n\rwhat seems like hours, you realize your\n\rname is being called.\n\r\n\r"
                             "The marshall asks, \n\r\"Do you need instructions (y/N) or q)uit?"),
            std::string::npos);
  EXPECT_NE(sent_text().find("This game requires ANSI\n\rIf you are a blind user, you may use ANSI in this game.\n\r"
                             "You will receive imbedded information to help you aim.\n\r"),
            std::string::npos);
}

// The first tick: the status line, the crossbow at row 10 with 1010 after it, three targets each with
// its row after it, all numbers unseen; 25 ms a tick; Q ends the game with what it scored.
TEST_F(CrossbowTest, TheFirstTickAndQ) {
  GameResult result = shoot(EVENT_CROSSBOW_NOVICE, [this](const Look&) { return looks.size() == 3 ? "q" : ""; });
  ASSERT_EQ(looks.size(), 3u);
  EXPECT_TRUE(result.record);
  EXPECT_EQ(result.score, 0);
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`0`cyan` (`bright cyan`0`cyan` hits)");
  EXPECT_EQ(row_text(1).substr(0, 26), "Time Left: 60  Score: 0000");
  EXPECT_EQ(attrib_at(1, 12), 0x0C);  // the seconds bright red on black
  EXPECT_EQ(looks[0].crossbow, 10);
  EXPECT_EQ(unseen_number(10, 6), 1010);
  ASSERT_TRUE(looks[0].all_seen());
  for (const Target& t : looks[0].targets) {
    EXPECT_GE(t.row, 3);
    EXPECT_LE(t.row, 18);
    EXPECT_GE(t.column, 50);
    EXPECT_LE(t.column, 70);
  }
}

// The crossbow moves a row a tick within rows 3 to 18 and takes its number along: none is left behind on
// a row it has left, and the caller sees the number of the row the crossbow stands on.
TEST_F(CrossbowTest, TheCrossbowKeepsToItsRowsWithItsNumber) {
  std::string keys = std::string(9, '8') + std::string(18, '2') + "q";
  size_t next = 0;
  std::vector<int> rows, numbers;
  shoot(EVENT_CROSSBOW_NOVICE, [&](const Look& look) {
    rows.push_back(look.crossbow);
    numbers.push_back(unseen_number(look.crossbow, 6) - 1000);
    return std::string(1, keys[next++]);
  });
  std::vector<int> expected = {10, 9, 8, 7, 6, 5, 4, 3, 3, 3};
  for (int row = 4; row <= 18; ++row) expected.push_back(row);
  expected.insert(expected.end(), {18, 18, 18});
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(unseen_number(18, 6), 1018);
  for (int row = 2; row <= 19; ++row) {
    if (row == 18) continue;
    EXPECT_EQ(unseen_number(row, 6), -1) << row;
  }
}

// A bolt hits the first target in slot order that stands on its row, however near another stands: the
// burst shows at that target's column + 1 and the score grows by its value.
TEST_F(CrossbowTest, OnASharedRowTheLowerSlotIsHit) {
  struct Shot {
    Look before;
    int score;
  };
  std::vector<Shot> shots;  // fired at a row of two targets or more, all three in sight
  bool fired = false;
  int checked = 0, lower_was_farther = 0;
  Look before;
  shoot(EVENT_CROSSBOW_NOVICE, [&](const Look& look) -> std::string {
    if (fired) {
      fired = false;
      // Judged only when nothing was placed anew between the look and the shot.
      auto elsewhere = [&](const Look& l) {
        std::vector<Target> other;
        for (const Target& t : l.targets)
          if (t.row != before.crossbow) other.push_back(t);
        return other;
      };
      if (look.burst && elsewhere(look) == elsewhere(before)) {
        std::vector<Target> row = before.on_row(before.crossbow);
        const Target& lowest = row.front();
        EXPECT_EQ(look.burst, lowest.column + 1) << "slot " << lowest.slot << " at column " << lowest.column;
        ++checked;
        for (const Target& t : row)
          if (t.column < lowest.column) ++lower_was_farther;
      }
    }
    if (lower_was_farther >= 2) return "q";
    if (look.burst || !look.all_seen()) return "";
    for (const Target& t : look.targets) {
      if (look.on_row(t.row).size() < 2) continue;
      if (t.row != look.crossbow) return toward(look.crossbow, t.row);
      before = look;
      fired = true;
      return " ";
    }
    return hunt(look);  // hits bring new places
  });
  EXPECT_GE(checked, 2);
  EXPECT_GE(lower_was_farther, 1);
}

// Targets before their first change: expert ones step on the 30th tick and every 25th after it (one row
// and one column each), and a step takes a target from rows 16 to 18 up to 15, never lower again; novice
// ones stand where they were placed for 100 ticks. A game is played again until one places a target on
// rows 16 to 18.
struct StandCase {
  const char* name;
  EventNumber table;
  std::vector<int> changes;  // the ticks on which the targets moved
};

void PrintTo(const StandCase& c, std::ostream* os) { *os << c.name; }

class Standing : public CrossbowTest, public ::testing::WithParamInterface<StandCase> {};

TEST_P(Standing, TargetsStepOrStandWhereTheyWerePlaced) {
  const StandCase& c = GetParam();
  constexpr size_t kTicks = 99;
  auto low = [](const Look& look) {
    for (const Target& t : look.targets)
      if (t.row >= 16) return true;
    return false;
  };
  for (int game = 0; game < 30 && !(looks.size() == kTicks && looks[0].all_seen() && low(looks[0])); ++game)
    shoot(c.table, [this](const Look&) { return looks.size() == kTicks ? "q" : ""; });
  ASSERT_TRUE(low(looks[0]));

  std::vector<int> changes;
  for (size_t i = 1; i < looks.size(); ++i) {
    if (looks[i].targets == looks[i - 1].targets) continue;
    changes.push_back(static_cast<int>(i) + 2);
    if (!looks[i].all_seen() || !looks[i - 1].all_seen()) continue;
    for (int slot = 0; slot < 3; ++slot) {
      const Target& was = looks[i - 1].targets[slot];
      const Target& now = looks[i].targets[slot];
      auto steps = [](int from, int low, int high) {
        return std::vector<int>{std::clamp(from - 1, low, high), std::clamp(from + 1, low, high)};
      };
      EXPECT_THAT(steps(was.row, 3, 15), ::testing::Contains(now.row)) << "slot " << slot << " from row " << was.row;
      EXPECT_THAT(steps(was.column, 50, 70), ::testing::Contains(now.column)) << "slot " << slot;
    }
  }
  EXPECT_EQ(changes, c.changes);
  for (const Look& look : looks) {
    for (const Target& t : look.targets) {
      EXPECT_GE(t.row, 3);
      EXPECT_LE(t.row, 18);
    }
  }
}

const StandCase kStandCases[] = {
    {"Expert", EVENT_CROSSBOW_EXPERT, {30, 55, 80}},
    {"Novice", EVENT_CROSSBOW_NOVICE, {}},
};

INSTANTIATE_TEST_SUITE_P(Crossbow, Standing, ::testing::ValuesIn(kStandCases),
                         [](const ::testing::TestParamInfo<StandCase>& info) { return info.param.name; });

// Hits quicken the targets: novice ones jump every 100 - 5 x hits ticks, never faster than every 10;
// expert ones step every 25 - hits ticks, and every tick from 24 hits on. The caller hunts to the hits,
// then watches without a key.
struct PaceCase {
  const char* name;
  EventNumber table;
  int hits;
  int every;  // ticks between two changes
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class Pace : public CrossbowTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(Pace, HitsQuickenTheTargets) {
  const PaceCase& c = GetParam();
  size_t stopped = 0;
  shoot(c.table, [&](const Look& look) -> std::string {
    if (hits < c.hits) return hunt(look);
    if (!stopped) stopped = looks.size();
    return looks.size() > stopped + 60 ? "q" : "";
  });
  ASSERT_EQ(hits, c.hits);
  ASSERT_GT(stopped, 0u);
  std::vector<int> changes;
  for (size_t i = stopped; i < looks.size(); ++i)
    if (looks[i].targets != looks[i - 1].targets) changes.push_back(static_cast<int>(i));
  ASSERT_GE(changes.size(), 4u);
  // The first change may come on a countdown from fewer hits.
  for (size_t k = 2; k < changes.size(); ++k) EXPECT_EQ(changes[k] - changes[k - 1], c.every) << k;
}

const PaceCase kPaceCases[] = {
    {"Novice17Hits", EVENT_CROSSBOW_NOVICE, 17, 15},
    {"Novice18Hits", EVENT_CROSSBOW_NOVICE, 18, 10},
    {"Novice20Hits", EVENT_CROSSBOW_NOVICE, 20, 10},
    {"Expert23Hits", EVENT_CROSSBOW_EXPERT, 23, 2},
    {"Expert24Hits", EVENT_CROSSBOW_EXPERT, 24, 1},
    {"Expert25Hits", EVENT_CROSSBOW_EXPERT, 25, 1},
};

INSTANTIATE_TEST_SUITE_P(Crossbow, Pace, ::testing::ValuesIn(kPaceCases),
                         [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

// A minute at the butts, a dozen hits and then no key: every tick without a shot waits 25 ms, the game
// ends when 60 seconds have passed, and the score is the values of the targets hit (100 for the "^", 50
// for the "#", 10 for the "*"), each known by the burst beside it.
TEST_F(CrossbowTest, SixtySecondsOfHunting) {
  constexpr int kValues[3] = {100, 50, 10};
  int64_t started = -1;
  int worth = 0;
  Look aimed;  // the look at which the last shot was fired
  GameResult result = shoot(EVENT_CROSSBOW_EXPERT, [&](const Look& look) {
    if (started < 0) started = clock.monotonic_ms();
    if (look.sparks) {
      // The target hit: the one of the aimed look nearest the burst's X (it shows a column past the
      // target, and a wandering target may have stepped a row and a column since).
      const Target* hit = nullptr;
      auto distance = [&](const Target& t) {
        return std::abs(t.column + 1 - look.burst) + std::abs(t.row - aimed.crossbow);
      };
      for (const Target& t : aimed.targets)
        if (!hit || distance(t) < distance(*hit)) hit = &t;
      if (hit) worth += kValues[hit->slot];
    }
    std::string key = hits < 12 ? hunt(look) : "";
    if (key == " ") aimed = look;
    return key;
  });
  EXPECT_TRUE(result.record);
  EXPECT_EQ(hits, 12);
  EXPECT_GE(clock.monotonic_ms() - started, 59'000);
  EXPECT_LE(clock.monotonic_ms() - started, 60'100);
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`" + std::to_string(result.score) +
                                   "`cyan` (`bright cyan`" + std::to_string(hits) + "`cyan` hits)");
  EXPECT_EQ(result.score, worth);
}

// Through the courtyard's frame: the category is asked after the fee, Q during play records the score in
// the category's table, Q at the ready prompt leaves the event with nothing recorded.
struct QuitCase {
  const char* name;
  const char* category;   // typed at the category's question
  bool quit_at_ready;
  EventNumber table;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class Quitting : public CrossbowTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quitting, QDuringPlayRecordsQAtTheReadyPromptDoesNot) {
  const QuitCase& c = GetParam();
  caller.decide(around_one_game(c.category, [&]() -> std::string {
    if (screen_shows("You have 60 seconds")) return c.quit_at_ready ? "q" : " ";
    Look look = look_now();
    if (look.sparks) ++hits;
    looks.push_back(look);
    return hits == 2 ? "q" : hunt(look);
  }));
  PlayEvent(event_of(c.table));
  EXPECT_EQ(igm().player.gold, kGold - kFee);
  if (c.quit_at_ready) {
    EXPECT_EQ(sent_text().find("Your total score is"), std::string::npos);
    EXPECT_EQ(sent_text().find("Rankings for event"), std::string::npos);
    return;
  }
  tournament_test::Entries recorded = table(c.table);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_GE(recorded[0].score, 20);
  EXPECT_NE(total_line.find("Your total score is " + std::to_string(recorded[0].score) + " (2 hits)"), std::string::npos);
  EXPECT_TRUE(table(c.table == EVENT_CROSSBOW_NOVICE ? EVENT_CROSSBOW_EXPERT : EVENT_CROSSBOW_NOVICE).empty());
  EXPECT_NE(sent_text().find(c.table == EVENT_CROSSBOW_NOVICE ? "Rankings for event: Crossbow Novice"
                                                                : "Rankings for event: Crossbow Expert"),
            std::string::npos);
}

const QuitCase kQuitCases[] = {
    {"NoviceByEnter", "\r", false, EVENT_CROSSBOW_NOVICE},
    {"NoviceByN", "n", false, EVENT_CROSSBOW_NOVICE},
    {"Expert", "e", false, EVENT_CROSSBOW_EXPERT},
    {"AtTheReadyPrompt", "e", true, EVENT_CROSSBOW_EXPERT},
};

INSTANTIATE_TEST_SUITE_P(Crossbow, Quitting, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

}  // namespace
