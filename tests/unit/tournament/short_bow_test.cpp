// The short bow on the virtual clock, played by archers who look at the field before each key: the
// arrows' flight from the three firing points, the limits of five in the air and 75 in all, the targets'
// pace by the hits, two hits in one tick, the 60 seconds, and the whole event.
//
// The archer looks at every wait. A tick ends with a wait of 20 ms; a hit's burst makes three more within
// its tick, each showing the red X. What the archer types at a tick's look is read by the next tick, which
// puts the arrow at its firing point; the tick after draws it a row higher. The first tick waits at the
// moment the start prompt was answered, so the first look is at the second tick.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "event_fixture.h"

namespace {

constexpr unsigned char kArrowGlyph = 0x1E;
constexpr uint8_t kArrowColour = 0x1F, kBurstColour = 0x1C;
constexpr int kValues[3] = {50, 25, 10};

struct Point {
  int row = 0, column = 0;
  bool operator==(const Point&) const = default;
  bool operator<(const Point& o) const { return row != o.row ? row < o.row : column < o.column; }
};

// The firing points of 4, 5 and 6.
constexpr std::array<Point, 3> kFiringPoints = {{{20, 20}, {18, 40}, {20, 60}}};

// What the archer sees of the field.
struct Field {
  std::array<std::optional<Point>, 3> targets;  // by kind: the white ^, the brown #, the black *
  std::vector<Point> arrows;
  std::optional<Point> burst;  // a red X: a hit's burst is being played there
};

Field look() {
  Field field;
  for (int row = 2; row <= 20; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const door::Cell& c = door::kit().screen.cells[row - 1][column - 1];
      if (c.ch == kArrowGlyph && c.attrib == kArrowColour) field.arrows.push_back({row, column});
      if (c.ch == 'X' && c.attrib == kBurstColour) field.burst = Point{row, column};
      if (row > 5 || column < 10 || column > 70) continue;  // the targets' rows and columns (not the cages)
      if (c.ch == '^' && c.attrib == 0x1F) field.targets[0] = Point{row, column};
      if (c.ch == '#' && c.attrib == 0x16) field.targets[1] = Point{row, column};
      if (c.ch == '*' && c.attrib == 0x10) field.targets[2] = Point{row, column};
    }
  }
  return field;
}

// One look at the end of a tick: the field, and where the tick's bursts were played (one a hit).
struct Tick {
  Field field;
  std::vector<Point> bursts;
  int hits() const { return static_cast<int>(bursts.size()); }
};

// The kind of target a burst at `at` took: the one that stood there, or one step before it, at the look
// before (a target moves before the arrows fly). None when no target, or more than one, fits.
std::optional<int> kind_hit(const Field& before, Point at) {
  std::optional<int> found;
  for (int kind = 0; kind < 3; ++kind) {
    if (!before.targets[kind]) continue;
    Point was = *before.targets[kind];
    Point step = {was.row, was.column + (was.row == 4 ? -1 : 1)};
    if (!(was == at) && !(step == at)) continue;
    if (found) return std::nullopt;
    found = kind;
  }
  return found;
}

// The arrow's position is predicted by the targets' rules: right along rows 3 and 5, left along row 4,
// every max(1, 10 - hits) ticks. An archer who knows them aims.
class Archer {
 public:
  // At a tick's look: the key to type ("" for none).
  std::string aim(const std::vector<Tick>& ticks) {
    size_t now = ticks.size() + 1;  // the tick just ended (the first look is at tick 2)
    note_moves(ticks, now);
    const Field& f = ticks.back().field;
    if (f.arrows.size() + (now == typed_at + 1 ? 1 : 0) >= 5) return "";
    for (int key = 0; key < 3; ++key) {
      for (int kind = 0; kind < 3; ++kind) {
        if (!f.targets[kind]) continue;
        const Point& start = kFiringPoints[key];
        // Read at tick now + 1, the arrow stands on row start.row - k after tick now + 1 + k.
        for (int k = start.row - 5; k <= start.row - 3; ++k) {
          std::optional<Point> there = where(*f.targets[kind], now, now + 1 + k);
          if (there && there->row == start.row - k && there->column == start.column) {
            typed_at = now;
            return std::string(1, static_cast<char>('4' + key));
          }
        }
      }
    }
    return "";
  }

  int hits = 0;
  std::vector<size_t> moves;        // the ticks the targets moved on
  std::vector<int> hits_at_move;    // the hits before each of those ticks' arrows

 private:
  // Moves are seen as targets that stood in both looks and changed place.
  void note_moves(const std::vector<Tick>& ticks, size_t now) {
    int hits_before = hits;
    hits += ticks.back().hits();
    if (ticks.size() < 2) return;
    const Field &before = ticks[ticks.size() - 2].field, &after = ticks.back().field;
    for (int kind = 0; kind < 3; ++kind) {
      if (before.targets[kind] && after.targets[kind] && !(*before.targets[kind] == *after.targets[kind])) {
        moves.push_back(now);
        hits_at_move.push_back(hits_before);
        next_move = now + std::max(1, 10 - hits_before);
        return;
      }
    }
  }
  // Where a target now at `at` stands after tick `then`, if its way is certain (not past the left end).
  std::optional<Point> where(Point at, size_t now, size_t then) const {
    int period = std::max(1, 10 - hits);
    for (size_t tick = next_move; tick <= then; tick += period) {
      if (tick <= now) continue;
      at.column += at.row == 4 ? -1 : 1;
      if (at.column < 10) return std::nullopt;
      if (at.column > 70) at = {4, 70};
    }
    return at;
  }

  size_t next_move = 10;
  size_t typed_at = 0;
};

class ShortBowTest : public EventTest {
 protected:
  // A round: `play` decides at each tick's look; the bursts' waits are counted into the tick.
  GameResult round(std::function<std::string(const std::vector<Tick>&)> play, const std::string& at_prompt = "") {
    ticks.clear();
    od_clear_keybuffer();
    std::vector<Point> bursts;
    started_at = -1;
    GameResult result = play_game(EVENT_SHORT_BOW, [&]() -> std::string {
      if (prompt_open()) {
        if (started_at >= 0) return "\r";
        started_at = clock.monotonic_ms();
        return " " + at_prompt;
      }
      Field field = look();
      if (field.burst) {
        if (bursts.empty() || !(bursts.back() == *field.burst)) bursts.push_back(*field.burst);
        return "";
      }
      ticks.push_back({field, bursts});
      bursts.clear();
      return play(ticks);
    });
    ended_at = clock.monotonic_ms();
    return result;
  }
  // The status line's arrows left.
  static int arrows_left() { return number_at(1, 43, 4); }

  std::vector<Tick> ticks;
  int64_t started_at = -1, ended_at = 0;
};

// Each firing point sends its arrows up its column, a row a tick from the tick after the key was read:
// from 5 two rows higher, so it reaches the targets' rows two ticks sooner.
TEST_F(ShortBowTest, ArrowsRiseFromTheirFiringPointAndFiveIsTwoTicksNearer) {
  struct Case {
    char key;
    Point start;
    size_t ticks_to_row_5;
  };
  for (Case c : {Case{'4', {20, 20}, 15}, Case{'5', {18, 40}, 13}, Case{'6', {20, 60}, 15}}) {
    std::vector<int> rows;  // the arrow's row in its column at each look after the key
    round([&](const std::vector<Tick>& t) -> std::string {
      if (t.size() == 1) return std::string(1, c.key);
      const Field& f = t.back().field;
      int row = 0;
      for (const Point& arrow : f.arrows)
        if (arrow.column == c.start.column) row = arrow.row;
      // The arrow, or the red blank its hit left, on row 5.
      if (row == 0 && cell(5, c.start.column).attrib == kBurstColour) row = 5;
      rows.push_back(row);
      return rows.size() == c.ticks_to_row_5 + 1 ? "q" : "";
    });
    ASSERT_EQ(rows.size(), c.ticks_to_row_5 + 1);
    EXPECT_EQ(rows[0], 0) << c.key << ": the tick that reads the key puts the arrow on its point, unseen";
    for (size_t k = 1; k <= c.ticks_to_row_5; ++k) EXPECT_EQ(rows[k], c.start.row - static_cast<int>(k)) << c.key;
    EXPECT_EQ(rows.back(), 5) << c.key;
  }
}

// Six presses of 4 in a row: five arrows fly, the sixth press fires nothing and costs no arrow.
TEST_F(ShortBowTest, NoSixthArrowWhileFiveFlyAndItIsNotCounted) {
  size_t most = 0;
  int left_after = 0;
  round([&](const std::vector<Tick>& t) -> std::string {
    most = std::max(most, t.back().field.arrows.size());
    if (t.size() + 1 == 11) left_after = arrows_left();  // the status line of tick 11
    if (t.size() <= 6) return "4";
    return t.size() == 12 ? "q" : "";
  });
  EXPECT_EQ(most, 5u);
  EXPECT_EQ(left_after, 70);
}

// Two arrows one row apart from one point both show all the way, also when the one behind took the first
// slot, freed by an arrow that flew off in the same tick: every arrow leaves its cell before any moves.
TEST_F(ShortBowTest, ArrowsOneRowApartBothShow) {
  std::vector<size_t> in_column;  // arrows in column 20 at each look
  round([&](const std::vector<Tick>& t) -> std::string {
    size_t n = 0;
    for (const Point& arrow : t.back().field.arrows) n += arrow.column == 20 && arrow.row >= 7;
    in_column.push_back(n);
    // The first arrow flies off in the tick that reads the third key: that one takes its slot.
    if (t.size() == 1 || t.size() == 18 || t.size() == 19) return "4";
    return t.size() == 30 ? "q" : "";
  });
  ASSERT_EQ(in_column.size(), 30u);
  for (size_t look = 21; look < 30; ++look) EXPECT_EQ(in_column[look - 1], 2u) << "look " << look;
}

// Firing at every tick in turn from 4, 5 and 6: 75 arrows go up, no more, and the round still runs its
// 60 seconds. No arrow is ever drawn above row 3: one that meets no target is gone at row 2.
TEST_F(ShortBowTest, SeventyFiveArrowsThenNothingUntilTheSixtySecondsAreOver) {
  int launched = 0, on_row_3 = 0;
  GameResult result = round([&](const std::vector<Tick>& t) -> std::string {
    for (const Point& arrow : t.back().field.arrows) {
      EXPECT_GE(arrow.row, 3);
      on_row_3 += arrow.row == 3;
      for (const Point& start : kFiringPoints) launched += arrow == Point{start.row - 1, start.column};
    }
    return std::string(1, static_cast<char>('4' + t.size() % 3));
  });
  EXPECT_EQ(launched, 75);
  EXPECT_EQ(arrows_left(), 0);
  EXPECT_GT(on_row_3, 0) << "arrows that met no target reached row 3, and none was drawn above it";
  EXPECT_TRUE(result.record);
  EXPECT_GE(ended_at - started_at, 59'000);
  EXPECT_LE(ended_at - started_at, 60'100);
}

// The targets move every max(1, 10 - hits) ticks, the hits counted when they move: every tick once
// nine have been hit. Every hit scores its target's worth, two in one tick too, and a target hit comes
// back somewhere at the start of the next tick.
TEST_F(ShortBowTest, TargetsQuickenWithEveryHitAndTwoArrowsCanHitTwoInOneTick) {
  bool double_hit = false;
  ASSERT_TRUE(some_seed([&] {
    Archer archer;
    int score = 0;
    bool known = true;  // every hit's target told apart
    std::array<size_t, 3> hidden_since = {};  // the tick a target hit was last out of sight since, 0 in sight
    GameResult result = round([&](const std::vector<Tick>& t) -> std::string {
      const Tick& now = t.back();
      // A target hit is given a new place at the start of the next tick. Two targets may share a
      // place, the later kind in sight, so it shows again within a few hundred ticks at most.
      for (int kind = 0; kind < 3; ++kind) {
        if (now.field.targets[kind]) hidden_since[kind] = 0;
        if (hidden_since[kind] > 0) {
          EXPECT_LT(t.size() - hidden_since[kind], 300u) << "kind " << kind << " never came back";
        }
      }
      for (const Point& burst : now.bursts) {
        std::optional<int> kind = t.size() >= 2 ? kind_hit(t[t.size() - 2].field, burst) : std::nullopt;
        known = known && kind.has_value();
        if (!kind) continue;
        score += kValues[*kind];
        if (hidden_since[*kind] == 0) hidden_since[*kind] = t.size();
        EXPECT_FALSE(now.field.targets[*kind]) << "a target hit is gone until the next tick";
      }
      double_hit |= now.hits() == 2;
      return archer.aim(t);
    });
    if (!known) return false;
    EXPECT_EQ(result.score, score);
    EXPECT_EQ(result.score_line, "Your total score is `bright cyan`" + std::to_string(score) + "`cyan` (`bright cyan`" +
                                     std::to_string(archer.hits) + "`cyan` hits)");
    // Between two moves seen one after the other: the wait the hits before the first one set.
    bool every_tick = false;
    for (size_t i = 0; i + 1 < archer.moves.size(); ++i) {
      size_t expected = static_cast<size_t>(std::max(1, 10 - archer.hits_at_move[i]));
      EXPECT_EQ(archer.moves[i + 1] - archer.moves[i], expected) << "after " << archer.hits_at_move[i] << " hits";
      every_tick |= archer.hits_at_move[i] >= 9 && archer.moves[i + 1] - archer.moves[i] == 1;
    }
    EXPECT_EQ(archer.moves.front(), 10u) << "the first move comes on the tenth tick";
    return every_tick && double_hit;
  }));
}

// Q during the round records the score so far; Q at the ready prompt plays nothing and leaves.
TEST_F(ShortBowTest, QInTheRoundRecordsAndQAtThePromptLeaves) {
  GameResult result = round([](const std::vector<Tick>& t) { return t.size() == 30 ? "q" : ""; });
  EXPECT_TRUE(result.record);
  EXPECT_EQ(result.score, 0);
  EXPECT_EQ(ended_at - started_at, 31 * 20);
  EXPECT_FALSE(play_game(EVENT_SHORT_BOW, [] { return std::string("q"); }).record);

  after_start = "";
  run_event(EVENT_SHORT_BOW, [archer = Archer(), looks = std::vector<Tick>(), bursts = std::vector<Point>()]() mutable {
    Field field = look();
    if (field.burst) {
      if (bursts.empty() || !(bursts.back() == *field.burst)) bursts.push_back(*field.burst);
      return std::string();
    }
    looks.push_back({field, bursts});
    bursts.clear();
    return looks.size() == 400 ? std::string("q") : archer.aim(looks);
  });
  ASSERT_EQ(table(EVENT_SHORT_BOW).size(), 1u);
  int recorded = table(EVENT_SHORT_BOW)[0].score;
  EXPECT_GT(recorded, 0);
  EXPECT_NE(total_line.find("Your total score is " + std::to_string(recorded) + " ("), std::string::npos) << total_line;
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

}  // namespace
