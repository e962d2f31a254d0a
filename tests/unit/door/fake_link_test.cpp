#include <gtest/gtest.h>

#include "door/link.h"

// Scripted keys arrive at their virtual times; waiting lets time pass without sleeping.
TEST(FakeLink, KeysArriveAtTheirVirtualTimes) {
  door::VirtualClock clock(0);
  door::FakeLink link(clock);
  link.type("a", 100);
  link.type("b", 50);
  char buf[8];
  EXPECT_EQ(link.receive(buf, sizeof buf, 40), 0);
  EXPECT_EQ(clock.monotonic_ms(), 40);
  EXPECT_EQ(link.receive(buf, sizeof buf, -1), 1);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(clock.monotonic_ms(), 100);
  EXPECT_EQ(link.receive(buf, sizeof buf, 1000), 1);
  EXPECT_EQ(buf[0], 'b');
  EXPECT_EQ(clock.monotonic_ms(), 150);
  link.hang_up_when_done();
  EXPECT_EQ(link.receive(buf, sizeof buf, 1000), -1);
}
