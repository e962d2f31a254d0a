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
