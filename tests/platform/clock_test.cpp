// The monotonic clock and its replacement by a test clock.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/test_clock.h"

TEST(PlatformClock, SystemClockNeverGoesBack)
{
    // A test clock left installed would answer the loop below in place of the system's, so the
    // test stops here.
    ASSERT_EQ(ZRPlatformClockGetTestClock(), nullptr);
    uint64_t previous = ZRPlatformClockNow();
    for (int i = 0; i < 1000; ++i) {
        uint64_t now = ZRPlatformClockNow();
        // Equal readings pass; only a step backwards fails.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformClock, TestClockReplacesTheSystemClockWhileInstalled)
{
    {
        // The end of this block must take the clock away again.
        TestClock clock(5);
        EXPECT_EQ(ZRPlatformClockNow(), 5u);
        clock.Advance(7);
        EXPECT_EQ(ZRPlatformClockNow(), 12u);
    }
    EXPECT_EQ(ZRPlatformClockGetTestClock(), nullptr);
    EXPECT_GT(ZRPlatformClockNow(), 12u);
}
