// Axe throwing on the virtual clock, with a caller who watches the axe: sliding down column 1 (the upper
// half of the picture marks its row), then spinning across the range, one picture at each wait; the
// boxes are read and answered. A slide's first step waits at the moment its box was answered, so the
// caller first sees the axe one row below where it started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "event_fixture.h"

namespace {

constexpr unsigned char kLowerHalf = 0xDC, kUpperHalf = 0xDF;
constexpr int kPictures = 33;  // one on every odd column from 1 to 65
constexpr const char* kDropped = "We won't count that throw since you dropped the axe!";

const door::Cell& at(int row, int column) { return door::kit().screen.cells[row - 1][column - 1]; }

// The row of the sliding axe, 0 when it is not sliding.
int sliding_row() {
  for (int row = 1; row < door::kRows; ++row)
    if (at(row, 1).ch == kLowerHalf && at(row, 1).attrib == 0x0F && at(row + 1, 1).ch == kUpperHalf) return row;
  return 0;
}

// The row of the flying axe's upper half when its picture stands at `column`: the highest row with
// something drawn in the picture's five columns (the axes already in the target stand from column 67).
int flying_row(int column) {
  for (int row = 1; row <= 21; ++row)
    for (int c = column; c <= std::min(column + 4, 66); ++c)
      if (at(row, c).ch != ' ') return row;
  return 0;
}

// What a terminal shows after every byte sent, fed as the bytes go.
class Terminal {
 public:
  void feed(const std::string& bytes) { door::interpret(screen, emulator, bytes.data(), bytes.size(), false); }
  bool matches_shadow() const {
    for (int row = 0; row < door::kRows; ++row)
      for (int column = 0; column < door::kColumns; ++column) {
        const door::Cell& shown = screen.cells[row][column];
        const door::Cell& meant = door::kit().screen.cells[row][column];
        if (shown.ch != meant.ch || shown.attrib != meant.attrib) return false;
      }
    return true;
  }
  door::ShadowScreen screen;

 private:
  door::Emulator emulator;
};

// One throw as the caller saw it.
struct Throw {
  int wind = -1;               // as the last wind box told it
  std::vector<int> slide;      // the rows the sliding axe was seen on
  std::vector<int> flight;     // its row at each picture (0 where the picture cannot be read)
  bool thrown = false;         // the caller pressed a key during the slide
  // The columns at whose pictures the axe had dropped a row.
  std::vector<int> drops() const {
    std::vector<int> columns;
    for (size_t k = 1; k < flight.size() && k < kPictures - 1; ++k)
      if (flight[k] > flight[k - 1]) columns.push_back(static_cast<int>(1 + 2 * k));
    return columns;
  }
};

// The row a throw leaves from: 0 lets the axe slide to the ground, kAtOnce throws at the first sight.
constexpr int kAtOnce = -1;
using Plan = std::function<int(int wind, size_t slide)>;

// The axe drops a row every (wind / divisor + base) columns; the rows it drops over the flight.
int drops_in(EventNumber table, int wind) {
  const int divisor[] = {4, 6, 9}, base[] = {12, 10, 9};
  return 65 / (wind / divisor[table - 1] + base[table - 1]);
}

class AxeTest : public EventTest {
 protected:
  // One game at a distance from its range picture on: each slide goes by the plan; a box is answered
  // with the spacebar, or Q when `quit_at` says so.
  GameResult throw_axes(EventNumber table, Plan plan, std::function<bool(const std::string&)> quit_at) {
    return play_game(table, [this, plan, quit_at]() -> std::string { return look(plan, quit_at); });
  }

  std::string look(const Plan& plan, const std::function<bool(const std::string&)>& quit_at) {
    std::string segment = link.sent().substr(fed);
    fed = link.sent().size();
    if (prompt_open()) {
      terminal.feed(segment);
      std::string line = row_text(11).substr(6, 68);  // inside the box's frame
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.find("BULLSEYE!!!") != std::string::npos)
        ++bullseyes;
      else
        boxes.push_back(line);
      std::smatch wind;
      if (std::regex_search(line, wind, std::regex(R"(The wind speed is (\d+) miles)"))) this->wind = std::stoi(wind[1]);
      sliding = false;
      return quit_at(line) ? "q" : " ";
    }
    if (int row = sliding_row()) {
      check_slide_step(row, segment);
      if (!sliding) {
        throws.emplace_back();
        throws.back().wind = wind;
        sliding = true;
        from = plan(wind, throws.size() - 1);
      }
      Throw& t = throws.back();
      t.slide.push_back(row);
      t.thrown = from == kAtOnce || row + 1 == from;
      return t.thrown ? "x" : "";
    }
    terminal.feed(segment);
    if (sliding || (!throws.empty() && throws.back().flight.size() < kPictures)) {
      sliding = false;
      Throw& t = throws.back();
      int column = 1 + 2 * static_cast<int>(t.flight.size());
      t.flight.push_back(column <= 63 ? flying_row(column) : 0);
    }
    return "";
  }

  // The slide's row number goes before its picture, black on black, and a terminal fed every byte
  // shows what the kit believes, the colours after the picture too.
  void check_slide_step(int row, const std::string& segment) {
    size_t picture = segment.rfind(static_cast<char>(kLowerHalf));
    ASSERT_NE(picture, std::string::npos);
    terminal.feed(segment.substr(0, picture));
    EXPECT_EQ(terminal.screen.cells[row - 1][0].ch, std::to_string(row)[0]) << "row " << row;
    EXPECT_EQ(terminal.screen.cells[row - 1][0].attrib, 0x00) << "row " << row;
    terminal.feed(segment.substr(picture));
    EXPECT_TRUE(terminal.matches_shadow()) << "row " << row;
  }

  // The row to throw from for the axe to end on `end`, 0 (let it drop) when it cannot from here.
  static int aim_for(EventNumber table, int end, int wind) {
    int from = end - drops_in(table, wind);
    return from >= 2 ? from : 0;
  }

  std::vector<std::string> boxes;  // the first line of every box before a throw or after the last
  int bullseyes = 0;
  std::vector<Throw> throws;
  Terminal terminal;
  size_t fed = 0;
  int wind = -1;
  bool sliding = false;
  int from = 0;
};

bool never(const std::string&) { return false; }
bool at_a_total(const std::string& line) { return line.rfind("Your total score is", 0) == 0; }

std::string wind_box(int wind) { return "The wind speed is " + std::to_string(wind) + " miles per hour."; }

// A caller without ANSI who asks for instructions is told, unseen, that numbers will guide the throw;
// the answer to the question ends its line.
TEST_F(AxeTest, TheIntroductionAndItsWordForCallersWithoutAnsi) {
  caller_plain();
  type_keys("yx");
  EXPECT_EQ(IntroduceEvent(event_of(EVENT_AXE_25).frame->intro), 1);
  EXPECT_NE(sent_text().find("You walk up to the axe throwing event and wait for your turn to show your\n\rstuff.  "
                             "You're turn is fast approaching and before you realize it your\n\rname is called.\n\r"
                             "\n\rThe marshall asks, \"Do you need instructions (y/N) or q)uit?\n\r"),
            std::string::npos);
  EXPECT_NE(sent_text().find("This game requires ANSI\n\rIf you are a blind caller, you can play this game with "
                             "ANSI\n\rNumbers will be called out to guide your throw\n\r"),
            std::string::npos);
}

// No key: the axe slides to row 20 and flies along the ground; the throw is made again under its number
// (the first with a new wind), and the game still ends after five counted throws.
TEST_F(AxeTest, NoKeyAndTheThrowIsMadeAgain) {
  GameResult result = throw_axes(
      EVENT_AXE_25, [](int, size_t slide) { return slide == 0 || slide == 2 ? 0 : kAtOnce; }, never);
  EXPECT_TRUE(result.record);
  ASSERT_EQ(throws.size(), 7u);
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[0], wind_box(throws[0].wind));
  EXPECT_EQ(boxes[1], wind_box(throws[1].wind));
  EXPECT_THAT(boxes[2], ::testing::StartsWith("Your total score is "));
  EXPECT_EQ(boxes[3], kDropped);
  for (size_t i = 4; i < 7; ++i) EXPECT_THAT(boxes[i], ::testing::StartsWith("Your total score is ")) << i;
  for (size_t dropped : {0u, 2u}) {
    EXPECT_EQ(throws[dropped].slide.back(), 19);
    EXPECT_FALSE(throws[dropped].thrown);
    EXPECT_THAT(std::vector<int>(throws[dropped].flight.begin(), throws[dropped].flight.begin() + 32),
                ::testing::Each(20));
  }
  for (size_t counted : {1u, 3u, 4u, 5u, 6u}) EXPECT_TRUE(throws[counted].thrown) << counted;
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`" + std::to_string(result.score) + "`cyan`");
}

// A key read while the axe shows on row 19 throws from row 20: a drop, not counted.
TEST_F(AxeTest, AKeyAtRowNineteenIsADrop) {
  GameResult result = throw_axes(
      EVENT_AXE_25, [](int, size_t slide) { return slide == 0 ? kAtOnce : 20; },
      [this](const std::string&) { return boxes.size() == 3; });
  ASSERT_EQ(throws.size(), 2u);
  EXPECT_TRUE(throws[1].thrown);
  EXPECT_EQ(throws[1].slide.back(), 19);
  EXPECT_THAT(std::vector<int>(throws[1].flight.begin(), throws[1].flight.begin() + 32), ::testing::Each(20));
  EXPECT_EQ(boxes[2], kDropped);
  EXPECT_TRUE(result.record);
  EXPECT_EQ(boxes[1], "Your total score is " + std::to_string(result.score));
}

// Keys typed before a slide (with the answer to the box) are dropped: the axe slides on until the
// caller's own throw.
TEST_F(AxeTest, KeysTypedBeforeTheSlideDoNotThrow) {
  bool typed = false;
  play_game(EVENT_AXE_25, [&]() -> std::string {
    if (prompt_open() && !typed) {
      typed = true;
      return " x\r";
    }
    return look([](int, size_t) { return 12; }, at_a_total);
  });
  ASSERT_EQ(throws.size(), 1u);
  EXPECT_EQ(throws[0].slide.back(), 11);
  EXPECT_EQ(throws[0].flight[0], 12);
}

// At 25 feet the axe drops a row every 12 columns with no wind, every 22 with a wind of 40; from row 6
// it lands on row 11 (a bullseye: 50 points and 50 gold) or row 8. The caller lets the first throw
// drop until the wind box shows the wind wanted: each drop draws a new wind.
struct DropCase {
  const char* name;
  int wind;
  std::vector<int> drops_at;  // the columns of the pictures after each drop
  int lands;
  int points;
  int32_t gold;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Dropping : public AxeTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Dropping, TheWindSetsHowOftenTheAxeDrops) {
  const DropCase& c = GetParam();
  GameResult result = throw_axes(
      EVENT_AXE_25, [&c](int wind, size_t) { return wind == c.wind ? 6 : 0; }, at_a_total);
  const Throw& counted = throws.back();
  ASSERT_TRUE(counted.thrown);
  EXPECT_EQ(counted.wind, c.wind);
  EXPECT_EQ(counted.flight[0], 6);
  EXPECT_EQ(counted.drops(), c.drops_at);
  EXPECT_EQ(counted.flight[31], c.lands);
  EXPECT_EQ(result.score, c.points);
  EXPECT_EQ(igm().player.gold, kGold + c.gold);
  // Every throw before it was a first throw dropped: each brought the wind box back, with a new wind.
  std::set<int> winds;
  for (size_t i = 0; i + 1 < throws.size(); ++i) {
    EXPECT_FALSE(throws[i].thrown);
    EXPECT_EQ(boxes[i], wind_box(throws[i].wind));
    winds.insert(throws[i].wind);
  }
  EXPECT_GT(winds.size(), 1u);
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kDropped), 0);
  EXPECT_EQ(bullseyes, c.gold > 0 ? 1 : 0);
}

const DropCase kDropCases[] = {
    {"NoWind", 0, {13, 25, 37, 49, 61}, 11, 50, 50},
    {"FortyMilesAnHour", 40, {23, 45}, 8, 10, 0},
};

INSTANTIATE_TEST_SUITE_P(Axe, Dropping, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

// The ring an axe ends in scores, by distance: the rings narrow and the bullseye's gold grows.
struct RingCase {
  const char* name;
  EventNumber table;
  int end;
  int points;
  int32_t gold;
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class Rings : public AxeTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(Rings, TheRowTheAxeEndsOnScores) {
  const RingCase& c = GetParam();
  GameResult result = throw_axes(
      c.table, [&c](int wind, size_t) { return aim_for(c.table, c.end, wind); }, at_a_total);
  ASSERT_TRUE(throws.back().thrown);
  EXPECT_EQ(throws.back().flight[0], aim_for(c.table, c.end, throws.back().wind));
  EXPECT_EQ(result.score, c.points);
  EXPECT_EQ(igm().player.gold, kGold + c.gold);
}

const RingCase kRingCases[] = {
    {"Bullseye25Feet", EVENT_AXE_25, 11, 50, 50},   {"Row6At25Feet", EVENT_AXE_25, 6, 10, 0},
    {"Row19At25Feet", EVENT_AXE_25, 19, 5, 0},      {"Row20At25Feet", EVENT_AXE_25, 20, 0, 0},
    {"Bullseye50Feet", EVENT_AXE_50, 11, 50, 250},  {"Row12At50Feet", EVENT_AXE_50, 12, 25, 0},
    {"Row16At50Feet", EVENT_AXE_50, 16, 5, 0},      {"Row18At50Feet", EVENT_AXE_50, 18, 0, 0},
    {"Bullseye75Feet", EVENT_AXE_75, 11, 50, 500},  {"Row9At75Feet", EVENT_AXE_75, 9, 10, 0},
    {"Row14At75Feet", EVENT_AXE_75, 14, 5, 0},      {"Row15At75Feet", EVENT_AXE_75, 15, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Axe, Rings, ::testing::ValuesIn(kRingCases),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; });

// Through the courtyard's frame: the distance is asked after the fee and is the table; Q at the wind
// box goes to the finish, which waits a second before its box and records a total of 0; five throws at
// the bullseye reach the table with their gold.
TEST_F(AxeTest, QAtTheWindBoxRecordsZero) {
  int64_t quit_at = -1;
  caller.decide(around_one_game("2", [&]() -> std::string {
    if (!screen_shows("The wind speed is")) return "";
    quit_at = clock.monotonic_ms();
    return "q";
  }));
  PlayEvent(event_of(EVENT_AXE_25));
  EXPECT_NE(total_line.find("Your total score is 0 "), std::string::npos) << total_line;
  EXPECT_GE(closed_at - quit_at, 990);
  EXPECT_LE(closed_at - quit_at, 1100);
  EXPECT_NE(sent_text().find("Rankings for event: Axe Throwing (50 feet)"), std::string::npos);
  EXPECT_TRUE(table(EVENT_AXE_50).empty());
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

TEST_F(AxeTest, FiveBullseyesReachTheTableOfTheirDistance) {
  Plan bullseye = [](int wind, size_t) { return aim_for(EVENT_AXE_75, 11, wind); };
  caller.decide(around_one_game("3", [&] { return look(bullseye, never); }));
  PlayEvent(event_of(EVENT_AXE_75));
  EXPECT_EQ(bullseyes, 5);
  EXPECT_EQ(table(EVENT_AXE_75), (tournament_test::Entries{{250, kCaller}}));
  EXPECT_NE(total_line.find("Your total score is 250"), std::string::npos);
  EXPECT_EQ(igm().player.gold, kGold - kFee + 5 * 500);
  EXPECT_TRUE(table(EVENT_AXE_25).empty());
}

// After every throw the range is as its picture has it but for the axes in the target: nothing of the
// slide or of the flight stays behind, on the screen the kit believes in and on a terminal fed every
// byte. Throws leave from high and low, and one is let fall along the ground.
class Trails : public AxeTest, public ::testing::WithParamInterface<EventNumber> {};

TEST_P(Trails, NothingOfAThrowStaysBehind) {
  const char* pictures[] = {"SIBL0002", "SIBL0003", "SIBL0004"};
  Terminal range;
  range.feed("\x1b[2J" + tournament_test::read_bytes(std::string(QARNAIR_ART_DIR) + "/" + pictures[GetParam() - 1] + ".ANS"));
  const int kLastPicture = 65;  // the axe's last picture stays, columns 65 to 69
  // A cell shows as the picture's: the same glyph in the same colours, or a blank on the same ground.
  auto looks_alike = [](const door::Cell& a, const door::Cell& b) {
    auto blank = [](const door::Cell& c) { return c.ch == ' ' || c.ch == 0x00 || c.ch == 0xFF; };
    if (blank(a) && blank(b)) return (a.attrib & 0x70) == (b.attrib & 0x70);
    return a.ch == b.ch && a.attrib == b.attrib;
  };
  auto stays = [&](int row, int column) {
    const door::Cell& picture = range.screen.cells[row - 1][column - 1];
    return looks_alike(terminal.screen.cells[row - 1][column - 1], picture) && looks_alike(at(row, column), picture);
  };
  int checked = 0;
  Plan plan = [](int, size_t slide) { return slide == 2 ? 0 : 3 + 4 * static_cast<int>(slide % 4); };
  play_game(GetParam(), [&]() -> std::string {
    std::string key = look(plan, never);
    if (throws.empty() || throws.back().flight.size() != kPictures || sliding) return key;
    if (checked == static_cast<int>(throws.size())) return key;
    checked = static_cast<int>(throws.size());
    for (int row = 1; row < door::kRows; ++row)
      for (int column = 1; column <= door::kColumns; ++column) {
        if (column >= kLastPicture && column < kLastPicture + 5 && row <= 21) continue;
        EXPECT_TRUE(stays(row, column)) << "throw " << checked << ": row " << row << ", column " << column << " shows "
                                        << int(at(row, column).ch) << "/" << std::hex << int(at(row, column).attrib);
      }
    return key;
  });
  EXPECT_GE(checked, 6);
}

INSTANTIATE_TEST_SUITE_P(Axe, Trails, ::testing::Values(EVENT_AXE_25, EVENT_AXE_50, EVENT_AXE_75),
                         [](const ::testing::TestParamInfo<EventNumber>& info) {
                           return std::to_string(25 * info.param) + "Feet";
                         });

// Five bullseyes at each distance pay their gold once, when they are thrown: the game watched from the
// score menu or checked by the sysop's VERIFY plays to the same score and pays nothing.
class Prizes : public AxeTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(Prizes, PaidWhenThrownNotWhenPlayedAgain) {
  const RingCase& c = GetParam();
  Plan bullseye = [&c](int wind, size_t) { return aim_for(c.table, 11, wind); };
  GameRecord record;
  GameResult result = record_game(c.table, [&] { return look(bullseye, never); }, record);
  ASSERT_EQ(bullseyes, 5);
  ASSERT_EQ(result.score, 250);
  EXPECT_EQ(igm().player.gold, kGold + 5 * c.gold);
  expect_played_again_for_nothing(c.table, record, result.score);
}

const RingCase kPrizeCases[] = {
    {"At25Feet", EVENT_AXE_25, 11, 50, 50},
    {"At50Feet", EVENT_AXE_50, 11, 50, 250},
    {"At75Feet", EVENT_AXE_75, 11, 50, 500},
};

INSTANTIATE_TEST_SUITE_P(Axe, Prizes, ::testing::ValuesIn(kPrizeCases),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; });

}  // namespace
