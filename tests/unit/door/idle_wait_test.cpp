// The wait between the polls of a key prompt: over when a key comes, else on mswait's tick rule.
#include <gtest/gtest.h>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"

namespace {

struct IdleWaitCase {
  const char* name;
  int64_t key_at;       // virtual time the key arrives; -1 for none
  uint16_t wait_ms;
  bool key_waiting;
  int64_t ends_at;
};

const IdleWaitCase kIdleWaits[] = {
    {"KeyEndsTheWaitAtOnce", 20, 50, true, 20},
    {"KeyAlreadyWaiting", 0, 50, true, 0},
    {"NoKeyNextTickBoundary", -1, 50, false, 55},
    {"KeyAfterTheWait", 200, 50, false, 55},
    {"LongWaitTickRule", -1, 500, false, 495},
    {"ZeroWaitsForTheNextTick", -1, 0, false, 55},
};

class IdleWait : public ::testing::TestWithParam<IdleWaitCase> {};

TEST_P(IdleWait, EndsOnAKeyOrTheTick) {
  const IdleWaitCase& c = GetParam();
  door::VirtualClock clock(0);
  door::FakeLink link(clock);
  door::kit_attach(&link, &clock);
  if (c.key_at >= 0) link.type_at(c.key_at, "k");
  EXPECT_EQ(od_wait_key(c.wait_ms), c.key_waiting);
  EXPECT_EQ(clock.monotonic_ms(), c.ends_at);
  door::kit_attach(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, IdleWait, ::testing::ValuesIn(kIdleWaits),
                         [](const ::testing::TestParamInfo<IdleWaitCase>& info) { return info.param.name; });

}  // namespace

// ---- The wait that sleeps until something can have changed ----

namespace {

constexpr int64_t kNone = -1;

struct EventWaitCase {
  const char* name;
  bool watchable;       // false: the directory is on a network file system
  int64_t key_at;       // virtual times from the start of the wait; kNone for none
  int64_t change_at;
  int64_t deadline;     // kNone: no deadline
  unsigned woke;
  int64_t ends_at;
};

const EventWaitCase kEventWaits[] = {
    {"KeyFirst", true, 20, 50, kNone, WAKE_KEY, 20},
    {"FileChangeFirst", true, 100, 30, kNone, WAKE_FILE, 30},
    {"KeyAndChangeTogether", true, 40, 40, kNone, WAKE_KEY, 40},
    {"ChangeAfterTheDeadline", true, kNone, 900, 500, WAKE_DEADLINE, 500},
    {"DeadlineAlone", true, kNone, kNone, 1234, WAKE_DEADLINE, 1234},
    {"UnwatchedChangeGoesUnseen", false, 100, 30, kNone, WAKE_KEY, 100},
    {"NothingButTheMinute", true, kNone, kNone, kNone, WAKE_MINUTE, 60'000},
};

class EventWait : public ::testing::TestWithParam<EventWaitCase> {};

TEST_P(EventWait, EndsOnlyWhenSomethingCanHaveChanged) {
  const EventWaitCase& c = GetParam();
  door::VirtualClock clock(0);
  door::FakeLink link(clock);
  door::kit_attach(&link, &clock);
  od_control = OdControl{};
  od_control.inactivity_seconds = 0;
  od_init();  // the caller's minutes count down from here
  link.watchable(c.watchable);
  EXPECT_EQ(od_watch_file("/bbs/lord/kelmora/", "ACTION.1"), c.watchable);
  if (c.key_at != kNone) link.type_at(c.key_at, "k");
  if (c.change_at != kNone) link.change_file_at(c.change_at);
  EXPECT_EQ(od_wait_event(c.deadline == kNone ? OD_NO_DEADLINE : c.deadline), c.woke);
  EXPECT_EQ(clock.monotonic_ms(), c.ends_at);
  door::kit_attach(nullptr, nullptr);
  od_control = OdControl{};
}

INSTANTIATE_TEST_SUITE_P(Cases, EventWait, ::testing::ValuesIn(kEventWaits),
                         [](const ::testing::TestParamInfo<EventWaitCase>& info) { return info.param.name; });

TEST(EventWaitChanges, AChangeIsReportedOnceAndOneBeforeTheWaitIsNotLost) {
  door::VirtualClock clock(0);
  door::FakeLink link(clock);
  door::kit_attach(&link, &clock);
  ASSERT_TRUE(od_watch_file("/m/", "ACTION.1"));
  link.change_file_at(10);
  od_sleep(20);  // the change comes while the module is busy elsewhere
  EXPECT_EQ(od_wait_event(OD_NO_DEADLINE), WAKE_FILE);
  EXPECT_EQ(clock.monotonic_ms(), 20);
  EXPECT_EQ(od_wait_event(300), WAKE_DEADLINE) << "taken once";
  door::kit_attach(nullptr, nullptr);
}

}  // namespace
