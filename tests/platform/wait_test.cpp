// The engine thread's sleep: deadlines on the real and on a test clock, and wakes from this and
// from other threads, which are kept until a wait sees them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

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

TEST_F(PlatformWait, WatchedDescriptorsEndTheWaitWithTheirReadiness)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    TestClock clock(1000);
    ZRPlatformWaitDescriptor watched[] = {{ends[0], true, false, false, false, false},
                                          {ends[1], false, false, false, false, false}};
    ZRPlatformWaitOutcome outcome{};

    // Nothing to read, and no interest in writing: the clock moves to the deadline.
    ASSERT_TRUE(ZRPlatformWaitWithDescriptors(5000000, watched, 2, &outcome));
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kTimedOut);
    EXPECT_EQ(clock.Micros(), 5000000u);
    EXPECT_FALSE(watched[0].readable);

    // Data waits: the wait ends at once, and only the readable end says so.
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    watched[1].wantWrite = true;
    ASSERT_TRUE(ZRPlatformWaitWithDescriptors(9000000, watched, 2, &outcome));
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kReady);
    EXPECT_EQ(clock.Micros(), 5000000u);
    EXPECT_TRUE(watched[0].readable);
    EXPECT_TRUE(watched[1].writable);
    EXPECT_FALSE(watched[0].broken);

    // The writing end closed: the reading end reports the hang-up.
    close(ends[1]);
    char byte;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);
    ASSERT_TRUE(ZRPlatformWaitWithDescriptors(9000000, watched, 1, &outcome));
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kReady);
    EXPECT_TRUE(watched[0].broken);
    close(ends[0]);
}

TEST_F(PlatformWait, EveryDescriptorOfALongListIsWatched)
{
    // More descriptors than fit the wait's table on the stack: only the last one is ready, and
    // the wait must see it.
    constexpr int kPipes = 300;
    std::vector<int> ends(2 * kPipes);
    std::vector<ZRPlatformWaitDescriptor> watched;
    for (int index = 0; index < kPipes; index++) {
        ASSERT_EQ(pipe(&ends[2 * index]), 0);
        watched.push_back({ends[2 * index], true, false, false, false, false});
    }
    ASSERT_EQ(write(ends[2 * kPipes - 1], "x", 1), 1);
    TestClock clock(1000);
    ZRPlatformWaitOutcome outcome{};
    ASSERT_TRUE(ZRPlatformWaitWithDescriptors(5000000, watched.data(), kPipes, &outcome));
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kReady);
    EXPECT_EQ(clock.Micros(), 1000u);
    EXPECT_TRUE(watched.back().readable);
    EXPECT_FALSE(watched.front().readable);
    for (int end : ends)
        close(end);
}

TEST_F(PlatformWait, TheWindowSystemsConnectionEndsEveryWait)
{
    // Its descriptor, readable, ends a wait without descriptors of its own; messages the connection
    // already read end it too, though the descriptor is quiet; removed, neither counts.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    bool queued = false;
    ZRPlatformWaitSetHostDescriptor(ends[0], [](void* context) { return *static_cast<bool*>(context); }, &queued);
    EXPECT_EQ(Wait(ZRPlatformClockNow() + 20000), ZRPlatformWaitOutcome::kTimedOut);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    EXPECT_EQ(Wait(kZRPlatformWaitForever), ZRPlatformWaitOutcome::kReady);
    char byte;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);
    queued = true;
    EXPECT_EQ(Wait(kZRPlatformWaitForever), ZRPlatformWaitOutcome::kReady);
    ZRPlatformWaitSetHostDescriptor(-1, nullptr, nullptr);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    EXPECT_EQ(Wait(ZRPlatformClockNow() + 20000), ZRPlatformWaitOutcome::kTimedOut);
    close(ends[0]);
    close(ends[1]);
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
