// The engine thread's sleep: deadlines on the real and on a test clock, and wakes from this and
// from other threads, which are kept until a wait sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/error.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "support/test_clock.h"

namespace {

class PlatformWait : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRPlatformWaitInitialize()); }
    void TearDown() override { ZRPlatformWaitFinalize(); }

    static ZRPlatformWaitOutcome Wait(uint64_t deadline)
    {
        ZRPlatformWaitOutcome outcome{};
        EXPECT_TRUE(ZRPlatformWait(deadline, &outcome));
        EXPECT_FALSE(ZRErrorIsPending());
        return outcome;
    }
};

}  // namespace

TEST_F(PlatformWait, DeadlineInThePastOnlyLooksForAWake)
{
    EXPECT_EQ(Wait(0), ZRPlatformWaitOutcome::kTimedOut);
    ZRPlatformWake();
    EXPECT_EQ(Wait(0), ZRPlatformWaitOutcome::kWoken);
}

TEST_F(PlatformWait, WakesAreKeptUntilSeenAndSeenOnce)
{
    ZRPlatformWake();
    ZRPlatformWake();
    EXPECT_EQ(Wait(kZRPlatformWaitForever), ZRPlatformWaitOutcome::kWoken);
    EXPECT_EQ(Wait(ZRPlatformClockNow()), ZRPlatformWaitOutcome::kTimedOut);
}

TEST_F(PlatformWait, SleepsUntilTheDeadline)
{
    uint64_t deadline = ZRPlatformClockNow() + 20000;
    EXPECT_EQ(Wait(deadline), ZRPlatformWaitOutcome::kTimedOut);
    EXPECT_GE(ZRPlatformClockNow(), deadline);
}

TEST_F(PlatformWait, AnotherThreadWakesAWaitWithoutDeadline)
{
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ZRPlatformWake();
    });
    EXPECT_EQ(Wait(kZRPlatformWaitForever), ZRPlatformWaitOutcome::kWoken);
    waker.join();
}

TEST_F(PlatformWait, TestClockJumpsToTheDeadlineInsteadOfSleeping)
{
    TestClock clock(1000);
    EXPECT_EQ(Wait(60000000), ZRPlatformWaitOutcome::kTimedOut);
    EXPECT_EQ(clock.Micros(), 60000000u);
    EXPECT_EQ(clock.Sleeps(), 1);

    // A wake comes first and leaves the clock where it is.
    ZRPlatformWake();
    EXPECT_EQ(Wait(90000000), ZRPlatformWaitOutcome::kWoken);
    EXPECT_EQ(clock.Micros(), 60000000u);
}

TEST(PlatformWaitWithoutSignal, OnlyTheDeadlineCounts)
{
    ZRPlatformWake();  // ignored: no signal exists
    TestClock clock(0);
    ZRPlatformWaitOutcome outcome{};
    ASSERT_TRUE(ZRPlatformWait(500, &outcome));
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kTimedOut);
    EXPECT_EQ(clock.Micros(), 500u);
}
