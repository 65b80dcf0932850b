// The main-loop step: when it ends the program, what keeps it going, the book-keeping after the
// wait, and the deferred work.
#include <gtest/gtest.h>

#include "exec/debugger.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runloop_fixture.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "runtime/object_move.h"

namespace {

// Drives the main loop one step at a time on a test clock and checks three things: whether the
// step asks to go on, what was logged as sent or delivered, and how far the clock moved. Each test
// has a stack with a current card as both the default and the static default stack, which gives
// the shutDown message a receiver. Tests then add one reason to keep running, such as a pending
// message, an iconified stack or a move, and take it away again.
class MainLoop : public RunloopTest {
public:
    void SetUp() override
    {
        RunloopTest::SetUp();
        m_stack = new ZRStack();
        ASSERT_NE(m_stack->EnsureCurrentCard(), nullptr);
        ZRdefaultstack.Assign(m_stack);
        ZRstaticdefaultstack.Assign(m_stack);
    }
    void TearDown() override
    {
        // The handles are dropped while the stack still exists, and the base class is taken down
        // last.
        ZRdefaultstack.Clear();
        ZRstaticdefaultstack.Clear();
        ZRtracedonetarget.Clear();
        ZRiconifiedstackcount = 0;
        delete m_stack;
        RunloopTest::TearDown();
    }

    ZRStack* m_stack = nullptr;
};

}  // namespace

TEST_F(MainLoop, WithNothingLeftTheFirstStepSendsShutDownAndQuits)
{
    EXPECT_FALSE(ZREngineRunLoopIteration());
    EXPECT_TRUE(ZRquit);
    EXPECT_EQ(m_log, "card:send shutDown;");
    EXPECT_EQ(m_clock->Seconds(), m_start);  // no wait
}

TEST_F(MainLoop, WithoutADefaultStackNothingIsSentButTheLoopEnds)
{
    // Only the default stack is cleared. The static default still refers to the stack, so the
    // empty log shows that it is not used as a substitute receiver.
    ZRdefaultstack.Clear();
    EXPECT_FALSE(ZREngineRunLoopIteration());
    EXPECT_TRUE(ZRquit);
    EXPECT_EQ(m_log, "");
}

TEST_F(MainLoop, APendingMessageOrAnIconifiedStackKeepsItGoing)
{
    // A message for an object that is no stack at all still counts.
    LoggingObject* other = NewObject("other");
    AddEngineMessage(other, "later", 5);
    EXPECT_TRUE(ZREngineRunLoopIteration());
    EXPECT_FALSE(ZRquit);
    EXPECT_EQ(m_log, "other:later;");
    // The wait ended when the message fell due, after 5 seconds; the next step adds the full 2 of
    // ZRmaxwait, which makes 7.
    EXPECT_EQ(m_clock->Seconds(), m_start + 5);

    m_log.clear();
    ZRiconifiedstackcount = 1;
    ZRmaxwait = 2;
    EXPECT_TRUE(ZREngineRunLoopIteration());
    EXPECT_EQ(m_clock->Seconds(), m_start + 7);  // waited the whole ZRmaxwait
    ZRiconifiedstackcount = 0;
    EXPECT_FALSE(ZREngineRunLoopIteration());
    EXPECT_EQ(m_log, "card:send shutDown;");
}

TEST_F(MainLoop, AnOpenStackKeepsItGoingOnlyWithAUserInterface)
{
    struct Case {
        bool noUserInterface;
        bool goesOn;
    };
    static constexpr Case kCases[] = {{false, true}, {true, false}};
    ZRStackList open(true);
    ZRStackList* saved = ZRstacks;
    // The list is a local variable, so the global pointer must be put back before the test
    // returns.
    ZRstacks = &open;
    open.Add(m_stack);
    ZRmaxwait = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "noui " << c.noUserInterface);
        ZRnoui = c.noUserInterface;
        // The case before may have set the quit flag, which would carry over into this one.
        ZRquit = false;
        EXPECT_EQ(ZREngineRunLoopIteration(), c.goesOn);
        EXPECT_EQ(ZRquit, !c.goesOn);
    }
    open.Remove(m_stack);
    ZRstacks = saved;
    ZRnoui = false;
}

TEST_F(MainLoop, ARunningMoveKeepsItGoingUntilItsEndIsHeard)
{
    // Without a user interface open stacks do not count, so the move alone keeps the loop going.
    ZRnoui = true;
    LoggingObject* box = NewObject("box");
    box->SetRect(ZRRectangleSet(0, 0, 10, 10));
    void* block;
    const ZRPoint points[] = {{5, 5}, {105, 5}};
    ASSERT_TRUE(ZRMemoryAllocateCopy(points, sizeof points, &block));
    double duration = 1;
    ASSERT_TRUE(ZRObjectMoveStart(box, static_cast<ZRPoint*>(block), 2, &duration, false));
    ZRmaxwait = 60;
    while (ZREngineRunLoopIteration())
        ;
    EXPECT_EQ(m_log, "box:send moveStopped;card:send shutDown;");
    // The points are centres: a box 10 wide centred on 105 has its left edge at 100.
    EXPECT_EQ(box->GetRect().x, 100);
    // The step's wait ends with the move, as after any other event.
    EXPECT_LT(m_clock->Seconds(), m_start + 2);
    ZRnoui = false;
}

TEST_F(MainLoop, AfterTheWaitTheStepTellsTheTracerAndRestoresTheDefaultStack)
{
    LoggingObject* tracer = NewObject("tracer");
    LoggingObject* other = NewObject("other");
    ZRtracedonetarget.Assign(tracer);
    ZRdefaultstack.Assign(other);
    ZRabortall = true;
    AddEngineMessage(other, "tick", 0);
    EXPECT_TRUE(ZREngineRunLoopIteration());
    // The tick comes first in the log because the tracer is told only after the wait has delivered
    // its messages.
    EXPECT_EQ(m_log, "other:tick;tracer:send traceDone;");
    EXPECT_FALSE(ZRtracedonetarget.IsValid());
    EXPECT_EQ(ZRdefaultstack.Get(), m_stack);
    EXPECT_FALSE(ZRabortall);

    // A tracer that is gone is not told, and the handle is dropped all the same.
    ZRtracedonetarget.Assign(tracer);
    DeleteObject(tracer);
    // Each step needs a message of its own, or the loop would find nothing left and send shutDown.
    AddEngineMessage(other, "tock", 0);
    m_log.clear();
    EXPECT_TRUE(ZREngineRunLoopIteration());
    EXPECT_EQ(m_log, "other:tock;");
}

TEST_F(MainLoop, DeferredWorkServesOnlyTheAskedBitsThatWereSetOnEntry)
{
    // Created directly, not through the fixture's NewObject, because the deferred work below is
    // what deletes it.
    LoggingObject* doomed = new LoggingObject(&m_log, "doomed");
    ZRObjectHandle handle(doomed);
    doomed->LeaveDeletionPool();
    ZRdeferredwork = kZRDeferredWorkRedraw | kZRDeferredWorkDeleteObjects;

    // A redraw leaves the deletion for a later call.
    ZRProcessDeferredWork(kZRDeferredWorkRedraw);
    EXPECT_EQ(ZRdeferredwork, kZRDeferredWorkDeleteObjects);
    EXPECT_TRUE(handle.IsValid());

    // Redraw is asked for again although its bit is already clear; only the deletion is still due.
    // The handle shows that the object went without touching the old pointer.
    ZRProcessDeferredWork(kZRDeferredWorkRedraw | kZRDeferredWorkDeleteObjects);
    EXPECT_EQ(ZRdeferredwork, 0u);
    EXPECT_FALSE(handle.IsValid());
}
