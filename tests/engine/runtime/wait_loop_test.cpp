// The wait loop without a window system: passes, deadlines, the any-event flag, dispatching, the
// quit flag, nesting, and wakes from other threads. Most tests run on the test clock, where a
// wait that would sleep moves the clock to its deadline instead.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/name.h"
#include "foundation/string.h"
#include "platform/clock.h"
#include "runloop_fixture.h"
#include "runtime/event_queue.h"
#include "runtime/foreign_loop.h"
#include "runtime/globals.h"
#include "runtime/notification.h"

namespace {

class WaitLoop : public RunloopTest {
protected:
    double Elapsed() const { return m_clock->Seconds() - m_start; }

    static void CountPass(void* context) { ++*static_cast<int*>(context); }
};

int s_passes = 0;

}  // namespace

TEST_F(WaitLoop, NegativeSecondsMakeOnePass)
{
    LoggingObject* a = NewObject("a");
    AddEngineMessage(a, "first", 0);
    AddEngineMessage(a, "second", 0);
    int passes = 0;
    ZRRunloopAction* action;
    ASSERT_TRUE(m_screen->AddRunloopAction(CountPass, &passes, &action));
    EXPECT_FALSE(m_screen->Wait(-1, true, false));
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(m_log, "a:first;");
    EXPECT_EQ(Elapsed(), 0);
}

TEST_F(WaitLoop, DeadlinesAndTheAnyEventFlag)
{
    struct Case { double seconds; bool anyEvent; const char* log; double elapsed; };
    static constexpr Case kCases[] = {
        {100, true, "a:at 2;", 2},
        {5, false, "a:at 2;a:at 3;", 5},
        {2.5, false, "a:at 2;", 2.5},
        {1, true, "", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " seconds, any event " << c.anyEvent);
        m_log.clear();
        m_start = m_clock->Seconds();
        LoggingObject* a = NewObject("a");
        AddEngineMessage(a, "at 2", 2);
        AddEngineMessage(a, "at 3", 3);
        EXPECT_FALSE(m_screen->Wait(c.seconds, true, c.anyEvent));
        EXPECT_EQ(m_log, c.log);
        EXPECT_DOUBLE_EQ(Elapsed(), c.elapsed);
        m_screen->CancelMessage(a, nullptr, nullptr);
    }
}

TEST_F(WaitLoop, AMessageDueJustAfterAWholeMicrosecondIsDeliveredAfterOneSleep)
{
    // 1002.0039400000001 seconds: its product with a million rounds down onto the whole
    // microsecond below it, which the clock must pass, not merely reach.
    LoggingObject* a = NewObject("a");
    AddEngineMessage(a, "due", 2.00394);
    EXPECT_FALSE(m_screen->Wait(10, true, true));
    EXPECT_EQ(m_log, "a:due;");
    EXPECT_EQ(m_clock->Sleeps(), 1);
    EXPECT_NEAR(Elapsed(), 2.00394, 2e-6);
}

TEST_F(WaitLoop, AMessagePostedDuringADeliveryRunsInALaterPass)
{
    LoggingObject* a = NewObject("a");
    ZRRunloopAction* action;
    s_passes = 0;
    ASSERT_TRUE(m_screen->AddRunloopAction([](void*) { ++s_passes; }, nullptr, &action));
    m_onDeliver = [](RunloopTest* test, ZRObject* target, ZRNameRef message) {
        static_cast<LoggingObject*>(target)->Log("pass " + std::to_string(s_passes));
        if (ZRStringIsEqualToCString(ZRNameGetString(message), "first", kZRStringOptionExact))
            test->m_screen->PostPendingMessage(target, test->Name("second"), nullptr, nullptr);
    };
    AddEngineMessage(a, "first", 0);
    EXPECT_FALSE(m_screen->Wait(1, true, false));
    EXPECT_EQ(m_log, "a:first;a:pass 1;a:second;a:pass 2;");
}

TEST_F(WaitLoop, AWaitWithoutDispatchingDeliversNoScriptMessages)
{
    LoggingObject* a = NewObject("a");
    AddEngineMessage(a, "idle", 0);
    AddScriptMessage(a, "scripted", 0);
    AddEngineMessage(a, "mouseStillDown", 0.5);
    ASSERT_TRUE(ZREventQueuePostKeyFocus(a, true));
    EXPECT_FALSE(m_screen->Wait(1, false, false));
    EXPECT_EQ(m_log, "a:mouseStillDown;");
    EXPECT_EQ(Elapsed(), 1);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 2u);

    // A dispatching wait then takes the script message, and the event once no message is due.
    m_screen->CancelMessage(a, Name("idle"), nullptr);
    m_log.clear();
    EXPECT_FALSE(m_screen->Wait(1, true, false));
    EXPECT_EQ(m_log, "a:scripted;a:focusIn;");
}

TEST_F(WaitLoop, TheQuitFlagEndsEveryWait)
{
    LoggingObject* a = NewObject("a");
    m_onDeliver = [](RunloopTest*, ZRObject*, ZRNameRef) { ZRquit = true; };
    AddEngineMessage(a, "quit", 1);
    AddEngineMessage(a, "never", 2);
    EXPECT_TRUE(m_screen->Wait(60, true, false));
    EXPECT_EQ(m_log, "a:quit;");
    EXPECT_EQ(Elapsed(), 1);
    ZRquit = false;
}

TEST_F(WaitLoop, WaitsNestAndCountTheirDepth)
{
    LoggingObject* a = NewObject("a");
    m_onDeliver = [](RunloopTest* test, ZRObject* target, ZRNameRef message) {
        static_cast<LoggingObject*>(target)->Log("depth " + std::to_string(ZRwaitdepth));
        // The inner wait delivers what the outer one would have delivered next.
        if (ZRStringIsEqualToCString(ZRNameGetString(message), "outer", kZRStringOptionExact))
            test->m_screen->Wait(1, true, true);
    };
    AddEngineMessage(a, "outer", 0);
    AddEngineMessage(a, "inner", 0.5);
    EXPECT_EQ(ZRwaitdepth, 0);
    EXPECT_FALSE(m_screen->Wait(10, true, true));
    EXPECT_EQ(m_log, "a:outer;a:depth 1;a:inner;a:depth 2;");
    EXPECT_EQ(ZRwaitdepth, 0);
}

TEST_F(WaitLoop, NotificationsRunInEachPassAndSafeOnesOnlyWhenDispatching)
{
    static std::string* log;
    log = &m_log;
    ASSERT_TRUE(ZRNotifyPush([](void*) { *log += "safe;"; }, nullptr, kZRNotifyOptionSafe));
    ASSERT_TRUE(ZRNotifyPush([](void*) { *log += "ordinary;"; }, nullptr, kZRNotifyOptionNone));
    EXPECT_FALSE(m_screen->Wait(10, false, true));
    EXPECT_EQ(m_log, "ordinary;");
    EXPECT_EQ(Elapsed(), 0);  // the notification counted as an event
    EXPECT_FALSE(m_screen->Wait(10, true, true));
    EXPECT_EQ(m_log, "ordinary;safe;");
}

TEST_F(WaitLoop, ANotificationFromAnotherThreadWakesASleepingWaitPromptly)
{
    m_clock.reset();  // real time: the wait really sleeps
    std::atomic<bool> ran{false};
    auto started = std::chrono::steady_clock::now();
    std::thread poster([&ran] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ZRNotifyPush([](void* context) { *static_cast<std::atomic<bool>*>(context) = true; }, &ran,
                     kZRNotifyOptionNone);
    });
    EXPECT_FALSE(m_screen->Wait(30, true, true));
    auto waited = std::chrono::steady_clock::now() - started;
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(waited, std::chrono::seconds(10));  // far below the 30 seconds asked for
}

TEST_F(WaitLoop, AWaitingPostReturnsOnlyAfterTheEngineThreadRanIt)
{
    m_clock.reset();
    struct Run {
        std::thread::id ranOn;
        std::atomic<bool> returned{false};
        bool returnedBeforeRun = true;
    } run;
    bool answer = false;
    std::thread poster([&] {
        answer = ZRNotifyPush(
            [](void* context) {
                Run* run = static_cast<Run*>(context);
                run->ranOn = std::this_thread::get_id();
                run->returnedBeforeRun = run->returned;
            },
            &run, kZRNotifyOptionWait);
        run.returned = true;
    });
    // The callback runs on this thread, inside a wait.
    while (run.ranOn == std::thread::id())
        m_screen->Wait(30, true, true);
    poster.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(run.ranOn, std::this_thread::get_id());
    EXPECT_FALSE(run.returnedBeforeRun);
}

TEST_F(WaitLoop, AMessageAddedFromAnotherThreadWakesASleepingWait)
{
    m_clock.reset();
    ZRNameRef name = Name("fromThread");
    std::thread poster([this, name] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        uint32_t id;
        // No target: the message is dropped at delivery, which still counts as one.
        EXPECT_TRUE(m_screen->AddMessageThreadSafe(nullptr, name, ZRRunloopGetTime(), nullptr, &id));
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_screen->Wait(30, true, true));
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 0u);
}

namespace {

bool s_foreignActive = false;

}  // namespace

TEST_F(WaitLoop, AnActiveForeignLoopMakesEveryWaitComeRoundOften)
{
    // A foreign loop has nothing the wait could sleep on: while it is active no sleep is longer
    // than its interval, so a one-second wait drives it about a hundred times.
    ZRWaitSetForeignLoop([] { return s_foreignActive; });
    int passes = 0;
    ZRRunloopAction* action;
    ASSERT_TRUE(m_screen->AddRunloopAction(CountPass, &passes, &action));
    s_foreignActive = true;
    EXPECT_FALSE(m_screen->Wait(1, true, false));
    EXPECT_GE(passes, 99);
    EXPECT_LE(passes, 102);
    EXPECT_NEAR(Elapsed(), 1, 1e-6);

    passes = 0;
    s_foreignActive = false;
    EXPECT_FALSE(m_screen->Wait(1, true, false));
    EXPECT_LE(passes, 2);
    ZRWaitSetForeignLoop(nullptr);
    m_screen->RemoveRunloopAction(action);
}
