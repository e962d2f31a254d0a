// Key wait, prompt boxes, amounts, the pause and the random numbers, on a headless caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"

namespace {

// What the idle work saw: calls and the virtual time of each.
struct IdleLog {
  std::vector<int64_t> actions;
  std::vector<int64_t> life;
};
IdleLog* idle_log = nullptr;
door::VirtualClock* idle_clock = nullptr;
std::vector<std::string>* screen_seen = nullptr;

void log_actions() { idle_log->actions.push_back(idle_clock->monotonic_ms()); }
void log_life() { idle_log->life.push_back(idle_clock->monotonic_ms()); }

// Keeps rows 10 to 13 and 20 to 23 as they stand while a prompt waits.
void snapshot_box_rows() {
  if (!screen_seen->empty()) return;
  for (int row : {10, 11, 12, 13, 20, 21, 22, 23}) {
    std::string text;
    for (const door::Cell& cell : door::kit().screen.cells[row - 1]) text += static_cast<char>(cell.ch);
    screen_seen->push_back(text);
  }
}

class PromptTest : public ScreenTest {
 protected:
  IdleLog log;
  std::vector<std::string> seen;  // box rows 10-13, 20-23 while the prompt waited

  void SetUp() override {
    ScreenTest::SetUp();
    idle_log = &log;
    idle_clock = &clock;
    screen_seen = &seen;
  }
  void watch_idle() {
    igm().idle_work.take_actions = log_actions;
    igm().idle_work.life_watch = log_life;
  }
  void watch_screen() { igm().idle_work.life_watch = snapshot_box_rows; }
};

// ---- GetMenu ----

TEST_F(PromptTest, GetMenuBlockingRunsTheUpkeepOnceAfterTheKey) {
  igm().polltime = 0;
  watch_idle();
  int64_t key_at = clock.monotonic_ms() + 700;
  link.type_at(key_at, "x");
  EXPECT_EQ(GetMenu(), 'X');
  ASSERT_EQ(log.actions.size(), 1u);
  ASSERT_EQ(log.life.size(), 1u);
  EXPECT_EQ(log.actions[0], key_at);  // incoming actions only once the key is in
}

TEST_F(PromptTest, GetMenuPollingTakesActionsEveryThirdPassAndWatchesLifeEveryPass) {
  igm().polltime = 50;
  watch_idle();
  int64_t key_at = clock.monotonic_ms() + 1000;
  link.type_at(key_at, "q");
  EXPECT_EQ(GetMenu(), 'Q');
  EXPECT_EQ(clock.monotonic_ms(), key_at);  // answered as it came, not at the end of a pass's wait
  size_t passes = log.life.size();
  EXPECT_GE(passes, 10u);  // a second of waiting in passes of at most about 55 ms
  EXPECT_EQ(log.actions.size(), (passes + 2) / 3);  // passes 0, 3, 6, ...
  // Every pass runs the life watch; the actions run on the same pass as every third of them.
  for (size_t i = 0; i < log.actions.size(); ++i) EXPECT_EQ(log.actions[i], log.life[3 * i]);
  // The pass that found the key ran to its end, and no later one came.
  EXPECT_EQ(log.life.back(), key_at);
  EXPECT_LT(log.life[passes - 2], key_at);
}

// Where the ACTION file can be watched, the wait wakes only for a key, a change of the file or the life
// watch's deadline: actions come at once, and nothing runs in between.
int64_t deadline_for_test = OD_NO_DEADLINE;
int64_t next_deadline() { return deadline_for_test; }

TEST_F(PromptTest, GetMenuWatchingSleepsUntilSomethingCanHaveChanged) {
  igm().polltime = 50;
  watch_idle();
  ASSERT_TRUE(od_watch_file(igm().doorpath.c_str(), "ACTION.1"));
  const int64_t start = clock.monotonic_ms();
  link.change_file_at(start + 300);
  link.change_file_at(start + 700);
  link.type_at(start + 1000, "q");
  EXPECT_EQ(GetMenu(), 'Q');
  EXPECT_EQ(log.actions, (std::vector<int64_t>{start, start + 300, start + 700}));
  EXPECT_EQ(log.life, (std::vector<int64_t>{start, start + 300, start + 700, start + 1000}));
}

TEST_F(PromptTest, GetMenuWatchingWakesTheLifeWatchAtItsDeadline) {
  igm().polltime = 50;
  watch_idle();
  igm().idle_work.next_deadline_ms = next_deadline;
  ASSERT_TRUE(od_watch_file(igm().doorpath.c_str(), "ACTION.1"));
  const int64_t start = clock.monotonic_ms();
  deadline_for_test = start + 400;
  link.type_at(start + 1000, "q");
  igm().idle_work.life_watch = [] {
    log_life();
    if (idle_clock->monotonic_ms() >= deadline_for_test) deadline_for_test = OD_NO_DEADLINE;  // done with it
  };
  EXPECT_EQ(GetMenu(), 'Q');
  EXPECT_EQ(log.actions, (std::vector<int64_t>{start}));
  EXPECT_EQ(log.life, (std::vector<int64_t>{start, start + 400, start + 1000}));
  deadline_for_test = OD_NO_DEADLINE;
}

TEST_F(PromptTest, GetMenuOnANetworkFileSystemKeepsItsPasses) {
  igm().polltime = 50;
  watch_idle();
  link.watchable(false);
  ASSERT_FALSE(od_watch_file(igm().doorpath.c_str(), "ACTION.1"));
  const int64_t start = clock.monotonic_ms();
  link.change_file_at(start + 300);  // unseen: only the passes find it
  link.type_at(start + 1000, "q");
  EXPECT_EQ(GetMenu(), 'Q');
  EXPECT_GE(log.life.size(), 10u);
  EXPECT_EQ(log.actions.size(), (log.life.size() + 2) / 3);
}

TEST_F(PromptTest, GetMenuFallsBackToPassesWhenTheWatchEnds) {
  igm().polltime = 50;
  watch_idle();
  ASSERT_TRUE(od_watch_file(igm().doorpath.c_str(), "ACTION.1"));
  link.end_watch();  // as when the module directory goes away
  const int64_t start = clock.monotonic_ms();
  link.type_at(start + 1000, "q");
  EXPECT_EQ(GetMenu(), 'Q');
  EXPECT_FALSE(od_watching());
  EXPECT_GE(log.life.size(), 10u);
  EXPECT_EQ(log.actions.size(), (log.life.size() + 2) / 3);
}

TEST_F(PromptTest, GetMenuDropsKeysTypedBeforeItAndReturnsUpperCase) {
  for (uint16_t poll : {uint16_t{0}, uint16_t{50}}) {
    SCOPED_TRACE(poll);
    igm().polltime = poll;
    link.type("zz");
    link.type("b", 200);
    ASSERT_EQ(od_get_key(true), 'z');  // one typed ahead, one still waiting for GetMenu
    EXPECT_EQ(GetMenu(), 'B');
  }
}

TEST_F(PromptTest, GetMenuLeavesOtherKeysAsTheyAre) {
  igm().polltime = 50;
  type_keys("1!\r ");
  EXPECT_EQ(GetMenu(), '1');
  EXPECT_EQ(GetMenu(), '!');
  EXPECT_EQ(GetMenu(), '\r');
  EXPECT_EQ(GetMenu(), ' ');
}

// ---- PromptBox keys ----

struct KeyCase {
  const char* name;
  bool ansi;
  const char* keys;    // the box's key list
  const char* typed;   // keys typed one by one
  char answer;       // after the last typed key
};

const KeyCase kKeyCases[] = {
    {"YnqLowerY", true, "YNQ\r\n", "y", 'Y'},
    {"YnqLowerN", true, "YNQ\r\n", "n", 'N'},
    {"YnqLowerQ", true, "YNQ\r\n", "q", 'Q'},
    {"YnqEnter", true, "YNQ\r\n", "\r", '\r'},
    {"YnqUpperN", true, "YNQ\r\n", "N", 'N'},
    {"YnqIgnoresOthers", true, "YNQ\r\n", "a1 \bxz\ty", 'Y'},
    {"LowerCaseInListNeverMatches", true, "yn\r", "yn\r", '\r'},
    {"SpacebarOrQuit", true, "\n\rQ ", "x ", ' '},
    {"AnyTakesTheFirstKey", true, "ANY", "k", 'K'},
    {"AnyWithoutRegardToCase", true, "any", "%", '%'},
    {"PlainAnyAsTyped", false, "ANY", "k", 'k'},
    {"PlainAnyLowerCaseList", false, "any", "z", 'z'},
    {"PlainAnswerFromTheList", false, "YNQ\r\n", "xq", 'Q'},
    {"PlainEnter", false, "YNQ\r\n", "\r", '\r'},
};

class PromptBoxKeys : public PromptTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PromptBoxKeys, AcceptsExactlyItsKeys) {
  const KeyCase& c = GetParam();
  od_control.user_ansi = c.ansi;
  igm().polltime = 50;
  type_keys(c.typed);
  type_keys("!");  // must be left for the next reader
  EXPECT_EQ(PromptBox("Line one", "Line two", c.keys, 0), c.answer);
  EXPECT_EQ(od_get_key(true), '!');  // the box took the typed keys and no more
}

INSTANTIATE_TEST_SUITE_P(Cases, PromptBoxKeys, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// ---- PromptBox, PromptString and GetAmount on the screen ----

TEST_F(PromptTest, PromptBoxDrawsItsWindowAndGivesTheScreenBack) {
  for (int position : {0, 1}) {
    SCOPED_TRACE(position);
    seen.clear();
    caller_ansi();
    igm().polltime = 50;
    od_clr_scr();
    for (int row = 1; row <= 24; ++row) {
      od_set_cursor(row, 1);
      od_printf("row %02d %s", row, std::string(70, static_cast<char>('a' + row % 26)).c_str());
    }
    std::string before[25];
    for (int row = 1; row <= 25; ++row) before[row - 1] = row_text(row);

    watch_screen();
    link.type("y", 100);
    EXPECT_EQ(PromptBox("First `bright cyan`line", "Second line", "YN", position), 'Y');

    ASSERT_EQ(seen.size(), 8u);
    size_t top = position == 0 ? 0 : 4;  // rows 10-13 or 20-23 in `seen`
    EXPECT_NE(seen[top].find("Make your choice"), std::string::npos);
    EXPECT_EQ(seen[top + 1].substr(6, 10), "First line");
    EXPECT_EQ(seen[top + 2].substr(6, 11), "Second line");
    EXPECT_EQ(seen[top + 1].substr(0, 4), "row ");  // columns 1-4 stay outside the box
    EXPECT_EQ(seen[top + 1][4], '\xB3');            // the frame at column 5
    EXPECT_EQ(seen[top + 1][74], '\xBA');           // and at column 75
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(row), before[row - 1]) << "row " << row;
  }
}

TEST_F(PromptTest, PromptLinesAreShownAndNeverUsedAsFormats) {
  caller_ansi();
  igm().polltime = 50;
  watch_screen();
  link.type("x", 100);
  PromptBox("Item %s of %n 100% done", "%d%%", "ANY", 0);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[1].substr(6, 23), "Item %s of %n 100% done");
  EXPECT_EQ(seen[2].substr(6, 4), "%d%%");
}

TEST_F(PromptTest, PromptStringReadsItsLineInTheBox) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi);
    od_control.user_ansi = ansi;
    link.type("Hello there\r", 10);
    char buffer[6] = {};
    PromptString("Your name?", buffer, 5, ' ', 'z', 1);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_FALSE(screen_shows("Answer"));  // box gone
  }
}

// A caller's line that looks at the prompt box just before Enter arrives: the typed text is on the
// screen then, and the box is gone once PromptString returns.
class LookBeforeEnter final : public door::Link {
 public:
  explicit LookBeforeEnter(door::FakeLink& keys) : keys_(keys) {}
  void send(const char* data, size_t length) override { keys_.send(data, length); }
  int receive(char* buffer, size_t capacity, int timeout_ms) override {
    int got = keys_.receive(buffer, capacity, timeout_ms);
    if (got > 0 && std::memchr(buffer, '\r', static_cast<size_t>(got))) {
      for (int column = 7; column <= 8; ++column) typed.push_back(door::kit().screen.cells[11][column - 1]);
    }
    return got;
  }
  std::vector<door::Cell> typed;  // row 12, columns 7 and 8

 private:
  door::FakeLink& keys_;
};

TEST_F(PromptTest, PromptStringEchoesInTheColourThePromptLeft) {
  LookBeforeEnter caller(link);
  door::kit_attach(&caller, &clock);
  caller_ansi();
  type_keys("ab\r");
  char buffer[6] = {};
  PromptString("`bright white`Your name?", buffer, 5, ' ', 'z', 0);
  EXPECT_STREQ(buffer, "ab");
  ASSERT_EQ(caller.typed.size(), 2u);
  EXPECT_EQ(caller.typed[0].ch, 'a');
  EXPECT_EQ(caller.typed[1].ch, 'b');
  EXPECT_EQ(caller.typed[0].attrib, 0x0F);
  EXPECT_EQ(caller.typed[1].attrib, 0x0F);
}

struct AmountCase {
  const char* name;
  int kind;
  const char* typed;
  int32_t result;
  int32_t gold_left;
  int16_t gems_left;
  bool refused;  // the "enough ... on hand" box came up
};

const AmountCase kAmountCases[] = {
    {"AllTheGold", AMOUNT_GOLD, "500\r", 500, 0, 30, false},
    {"SomeGold", AMOUNT_GOLD, "12\r", 12, 488, 30, false},
    {"OneMoreThanTheGold", AMOUNT_GOLD, "501\r", 0, 500, 30, true},
    {"ZeroGold", AMOUNT_GOLD, "0\r", 0, 500, 30, true},
    {"NothingTypedForGold", AMOUNT_GOLD, "\r", 0, 500, 30, true},
    {"AllTheGems", AMOUNT_GEMS, "30\r", 30, 500, 0, false},
    {"TooManyGems", AMOUNT_GEMS, "31\r", 0, 500, 30, true},
    {"AnyAmountTakesNothing", AMOUNT_ANY, "999999999\r", 999999999, 500, 30, false},
    {"AnyAmountNineDigitsAtMost", AMOUNT_ANY, "12345678901\r", 123456789, 500, 30, false},
    {"AnyAmountOnlyDigits", AMOUNT_ANY, "4x-2\r", 42, 500, 30, false},
    {"NothingTyped", AMOUNT_ANY, "\r", 0, 500, 30, false},
};

class GetAmountCases : public PromptTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(GetAmountCases, ChecksAndTakes) {
  const AmountCase& c = GetParam();
  caller_ansi();
  igm().polltime = 50;
  igm().player.gold = 500;
  igm().player.gems = 30;
  igm().player.account = 0;
  link.type(c.typed, 10);
  if (c.refused) link.type(" ", 100);  // dismisses the message box
  EXPECT_EQ(GetAmount("How much?", "", c.kind), c.result);
  EXPECT_EQ(igm().player.gold, c.gold_left);
  EXPECT_EQ(igm().player.gems, c.gems_left);
  std::string sent = link.sent();
  bool gold_message = sent.find("You must have enough gold on hand, and the amount can not be zero.") != std::string::npos;
  bool gems_message = sent.find("You must have enough gems on hand, and the amount can not be zero.") != std::string::npos;
  EXPECT_EQ(gold_message, c.refused && c.kind == AMOUNT_GOLD);
  EXPECT_EQ(gems_message, c.refused && c.kind == AMOUNT_GEMS);
  EXPECT_FALSE(screen_shows("Enter an Amount"));
}

INSTANTIATE_TEST_SUITE_P(Cases, GetAmountCases, ::testing::ValuesIn(kAmountCases),
                         [](const ::testing::TestParamInfo<AmountCase>& info) { return info.param.name; });

TEST_F(PromptTest, GetAmountSavesWhatItTook) {
  // A one-record player file for the caller, account 0.
  dir.write("PLAYER.DAT", std::string(236, '\0'));
  igm().player.gold = 500;
  igm().player.account = 0;
  std::strcpy(igm().player.name, "Tester");
  link.type("500\r", 10);
  ASSERT_EQ(GetAmount("How much?", "", AMOUNT_GOLD), 500);
  PlayerRecord saved;
  saved.gold = -1;
  GetPlayerInfo(saved, 0, 0);
  EXPECT_EQ(saved.gold, 0);
}

// ---- pause ----

TEST_F(PromptTest, PauseWaitsForOneKey) {
  caller_ansi();
  od_clr_scr();
  type_keys("ab");
  g_pause();
  EXPECT_EQ(row_text(1), std::string(25, ' ') + "< Press any key to continue >");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
  EXPECT_EQ(od_get_key(true), 'b');
}

// ---- random numbers ----

TEST(Random, ZeroIsAlwaysZero) {
  g_srand(7);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(g_rand(0), 0);
}

TEST(Random, CoinIsAboutEven) {
  g_srand(11);
  int ones = 0;
  for (int i = 0; i < 20000; ++i) {
    int16_t r = g_rand(1);
    ASSERT_TRUE(r == 0 || r == 1);
    ones += r;
  }
  EXPECT_NEAR(ones, 10000, 400);
}

TEST(Random, EveryValueOfTheRangeComesUp) {
  g_srand(3);
  for (int16_t n : {int16_t{2}, int16_t{10}, int16_t{75}}) {
    std::vector<int> count(static_cast<size_t>(n) + 1);
    int draws = 2000 * (n + 1);
    for (int i = 0; i < draws; ++i) {
      int16_t r = g_rand(n);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, n);
      ++count[static_cast<size_t>(r)];
    }
    for (int v = 0; v <= n; ++v) EXPECT_NEAR(count[static_cast<size_t>(v)], 2000, 300) << "n " << n << " value " << v;
  }
}

TEST(Random, LongRangeStaysInside) {
  g_srand(5);
  for (int32_t n : {int32_t{0}, int32_t{1}, int32_t{100000}, int32_t{2147483647}}) {
    for (int i = 0; i < 2000; ++i) {
      int32_t r = l_rand(n);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, n);
    }
  }
  for (int i = 0; i < 2000; ++i) {
    int16_t r = g_rand(32767);
    ASSERT_GE(r, 0);
  }
}

TEST(Random, TheGeneratorGivesFifteenBitsAndRepeatsFromASeed) {
  g_srand(42);
  std::vector<int> first;
  int high = 0;
  for (int i = 0; i < 10000; ++i) {
    int r = g_rand15();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    high = std::max(high, r);
    if (i < 20) first.push_back(r);
  }
  EXPECT_GT(high, 32000);
  g_srand(42);
  for (int v : first) EXPECT_EQ(g_rand15(), v);
}

}  // namespace

namespace {

// A prompt opened while another waits (the idle upkeep may open one) gives back each screen in turn.
TEST_F(PromptTest, APromptFrameInsideAnotherRestoresBothScreens) {
  caller_avatar();  // no window: the frame keeps the whole screen
  od_clr_scr();
  od_set_cursor(1, 1);
  od_printf("the menu");
  {
    PromptFrame outer("Make your choice", PROMPT_MIDDLE);
    od_set_cursor(2, 1);
    od_printf("outer prompt");
    {
      PromptFrame inner("Answer", PROMPT_MIDDLE);
      od_set_cursor(1, 1);
      od_printf("inner prompt");
      EXPECT_EQ(row_text(1), "inner prompt");
    }
    EXPECT_EQ(row_text(1), "the menu");
    EXPECT_EQ(row_text(2), "outer prompt");
  }
  EXPECT_EQ(row_text(1), "the menu");
  EXPECT_EQ(row_text(2), "");
}

}  // namespace
