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

// A watching caller is asked at waits only, once for each virtual moment, after the script.
TEST(FakeLink, AWatchingCallerDecidesAtEachWait) {
  door::VirtualClock clock(0);
  door::FakeLink link(clock);
  int asked = 0;
  link.type("s", 10);
  link.decide([&]() { return ++asked == 2 ? std::string("xy") : std::string(); });
  char buf[8];
  EXPECT_EQ(link.receive(buf, sizeof buf, 0), 0);  // a poll asks nothing
  EXPECT_EQ(link.receive(buf, sizeof buf, 50), 1);  // the script first
  EXPECT_EQ(buf[0], 's');
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(link.receive(buf, sizeof buf, 50), 0);  // asked at 10: nothing; the wait passes
  EXPECT_EQ(clock.monotonic_ms(), 60);
  EXPECT_EQ(link.receive(buf, sizeof buf, -1), 2);  // asked at 60: "xy", at once
  EXPECT_EQ(std::string(buf, 2), "xy");
  EXPECT_EQ(link.receive(buf, sizeof buf, -1), 0);  // asked once at 60 only: a limitless wait passes 100 ms
  EXPECT_EQ(clock.monotonic_ms(), 160);
  EXPECT_EQ(asked, 2);
  link.hang_up_at(200);
  EXPECT_EQ(link.receive(buf, sizeof buf, 1000), 0);
  EXPECT_EQ(clock.monotonic_ms(), 200);
  EXPECT_EQ(link.receive(buf, sizeof buf, 1000), -1);
}
