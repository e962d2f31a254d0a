// Keys and waits on the virtual clock: what od_get_key makes of what terminals send, and mswait's ticks.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"

namespace {

// Feeds scripted bytes through a fake link into the kit and checks which keys, waits and clock
// readings come out. Each test gets its own clock and link, but the kit and od_control are global,
// so they are reset and attached before a test and detached and reset after it. A script is laid
// down first with delays counted from the previous bytes; blocking reads and waits then move the
// virtual clock to meet it.
class KitOnFakeLink : public ::testing::Test {
 protected:
  void SetUp() override {
    od_control = OdControl{};
    door::kit_attach(&link_, &clock_);
  }
  void TearDown() override {
    // The kit holds pointers to members that die with the fixture, so it must let go of them here.
    door::kit_attach(nullptr, nullptr);
    od_control = OdControl{};
  }
  // Every key the caller's bytes make, until the script runs out.
  std::string keys_from(const std::string& bytes) {
    link_.type(bytes);
    link_.hang_up_when_done();
    // The loop ends on the 0 that a blocking read gives once the link has hung up; without the
    // hang-up above there would be no end to wait for.
    std::string keys;
    while (char key = od_get_key(true)) keys += key;
    return keys;
  }
  // Must stay declared before link_, which is built from it: members are initialised in the order
  // of declaration.
  door::VirtualClock clock_{0};
  door::FakeLink link_{clock_};
};

struct KeyCase {
  const char* name;
  std::string sent;
  std::string keys;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Strings holding a NUL are given their length, since a bare literal would stop at the first one.
// Only an LF straight after a CR is swallowed: "\r\r\n\r" gives three Enters, while "\n\r" stays
// two keys.
const KeyCase kKeyCases[] = {
    {"CrLfIsOneEnter", "a\r\nb", "a\rb"},
    {"CrNulIsOneEnter", std::string("a\r\0b", 4), "a\rb"},
    {"LoneLfStays", "a\nb", "a\nb"},
    {"LfCrStaysTwoKeys", "\n\r", "\n\r"},
    {"TwoEntersInARow", "\r\r\n\r", "\r\r\r"},
    {"NulStreamsAreNotKeys", std::string("\0\0x\0\0", 5), "x"},
    {"DelIsBackspace", "ab\x7f", "ab\b"},
    {"BackspaceStays", "ab\b", "ab\b"},
    {"EscapeSequencesPassThrough", "\x1b[A", "\x1b[A"},
    {"HighBytesPassThrough", "\x81\xb1", "\x81\xb1"},
};

class KeyNormalising : public KitOnFakeLink, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyNormalising, GivesTheKeysACallerMeant) { EXPECT_EQ(keys_from(GetParam().sent), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(Cases, KeyNormalising, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// A caller who pastes a flood holds only a line's buffer of keys: the first ones stay, in order, the rest
// are dropped as a serial line drops what overruns its buffer, and later keys are taken again once there
// is room.
TEST_F(KitOnFakeLink, TypedAheadKeysAreBoundedAndTheRestDropped) {
  std::string flood;
  for (int i = 0; i < 200000; ++i) flood += static_cast<char>('a' + i % 26);
  link_.type(flood);
  // Comes 5 ms after the flood. The non-blocking reads below pass no time, so they drain the
  // buffer and stop before this key is due.
  link_.type("Z", 5);
  std::string kept;
  while (char key = od_get_key(false)) kept += key;
  ASSERT_EQ(kept.size(), 256u) << "a serial line's receive buffer of keys";
  EXPECT_EQ(kept, flood.substr(0, kept.size()));
  EXPECT_EQ(od_get_key(true), 'Z');
}

// An Enter's LF that arrives in a later read still belongs to it.
TEST_F(KitOnFakeLink, CrAndLfInSeparateReads) {
  link_.type("\r");
  link_.type("\n", 5);
  link_.type("z", 5);
  // Returned at 0 ms, before the LF of 5 ms exists, so the kit has to remember the CR until the
  // next read.
  EXPECT_EQ(od_get_key(true), '\r');
  EXPECT_EQ(od_get_key(true), 'z');
}

TEST_F(KitOnFakeLink, WithNoCallerWaitsOnlyPassTimeAndAnEndedInputEndsNothing) {
  od_control.no_caller = true;
  link_.type("x");
  link_.hang_up_when_done();
  mswait(1000);
  od_sleep(50);
  EXPECT_GE(clock_.monotonic_ms(), 1000);
  EXPECT_EQ(od_get_key(false), 0) << "nobody's keys are read";
  EXPECT_TRUE(od_carrier());
  // The switch is looked at on each call, and the key typed at the start is still unread.
  od_control.no_caller = false;
  EXPECT_EQ(od_get_key(false), 'x');
}

TEST_F(KitOnFakeLink, NoWaitReturnsZeroAtOnceAndKeyWhenThere) {
  link_.type("q", 1000);
  EXPECT_EQ(od_get_key(false), 0);
  EXPECT_EQ(clock_.monotonic_ms(), 0);
  EXPECT_EQ(od_get_key(true), 'q');
  EXPECT_EQ(clock_.monotonic_ms(), 1000);
}

TEST_F(KitOnFakeLink, ClearKeybufferDropsWhatIsWaiting) {
  link_.type("abc");
  link_.type("d", 100);
  od_clear_keybuffer();
  EXPECT_EQ(od_get_key(false), 0);
  EXPECT_EQ(od_get_key(true), 'd');
}

TEST_F(KitOnFakeLink, ClearKeybufferDropsMoreThanOneReadBrings) {
  link_.type(std::string(1000, 'x'));
  link_.type("d", 100);
  od_clear_keybuffer();
  EXPECT_EQ(od_get_key(false), 0);
  EXPECT_EQ(od_get_key(true), 'd');
}

TEST_F(KitOnFakeLink, GetAnswerReturnsTheListsCharacter) {
  // Keys not in the list are dropped up to the first match, and the rest stay for the next call: x
  // and z go, y answers as Y, then ! and q serve the two calls after it.
  link_.type("xzy!q");
  EXPECT_EQ(od_get_answer("YNQ"), 'Y');
  EXPECT_EQ(od_get_answer("Qq!"), '!');
  EXPECT_EQ(od_get_answer("abQ"), 'Q');
}

TEST_F(KitOnFakeLink, LostCarrierEndsWaitsOfAKitNotStarted) {
  link_.hang_up_when_done();
  EXPECT_EQ(od_get_key(true), 0);
  EXPECT_EQ(od_get_answer("YN"), 0);
  EXPECT_FALSE(od_carrier());
  EXPECT_EQ(od_control.od_error, ERR_NOCARRIER);
}

// Keys typed during a wait are kept for later.
TEST_F(KitOnFakeLink, KeysArrivingDuringWaitsAreKept) {
  link_.type("a", 20);
  // Due at 320 ms, 300 after the first key; neither key cuts the sleep short.
  link_.type("b", 300);
  od_sleep(1000);
  EXPECT_EQ(clock_.monotonic_ms(), 1000);
  EXPECT_EQ(od_get_key(false), 'a');
  EXPECT_EQ(od_get_key(false), 'b');
}

// mswait counts boundaries of 55 ms ticks: more than (ms - 10) / 55 of them, at most 30000 ms worth.
struct TickCase {
  const char* name;
  int64_t start_ms;
  uint16_t wait_ms;
  int64_t boundaries;  // tick boundaries passed when the wait ends
};
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

// For 65 ms, (65 - 10) / 55 is exactly 1 and more than that is needed, so 2 boundaries; for 500 ms
// it is 8.9, so 9; for 30000 ms it is 545.3, so 546, which longer waits share.
const TickCase kTickCases[] = {
    {"ZeroWaitsForNextBoundary", 0, 0, 1},
    {"ZeroMidTick", 30, 0, 1},
    {"TenWaitsForNextBoundary", 54, 10, 1},
    {"ElevenStillOneBoundary", 12, 11, 1},
    {"SixtyFiveTwoBoundaries", 12, 65, 2},
    {"FiveHundredNineBoundaries", 0, 500, 9},
    {"FiveHundredFromMidTick", 1000, 500, 9},
    {"ThirtyThousand", 7, 30000, 546},
    {"FortyThousandLikeThirtyThousand", 7, 40000, 546},
    {"Largest", 0, 65535, 546},
};

class MswaitTicks : public KitOnFakeLink, public ::testing::WithParamInterface<TickCase> {};

TEST_P(MswaitTicks, EndsOnTheRightBoundary) {
  const TickCase& c = GetParam();
  clock_.advance_to(c.start_ms);
  mswait(c.wait_ms);
  int64_t end = clock_.monotonic_ms();
  EXPECT_EQ(end % door::kTickMs, 0) << "ends on a tick boundary";
  // Whole ticks are compared, so a start inside a tick counts from that tick: from 1000 ms (tick
  // 18), nine boundaries end at 1485 ms (tick 27).
  EXPECT_EQ(end / door::kTickMs - c.start_ms / door::kTickMs, c.boundaries);
}

INSTANTIATE_TEST_SUITE_P(Cases, MswaitTicks, ::testing::ValuesIn(kTickCases),
                         [](const ::testing::TestParamInfo<TickCase>& info) { return info.param.name; });

TEST_F(KitOnFakeLink, FiveHundredTakesFourHundredFortyToFourHundredNinetyFive) {
  for (int64_t start = 0; start < door::kTickMs; ++start) {
    // The clock only moves on, so each round starts from the next boundary and tries another
    // offset into the tick. Offset 0 takes 9 * 55 = 495 ms, offset 54 takes 441.
    int64_t boundary = (clock_.monotonic_ms() / door::kTickMs + 1) * door::kTickMs;
    clock_.advance_to(boundary + start);
    int64_t from = clock_.monotonic_ms();
    mswait(500);
    int64_t took = clock_.monotonic_ms() - from;
    EXPECT_GE(took, 440);
    EXPECT_LE(took, 495);
  }
}

TEST_F(KitOnFakeLink, TimeReadsComeFromTheKitsClock) {
  clock_.advance_to(5'500);
  EXPECT_EQ(od_msec(), 5'500);
  // Whole seconds: the half second of 5'500 ms is dropped.
  EXPECT_EQ(od_time(), 1'700'000'005);
  od_sleep(250);
  EXPECT_EQ(od_msec(), 5'750);
}

}  // namespace
