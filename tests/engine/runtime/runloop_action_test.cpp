// Run-loop actions: counted registration, removal, and callbacks that remove actions while the
// walk runs.
#include <gtest/gtest.h>

#include <utility>

#include "foundation/error.h"
#include "foundation/testing.h"
#include "runloop_fixture.h"

namespace {

class RunloopActions : public RunloopTest {};

struct Counter {
    int calls = 0;
    ZRUIContext* screen = nullptr;
    ZRRunloopAction* victim = nullptr;  // removed by the callback when set
};

void Count(void* context)
{
    Counter* counter = static_cast<Counter*>(context);
    ++counter->calls;
    if (counter->victim != nullptr)
        counter->screen->RemoveRunloopAction(std::exchange(counter->victim, nullptr));
}

}  // namespace

TEST_F(RunloopActions, RegisteredTwiceRunsOncePerPassAndNeedsTwoRemovals)
{
    Counter counter;
    ZRRunloopAction* first;
    ZRRunloopAction* second;
    ASSERT_TRUE(m_screen->AddRunloopAction(Count, &counter, &first));
    ASSERT_TRUE(m_screen->AddRunloopAction(Count, &counter, &second));
    EXPECT_EQ(first, second);
    m_screen->RunRunloopActions();
    EXPECT_EQ(counter.calls, 1);
    m_screen->RemoveRunloopAction(first);
    m_screen->RunRunloopActions();
    EXPECT_EQ(counter.calls, 2);
    m_screen->RemoveRunloopAction(second);
    m_screen->RunRunloopActions();
    EXPECT_EQ(counter.calls, 2);
    m_screen->RemoveRunloopAction(nullptr);
}

TEST_F(RunloopActions, OtherContextsAreOtherActionsRunNewestFirst)
{
    static std::string order;
    order.clear();
    ZRRunloopAction* a;
    ZRRunloopAction* b;
    static const char kA = 'a', kB = 'b';
    auto append = [](void* context) { order += *static_cast<const char*>(context); };
    ASSERT_TRUE(m_screen->AddRunloopAction(append, const_cast<char*>(&kA), &a));
    ASSERT_TRUE(m_screen->AddRunloopAction(append, const_cast<char*>(&kB), &b));
    EXPECT_NE(a, b);
    m_screen->RunRunloopActions();
    EXPECT_EQ(order, "ba");
}

TEST_F(RunloopActions, ACallbackMayRemoveItselfOrTheActionAfterIt)
{
    // Newest first: registered second means called first.
    Counter later, sooner;
    ZRRunloopAction* laterAction;
    ZRRunloopAction* soonerAction;
    ASSERT_TRUE(m_screen->AddRunloopAction(Count, &later, &laterAction));
    ASSERT_TRUE(m_screen->AddRunloopAction(Count, &sooner, &soonerAction));
    sooner.screen = m_screen;
    sooner.victim = laterAction;  // the action the walk visits next
    m_screen->RunRunloopActions();
    EXPECT_EQ(sooner.calls, 1);
    EXPECT_EQ(later.calls, 0);  // removed before its turn: not called, and freed after the walk

    sooner.victim = soonerAction;  // now itself
    m_screen->RunRunloopActions();
    m_screen->RunRunloopActions();
    EXPECT_EQ(sooner.calls, 2);
}

TEST_F(RunloopActions, AnActionRemovedBeforeANestedWalkIsNotCalledByIt)
{
    // A callback removes the action the walk visits next, then waits: the nested wait's walk
    // must not call it either, since its owner may have let its context go.
    struct Nesting {
        ZRUIContext* screen;
        ZRRunloopAction* victim;
        bool nested = false;
    };
    Counter removed;
    ZRRunloopAction* removedAction;
    ZRRunloopAction* nestingAction;
    ASSERT_TRUE(m_screen->AddRunloopAction(Count, &removed, &removedAction));
    Nesting nesting{m_screen, removedAction};
    auto nest = [](void* context) {
        Nesting* nesting = static_cast<Nesting*>(context);
        if (std::exchange(nesting->nested, true))
            return;
        nesting->screen->RemoveRunloopAction(nesting->victim);
        nesting->screen->RunRunloopActions();
    };
    ASSERT_TRUE(m_screen->AddRunloopAction(nest, &nesting, &nestingAction));
    m_screen->RunRunloopActions();
    EXPECT_EQ(removed.calls, 0);
    m_screen->RemoveRunloopAction(nestingAction);
}

TEST_F(RunloopActions, AllocationFailureRegistersNothing)
{
    Counter counter;
    ZRRunloopAction* action = nullptr;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(m_screen->AddRunloopAction(Count, &counter, &action));
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(action, nullptr);
    m_screen->RunRunloopActions();
    EXPECT_EQ(counter.calls, 0);
}
