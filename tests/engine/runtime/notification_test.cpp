// Cross-thread notifications: the two queues and their order, waiting posts from the engine thread
// and from others, and shutdown with posts still queued or posters still blocked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/wait.h"
#include "runtime/notification.h"

namespace {

class Notify : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRNotifyInitialize()); }
    void TearDown() override { ZRNotifyFinalize(); }
};

// Appends the character its context points at to a log.
std::string s_log;
void Append(void* context)
{
    s_log += *static_cast<const char*>(context);
}
void AppendWithFlag(void* context, bool cancelled)
{
    s_log += *static_cast<const char*>(context);
    if (cancelled)
        s_log += '!';
}

const char kA = 'a', kB = 'b', kC = 'c', kD = 'd';

// Runs the queues on this (the engine) thread until done() holds.
template <typename Done>
void DispatchUntil(bool dispatch, Done done)
{
    while (!done()) {
        ZRNotifyDispatch(dispatch);
        std::this_thread::yield();
    }
}

}  // namespace

TEST(NotifyLifecycle, PostsAreRefusedWhileNotRunning)
{
    s_log.clear();
    EXPECT_FALSE(ZRNotifyPush(Append, const_cast<char*>(&kA), kZRNotifyOptionNone));
    ASSERT_TRUE(ZRNotifyInitialize());
    ASSERT_TRUE(ZRNotifyInitialize());  // a second start does nothing
    ZRNotifyFinalize();
    EXPECT_FALSE(ZRNotifyPush(Append, const_cast<char*>(&kA), kZRNotifyOptionNone));
    ZRNotifyFinalize();
    EXPECT_EQ(s_log, "");
}

TEST_F(Notify, QueuesRunFirstInFirstOutAndSafeOnesOnlyWhenDispatching)
{
    s_log.clear();
    ASSERT_TRUE(ZRNotifyPush(Append, const_cast<char*>(&kA), kZRNotifyOptionSafe));
    ASSERT_TRUE(ZRNotifyPush(Append, const_cast<char*>(&kB), kZRNotifyOptionNone));
    ASSERT_TRUE(ZRNotifyPush(Append, const_cast<char*>(&kC), kZRNotifyOptionSafe));
    ASSERT_TRUE(ZRNotifyPushWithFlag(AppendWithFlag, const_cast<char*>(&kD), kZRNotifyOptionNone));
    EXPECT_TRUE(ZRNotifyDispatch(false));
    EXPECT_EQ(s_log, "bd");
    EXPECT_FALSE(ZRNotifyDispatch(false));
    EXPECT_TRUE(ZRNotifyDispatch(true));
    EXPECT_EQ(s_log, "bdac");
    EXPECT_FALSE(ZRNotifyDispatch(true));
}

TEST_F(Notify, APostMadeWhileRunningIsRunBySameDispatch)
{
    s_log.clear();
    auto postAgain = [](void*) {
        s_log += 'x';
        ZRNotifyPush(Append, const_cast<char*>(&kA), kZRNotifyOptionNone);
    };
    ASSERT_TRUE(ZRNotifyPush(postAgain, nullptr, kZRNotifyOptionNone));
    EXPECT_TRUE(ZRNotifyDispatch(false));
    EXPECT_EQ(s_log, "xa");
}

TEST_F(Notify, WaitingPostsFromTheEngineThread)
{
    s_log.clear();
    // An ordinary one runs before the post returns and queues nothing.
    EXPECT_TRUE(ZRNotifyPush(Append, const_cast<char*>(&kA), kZRNotifyOptionWait));
    EXPECT_EQ(s_log, "a");
    // A safe one could never run while its poster waits: refused, never run.
    EXPECT_FALSE(ZRNotifyPush(Append, const_cast<char*>(&kB), kZRNotifyOptionWait | kZRNotifyOptionSafe));
    EXPECT_FALSE(ZRNotifyDispatch(true));
    EXPECT_EQ(s_log, "a");
}

TEST_F(Notify, APostWakesTheSleepingWait)
{
    // The sleep here stands in for the engine's wait loop.
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ZRNotifyPush([](void*) {}, nullptr, kZRNotifyOptionNone);
    });
    ZRPlatformWaitOutcome outcome{};
    ASSERT_TRUE(ZRPlatformWait(kZRPlatformWaitForever, &outcome));
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kWoken);
    poster.join();
    EXPECT_TRUE(ZRNotifyDispatch(false));
}

TEST_F(Notify, AWaitingPostFromAnotherThreadReturnsOnlyAfterItRan)
{
    struct Case { uint32_t options; bool runByNonDispatchingWait; };
    static constexpr Case kCases[] = {
        {kZRNotifyOptionWait, true},
        {kZRNotifyOptionWait | kZRNotifyOptionSafe, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options);
        std::atomic<bool> ran{false}, returned{false}, answer{false};
        std::thread poster([&] {
            answer = ZRNotifyPush([](void* context) { *static_cast<std::atomic<bool>*>(context) = true; },
                                  &ran, c.options);
            returned = true;
        });
        // A wait that does not dispatch leaves a safe notification alone however long it runs.
        if (!c.runByNonDispatchingWait) {
            for (int i = 0; i < 50; ++i) {
                ZRNotifyDispatch(false);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            EXPECT_FALSE(ran);
            EXPECT_FALSE(returned);
        }
        DispatchUntil(!c.runByNonDispatchingWait, [&] { return ran.load(); });
        poster.join();
        EXPECT_TRUE(returned);
        EXPECT_TRUE(answer);
    }
}

TEST(NotifyShutdown, CancelsQueuedCallbacksAndReleasesBlockedPosters)
{
    ASSERT_TRUE(ZRNotifyInitialize());
    s_log.clear();
    ASSERT_TRUE(ZRNotifyPushWithFlag(AppendWithFlag, const_cast<char*>(&kA), kZRNotifyOptionNone));
    ASSERT_TRUE(ZRNotifyPush(Append, const_cast<char*>(&kB), kZRNotifyOptionSafe));
    ASSERT_TRUE(ZRNotifyPushWithFlag(AppendWithFlag, const_cast<char*>(&kC), kZRNotifyOptionSafe));

    // Every post wakes: once the earlier wakes are used up, the next one says the poster's
    // notification is queued, and nothing runs it before shutdown.
    ZRPlatformWaitOutcome outcome{};
    ASSERT_TRUE(ZRPlatformWait(0, &outcome));
    std::atomic<int> answer{-1};
    std::thread poster([&] { answer = ZRNotifyPush(Append, const_cast<char*>(&kD), kZRNotifyOptionWait); });
    ASSERT_TRUE(ZRPlatformWait(kZRPlatformWaitForever, &outcome));
    EXPECT_EQ(answer, -1);
    ZRNotifyFinalize();
    poster.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(s_log, "a!c!");
    EXPECT_FALSE(ZRNotifyPush(Append, const_cast<char*>(&kA), kZRNotifyOptionNone));
}
