// Several threads posting notifications at once while the engine thread sleeps and dispatches.
// Built a second time under ThreadSanitizer (the engine_runtime_thread_tests program).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/wait.h"
#include "runtime/notification.h"

namespace {

constexpr int kPosters = 4;
constexpr int kPostsEach = 300;

// Owned by the engine thread: only callbacks, which run there, touch it.
struct Tally {
    int count = 0;
    int lastOfPoster[kPosters] = {-1, -1, -1, -1};
    bool inOrder = true;
};

struct Post {
    Tally* tally;
    int poster;
    int sequence;
};

void Count(void* context)
{
    Post* post = static_cast<Post*>(context);
    Tally& tally = *post->tally;
    // Each poster's posts of one queue run in posting order; waiting and safe ones use other
    // paths, so only the ordinary non-waiting ones are checked for order.
    if (post->sequence >= 0) {
        if (post->sequence <= tally.lastOfPoster[post->poster])
            tally.inOrder = false;
        tally.lastOfPoster[post->poster] = post->sequence;
    }
    ++tally.count;
}

}  // namespace

TEST(NotifyThreads, ManyPostersAreServedByASleepingEngineThread)
{
    ASSERT_TRUE(ZRNotifyInitialize());
    Tally tally;
    std::vector<std::vector<Post>> posts(kPosters);
    for (int poster = 0; poster < kPosters; ++poster)
        for (int i = 0; i < kPostsEach; ++i)
            posts[poster].push_back({&tally, poster, i % 10 == 9 ? -1 : i});

    std::vector<std::thread> threads;
    for (int poster = 0; poster < kPosters; ++poster) {
        threads.emplace_back([&posts, poster] {
            for (int i = 0; i < kPostsEach; ++i) {
                // Every tenth post waits for its callback, alternately ordinary and safe.
                uint32_t options = kZRNotifyOptionNone;
                if (i % 10 == 9)
                    options = kZRNotifyOptionWait | (i % 20 == 19 ? kZRNotifyOptionSafe : kZRNotifyOptionNone);
                EXPECT_TRUE(ZRNotifyPush(Count, &posts[poster][i], options));
            }
        });
    }
    // The engine thread sleeps without a deadline whenever both queues were found empty: only
    // the posts' wakes can end each sleep, so a lost wake would hang here.
    while (tally.count < kPosters * kPostsEach) {
        bool ran = ZRNotifyDispatch(false);
        if (ZRNotifyDispatch(true))
            ran = true;
        if (!ran) {
            ZRPlatformWaitOutcome outcome{};
            ASSERT_TRUE(ZRPlatformWait(kZRPlatformWaitForever, &outcome));
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(tally.inOrder);
    EXPECT_EQ(tally.count, kPosters * kPostsEach);
    ZRNotifyFinalize();
}
