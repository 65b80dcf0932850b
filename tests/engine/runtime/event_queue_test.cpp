// The event queue: coalescing of reshapes and pointer moves, acting on each kind of event (clicks
// counted into double and triple clicks, characters into text), flushing a stack's events, module
// messages, waking the wait, and allocation failures.
#include <gtest/gtest.h>

#include "controls/field.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "library/object_resolvers.h"
#include "objects/dispatcher.h"
#include "platform/wait.h"
#include "runloop_fixture.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/runloop_services.h"

namespace {

std::string* s_log = nullptr;

class EventQueue : public RunloopTest {
protected:
    void SetUp() override
    {
        RunloopTest::SetUp();
        s_log = &m_log;
    }

    // Dispatches everything queued; answers how many events there were.
    int DispatchAll()
    {
        int count = 0;
        while (ZREventQueueDispatch())
            ++count;
        return count;
    }

    // Makes stack the stack under the pointer at x, y.
    void Enter(LoggingObject* stack, int32_t x, int32_t y)
    {
        ASSERT_TRUE(ZREventQueuePostMouseFocus(stack, 0, true));
        ASSERT_TRUE(ZREventQueuePostMousePosition(stack, 0, 0, x, y));
        DispatchAll();
        m_log.clear();
    }
};

}  // namespace

TEST_F(EventQueue, OnlyTheLastOfAStacksReshapesWaits)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    ASSERT_TRUE(ZREventQueuePostWindowReshape(a, 1.0f));
    ASSERT_TRUE(ZREventQueuePostWindowReshape(b, 1.0f));
    ASSERT_TRUE(ZREventQueuePostWindowReshape(a, 1.5f));
    ASSERT_TRUE(ZREventQueuePostWindowReshape(a, 2.0f));
    // Which one stays, and what a stack does with it, the stack window tests show.
    EXPECT_EQ(DispatchAll(), 2);
}

TEST_F(EventQueue, APositionReplacesOnlyAPositionDirectlyBehindIt)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    // Position, press, position: the press is newest, both positions stay.
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 0, 0, 1, 1));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 0, 0, kZREventMousePressed, 0));
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 0, 0, 2, 2));
    EXPECT_EQ(DispatchAll(), 3);
    // Two positions of a with one of b between: a's second replaces its first.
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 0, 0, 1, 1));
    ASSERT_TRUE(ZREventQueuePostMousePosition(b, 0, 0, 1, 1));
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 0, 0, 2, 2));
    EXPECT_EQ(DispatchAll(), 2);
}

TEST_F(EventQueue, PointerEnteringMovingAndLeaving)
{
    LoggingObject* a = NewObject("a");
    ASSERT_TRUE(ZREventQueuePostMouseFocus(a, 5, true));
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 7, 0x11, 30, 40));
    ASSERT_TRUE(ZREventQueuePostMouseFocus(a, 9, false));
    DispatchAll();
    EXPECT_EQ(m_log, "a:mouseMove 0,0;a:mouseMove 30,40;a:mouseLeave;");
    EXPECT_EQ(ZRmousestack.Get(), nullptr);
    EXPECT_EQ(ZReventtime, 7u);
    EXPECT_EQ(ZRmodifierstate, 0x11);
}

TEST_F(EventQueue, PressesCountIntoDoubleAndTripleClicks)
{
    LoggingObject* a = NewObject("a");
    Enter(a, 10, 10);
    struct Step {
        uint32_t time;
        int32_t x, y;
        int32_t state;
        const char* log;
        bool triple;
    };
    static constexpr Step kSteps[] = {
        {1000, 10, 10, kZREventMousePressed, "a:mouseDown 1;", false},
        {1050, 10, 10, kZREventMouseReleased, "a:mouseUp 1;", false},
        // 200 ms after the release and 2 pixels away, with interval 250 and delta 4.
        {1250, 12, 11, kZREventMousePressed, "a:mouseDoubleDown 1;", false},
        {1300, 12, 11, kZREventMouseReleased, "a:mouseDoubleUp 1;", false},
        {1500, 12, 11, kZREventMousePressed, "a:mouseDown 1;", true},
        {1550, 12, 11, kZREventMouseReleased, "a:mouseUp 1;", true},
        // Clicking on, the clicks pair up again as on the desktop: double, then triple.
        {1700, 12, 11, kZREventMousePressed, "a:mouseDoubleDown 1;", false},
        {1750, 12, 11, kZREventMouseReleased, "a:mouseDoubleUp 1;", false},
        {1900, 12, 11, kZREventMousePressed, "a:mouseDown 1;", true},
        {1950, 12, 11, kZREventMouseReleased, "a:mouseUp 1;", true},
        // Too late for another click of the series.
        {2300, 12, 11, kZREventMousePressed, "a:mouseDown 1;", false},
        {2310, 12, 11, kZREventMouseReleased, "a:mouseUp 1;", false},
        // In time, but too far away.
        {2400, 20, 11, kZREventMousePressed, "a:mouseDown 1;", false},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "time " << step.time);
        m_log.clear();
        ASSERT_TRUE(ZREventQueuePostMousePosition(a, step.time, 0, step.x, step.y));
        ASSERT_TRUE(ZREventQueuePostMousePress(a, step.time, 0, step.state, 0));
        DispatchAll();
        EXPECT_EQ(m_log,
                  std::string("a:mouseMove ") + std::to_string(step.x) + "," + std::to_string(step.y) + ";" + step.log);
        EXPECT_EQ(ZREventQueueIsTripleClick(), step.triple);
    }
    EXPECT_EQ(ZRclickstack.Get(), a);
    EXPECT_EQ(ZRbuttonstate, 1u);
}

TEST_F(EventQueue, APressOfAnotherButtonStartsANewSeriesOfClicks)
{
    LoggingObject* a = NewObject("a");
    Enter(a, 10, 10);
    struct Step {
        uint32_t time;
        int32_t state;
        int32_t button;
        const char* log;
    };
    // Each press comes in time and in place after the release before it.
    static constexpr Step kSteps[] = {
        {1000, kZREventMousePressed, 0, "a:mouseDown 1;"},       {1050, kZREventMouseReleased, 0, "a:mouseUp 1;"},
        {1100, kZREventMousePressed, 2, "a:mouseDown 3;"},       {1150, kZREventMouseReleased, 2, "a:mouseUp 3;"},
        {1200, kZREventMousePressed, 2, "a:mouseDoubleDown 3;"}, {1250, kZREventMouseReleased, 2, "a:mouseDoubleUp 3;"},
        {1300, kZREventMousePressed, 0, "a:mouseDown 1;"},       {1350, kZREventMouseReleased, 0, "a:mouseUp 1;"},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "time " << step.time);
        m_log.clear();
        ASSERT_TRUE(ZREventQueuePostMousePress(a, step.time, 0, step.state, step.button));
        DispatchAll();
        EXPECT_EQ(m_log, step.log);
        EXPECT_FALSE(ZREventQueueIsTripleClick());
    }
}

TEST_F(EventQueue, AReleaseOutsideIsAnUpWithMessagesLockedThenMouseRelease)
{
    LoggingObject* a = NewObject("a");
    Enter(a, 1, 1);
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 1000, 0, kZREventMousePressed, 2));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 1020, 0, kZREventMouseReleasedOutside, 2));
    DispatchAll();
    // The up runs with messages locked; "mouseRelease" goes out once they are unlocked again.
    EXPECT_EQ(m_log, "a:mouseDown 3;a:mouseUp 3;a:send mouseRelease;");
    EXPECT_FALSE(ZRlockmessages);
    EXPECT_EQ(ZRbuttonstate, 0u);
}

TEST_F(EventQueue, APressKeepsThePointerOutsideTheWindowAndItsReleaseThereIsAReleaseOutside)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    Enter(a, 1, 1);
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 1000, 0, kZREventMousePressed, 0));
    ASSERT_TRUE(ZREventQueuePostMouseFocus(a, 1010, false));
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 1015, 0, 300, -2));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 1020, 4, kZREventMouseReleased, 0));
    // Released, the pointer is the window's no more.
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 1030, 0, 310, -2));
    DispatchAll();
    // The pointer left while the press held it: the stack hears it go once, when the press ends.
    EXPECT_EQ(m_log, "a:mouseDown 1;a:mouseMove 300,-2;a:mouseUp 1 outside;a:mouseLeave;");
    EXPECT_EQ(ZRbuttonstate, 0u);
    EXPECT_EQ(ZRmodifierstate, 4u);
    EXPECT_EQ(ZReventtime, 1020u);

    // A release of a button no press is known for, and one for a stack that took no press, act on
    // nothing; the next press there starts a new series of clicks.
    m_log.clear();
    Enter(b, 1, 1);
    ASSERT_TRUE(ZREventQueuePostMousePress(b, 1100, 0, kZREventMousePressed, 0));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 1110, 0, kZREventMouseReleased, 2));
    ASSERT_TRUE(ZREventQueuePostMouseFocus(b, 1120, false));
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 1125, 0, 5, 5));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 1130, 0, kZREventMouseReleased, 0));
    DispatchAll();
    EXPECT_EQ(m_log, "b:mouseDown 1;b:mouseLeave;");
    EXPECT_EQ(ZRbuttonstate, 0u);
    Enter(b, 1, 1);
    ASSERT_TRUE(ZREventQueuePostMousePress(b, 1140, 0, kZREventMousePressed, 0));
    DispatchAll();
    EXPECT_EQ(m_log, "b:mouseDown 1;");

    // Out and back in while the press holds the pointer, released inside: the stack never lost it.
    ASSERT_TRUE(ZREventQueuePostMouseFocus(b, 1150, false));
    ASSERT_TRUE(ZREventQueuePostMouseFocus(b, 1160, true));
    ASSERT_TRUE(ZREventQueuePostMousePress(b, 1170, 0, kZREventMouseReleased, 0));
    DispatchAll();
    EXPECT_EQ(m_log, "b:mouseDown 1;b:mouseMove 1,1;b:mouseUp 1;");
    EXPECT_EQ(ZRmousestack.Get(), b);
}

TEST_F(EventQueue, PointerInputGoesToTheMenuOwnerOrToTheStackUnderThePointerOnly)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* other = NewObject("other");
    LoggingObject* menu = NewObject("menu");
    Enter(a, 1, 1);
    ASSERT_TRUE(ZREventQueuePostMousePress(other, 1000, 0, kZREventMousePressed, 0));
    ASSERT_TRUE(ZREventQueuePostMousePosition(other, 1000, 0, 5, 5));
    DispatchAll();
    EXPECT_EQ(m_log, "");
    // The dispatcher's menu owner takes both, wherever they happened.
    ZRDispatcher dispatcher;
    ZRdispatcher = &dispatcher;
    dispatcher.SetMenuOwner(menu);
    ASSERT_TRUE(ZREventQueuePostMousePress(other, 5000, 0, kZREventMousePressed, 0));
    ASSERT_TRUE(ZREventQueuePostKeyPress(a, 0, 'x', 'x', kZREventKeyDown));
    DispatchAll();
    dispatcher.ClearMenuOwner();
    ZRdispatcher = nullptr;
    EXPECT_EQ(m_log, "menu:mouseDown 1;menu:keyDown 120 120;");
}

TEST_F(EventQueue, KeyCharactersBecomeText)
{
    LoggingObject* a = NewObject("a");
    struct Case {
        uint32_t character;
        uint32_t state;
        const char* log;
    };
    static constexpr Case kCases[] = {
        {'a', kZREventKeyDown, "a:keyDown 97 65;"},
        {0, kZREventKeyDown, "a:keyDown 65;"},
        {0x1F600, kZREventKeyDown, "a:keyDown 55357 56832 65;"},
        {0x110000, kZREventKeyDown, "a:keyDown 65;"},  // no character has that value
        {'a', kZREventKeyUp, "a:keyUp 1 65;"},
        {0x1F600, kZREventKeyDownAndUp, "a:keyDown 55357 56832 65;a:keyUp 2 65;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "character " << c.character << " state " << c.state);
        m_log.clear();
        ASSERT_TRUE(ZREventQueuePostKeyPress(a, 4, c.character, 65, c.state));
        DispatchAll();
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(ZRmodifierstate, 4);
    }
}

TEST_F(EventQueue, FocusAndCompositionText)
{
    LoggingObject* a = NewObject("a");
    // Composition text goes to the active field, in order with the other events.
    ZRField field;
    field.SetSelectedRange(0, 0);
    ZRactivefield = ZRObjectHandle(&field);
    char16_t text[] = u"kana";
    ASSERT_TRUE(ZREventQueuePostKeyFocus(a, true));
    ASSERT_TRUE(ZREventQueuePostImeCompose(a, true, 2, text, 4));
    text[0] = u'X';  // the queue holds its own copy
    ASSERT_TRUE(ZREventQueuePostKeyFocus(a, false));
    DispatchAll();
    EXPECT_EQ(m_log, "a:focusIn;a:focusOut;");
    ZRAutoRef<ZRStringRef> typed;
    ASSERT_TRUE(field.CopyText(0, typed.Out()));
    EXPECT_STREQ(ZRStringGetCString(typed.Get()), "kana");
    int32_t start = -1, end = -1;
    ASSERT_TRUE(field.GetCompositionRange(&start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    field.StopComposition(true, false);
    ZRactivefield.Clear();
    ASSERT_TRUE(field.CopyText(0, typed.Out()));
    EXPECT_STREQ(ZRStringGetCString(typed.Get()), "");
}

TEST_F(EventQueue, FlushingAStackDropsItsEventsAndThoseOfStacksThatAreGone)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    LoggingObject* gone = NewObject("gone");
    static int dispatched, released;
    dispatched = released = 0;
    static ZREventModuleMessage message{[](ZREventModuleMessage*) { ++dispatched; },
                                        [](ZREventModuleMessage*) { ++released; }};
    ASSERT_TRUE(ZREventQueuePostKeyFocus(a, true));
    ASSERT_TRUE(ZREventQueuePostKeyFocus(gone, true));
    ASSERT_TRUE(ZREventQueuePostModuleMessage(&message));
    ASSERT_TRUE(ZREventQueuePostKeyFocus(b, true));
    ASSERT_TRUE(ZREventQueuePostWindowReshape(a, 2));
    DeleteObject(gone);
    ZREventQueueFlushForStack(a);
    EXPECT_EQ(DispatchAll(), 2);
    EXPECT_EQ(m_log, "b:focusIn;");
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(released, 1);

    // Messages still queued at the end are released without being dispatched.
    ASSERT_TRUE(ZREventQueuePostModuleMessage(&message));
    ZREventQueueFinalize();
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(released, 2);
}

TEST_F(EventQueue, FlushingInputDropsOnlyTheKindNamed)
{
    LoggingObject* a = NewObject("a");
    static int released;
    released = 0;
    static ZREventModuleMessage message{[](ZREventModuleMessage*) {}, [](ZREventModuleMessage*) { ++released; }};
    // Each kind against one queue of every input: focus in and out, a press and its release, a key
    // down, a key up, a down-and-up, a position, a reshape and a module message.
    auto fill = [&] {
        ASSERT_TRUE(ZREventQueuePostKeyFocus(a, true));
        ASSERT_TRUE(ZREventQueuePostKeyFocus(a, false));
        ASSERT_TRUE(ZREventQueuePostMousePress(a, 0, 0, kZREventMousePressed, 2));
        ASSERT_TRUE(ZREventQueuePostMousePress(a, 0, 0, kZREventMouseReleased, 2));
        ASSERT_TRUE(ZREventQueuePostKeyPress(a, 0, 'd', 100, kZREventKeyDown));
        ASSERT_TRUE(ZREventQueuePostKeyPress(a, 0, 'u', 117, kZREventKeyUp));
        ASSERT_TRUE(ZREventQueuePostKeyPress(a, 0, 'b', 98, kZREventKeyDownAndUp));
        ASSERT_TRUE(ZREventQueuePostMousePosition(a, 0, 0, 5, 6));
        ASSERT_TRUE(ZREventQueuePostWindowReshape(a, 1));
        ASSERT_TRUE(ZREventQueuePostModuleMessage(&message));
    };
    const std::pair<uint16_t, int> cases[] = {{0, 2}, {1, 9}, {2, 9}, {3, 8}, {4, 9}, {5, 10}, {7, 9}, {9, 10}};
    for (auto [kind, left] : cases) {
        SCOPED_TRACE(kind);
        fill();
        ZREventQueueFlushInput(kind);
        int count = 0;
        while (ZREventQueueDispatch())
            ++count;
        EXPECT_EQ(count, left);
    }
    EXPECT_EQ(released, int(std::size(cases)));
}

TEST_F(EventQueue, AQueuedClickIsTakenWholeWithTheLastPositionBeforeItsRelease)
{
    LoggingObject* a = NewObject("a");
    ZRObject* stack = nullptr;
    int32_t x = 0, y = 0;
    // A release without a press before it, and a press of another button, make no click.
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 0, 0, kZREventMouseReleased, 2));
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 0, 0, 1, 1));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 0, 0, kZREventMousePressed, 0));
    EXPECT_FALSE(ZREventQueueTakeClick(3, &stack, &x, &y));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 0, 0, kZREventMousePressed, 2));
    ASSERT_TRUE(ZREventQueuePostKeyPress(a, 0, 'k', 107, kZREventKeyDown));
    EXPECT_FALSE(ZREventQueueTakeClick(3, &stack, &x, &y)) << "the press alone";
    ASSERT_TRUE(ZREventQueuePostMousePosition(a, 0, 0, 7, 8));
    ASSERT_TRUE(ZREventQueuePostMousePress(a, 0, 0, kZREventMouseReleased, 2));
    ASSERT_TRUE(ZREventQueueTakeClick(3, &stack, &x, &y));
    EXPECT_EQ(stack, a);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // Taken once: what is left is the first release, both positions, the left press and the key.
    EXPECT_FALSE(ZREventQueueTakeClick(3, &stack, &x, &y));
    int count = 0;
    while (ZREventQueueDispatch())
        ++count;
    EXPECT_EQ(count, 5);
}

TEST_F(EventQueue, EveryPostWakesTheWait)
{
    LoggingObject* a = NewObject("a");
    ZRPlatformWaitOutcome outcome;
    ASSERT_TRUE(ZRPlatformWait(0, &outcome));  // nothing woke yet
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kTimedOut);
    ASSERT_TRUE(ZREventQueuePostKeyFocus(a, true));
    uint64_t before = m_clock->Micros();
    ASSERT_TRUE(ZRPlatformWait(kZRPlatformWaitForever, &outcome));
    EXPECT_EQ(outcome, ZRPlatformWaitOutcome::kWoken);
    EXPECT_EQ(m_clock->Micros(), before);
}

TEST_F(EventQueue, AllocationFailuresQueueNothing)
{
    LoggingObject* a = NewObject("a");
    static int released;
    released = 0;
    static ZREventModuleMessage message{[](ZREventModuleMessage*) {}, [](ZREventModuleMessage*) { ++released; }};
    struct Case {
        const char* what;
        bool (*post)(ZRObject* stack);
    };
    static const Case kCases[] = {
        {"reshape", [](ZRObject* s) { return ZREventQueuePostWindowReshape(s, 1); }},
        {"position", [](ZRObject* s) { return ZREventQueuePostMousePosition(s, 0, 0, 1, 1); }},
        {"key", [](ZRObject* s) { return ZREventQueuePostKeyPress(s, 0, 'a', 'a', kZREventKeyDown); }},
        {"composition", [](ZRObject* s) { return ZREventQueuePostImeCompose(s, true, 0, u"ab", 2); }},
        {"module message", [](ZRObject*) { return ZREventQueuePostModuleMessage(&message); }},
    };
    for (const Case& c : kCases) {
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << c.what << ", failing allocation " << n);
            ZRTestingFailAllocation(n);
            bool ok = c.post(a);
            bool injected = !ZRTestingAllocationFailurePending();
            ZRTestingFailAllocation(0);
            if (ok)
                break;
            ASSERT_TRUE(injected);
            EXPECT_TRUE(ZRErrorIsPending());
            ZRErrorReset();
            EXPECT_EQ(DispatchAll(), 0);
        }
        EXPECT_EQ(DispatchAll(), 1);
    }
    EXPECT_EQ(released, 2);  // the refused message and the dispatched one
}
