// Deferred deletion: objects deleted from their own handlers outlive the handler, a second delete
// frees once, pools drain at the right wait level, the lock and non-dispatching waits leave the
// stack alone, retired records are freed with one kept for reuse, and a failed push keeps the
// stack balanced. A group deleted while a message to a member runs outlasts the message, since the
// member goes with it.
#include <gtest/gtest.h>

#include "controls/button.h"
#include "controls/group.h"
#include "deletion_pool_private.h"
#include "foundation/error.h"
#include "foundation/testing.h"
#include "object_fixture.h"

namespace {

uint32_t s_requestedWork = 0;

void RequestWork(uint32_t work)
{
    s_requestedWork |= work;
}

class DeletionPoolTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        s_requestedWork = 0;
        ZRDeletionPoolsSetDeferredWorkRequest(RequestWork);
    }
};

// A message to the object around which the object's handler deletes it.
void DeleteFromOwnHandler(ZRObject* object)
{
    bool began = object->BeginMessage();
    ASSERT_TRUE(began);
    object->BeginHandler();
    object->DetachPool(false);
    EXPECT_EQ(object->GetDeletionPool(), nullptr);
    ZRDeletionPoolsFlush();
    EXPECT_TRUE(object->GetHandle().IsValid()) << "destroyed while its handler runs";
    object->EndHandler();
    object->EndMessage(began);
}

TEST_F(DeletionPoolTest, DeletedInOwnHandlerLivesUntilOuterPoolDrains)
{
    int destroyed = 0;
    ZRDeletionPoolPush(true);  // a dispatching wait
    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    ZRObjectHandle handle(object);
    DeleteFromOwnHandler(object);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(handle.IsValid());
    // The wait level ends: the pool one older than the object's own is drained.
    ZRDeletionPoolPop(true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(DeletionPoolTest, SecondDeleteFreesOnce)
{
    int destroyed = 0;
    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    ZRObjectHandle handle(object);
    object->DetachPool(false);
    object->LeaveDeletionPool();
    EXPECT_EQ(s_requestedWork, kZRDeferredWorkDeleteObjects);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle.IsValid());
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(DeletionPoolTest, DeletedFromAnotherHandlerGoesAtNextFlush)
{
    int destroyed = 0;
    auto* sender = new TestObject(kZRObjectTypeCard);
    auto* victim = new TestObject(kZRObjectTypeButton, &destroyed);
    bool began = sender->BeginMessage();
    victim->DetachPool(false);
    EXPECT_EQ(s_requestedWork, kZRDeferredWorkDeleteObjects);
    sender->EndMessage(began);
    EXPECT_EQ(destroyed, 0);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 1);
    delete sender;
}

TEST_F(DeletionPoolTest, ObjectOfFirstPoolDeletedInOwnHandlerWaitsForBottomPool)
{
    int destroyed = 0;
    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    ZRObjectHandle handle(object);
    DeleteFromOwnHandler(object);
    EXPECT_EQ(s_requestedWork, 0u);
    ZRDeletionPoolPush(true);
    ZRDeletionPoolPop(true);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 0);
    ZRDeletionPoolsFinalize();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle.IsValid());
    ASSERT_TRUE(ZRDeletionPoolsInitialize());
}

TEST_F(DeletionPoolTest, ObjectOfAnEndedWaitLevelDeletedInOwnHandlerLivesUntilTheLevelBelowEnds)
{
    int destroyed = 0;
    ZRDeletionPoolPush(true);  // the main loop's wait
    ZRDeletionPoolPush(true);  // a modal wait, in which the object is made
    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    ZRObjectHandle handle(object);
    ZRDeletionPoolPop(true);  // the object's own pool is retired
    // Its handler runs at the main loop's level, whose pool a flush drains.
    DeleteFromOwnHandler(object);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 0);
    ZRDeletionPoolPop(true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(DeletionPoolTest, NestedMessagesMarkOnce)
{
    // The inner message's end must not unmark the object while the outer message still runs.
    int destroyed = 0;
    ZRDeletionPoolPush(true);  // a dispatching wait
    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    ZRObjectHandle handle(object);
    bool outer = object->BeginMessage();
    EXPECT_TRUE(outer);
    bool inner = object->BeginMessage();
    EXPECT_FALSE(inner);  // a message to it is already running
    object->EndMessage(inner);
    EXPECT_NE(object->GetInternalFlags() & kZRObjectInternalMessageRunning, 0);
    object->DetachPool(false);
    EXPECT_EQ(s_requestedWork, 0u) << "queued on the current pool";
    ZRDeletionPoolsFlush();
    EXPECT_TRUE(handle.IsValid()) << "destroyed while the outer message runs";
    object->EndMessage(outer);
    EXPECT_EQ(object->GetInternalFlags() & kZRObjectInternalMessageRunning, 0);
    ZRDeletionPoolPop(true);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(DeletionPoolTest, AnObjectDeletedOutsideAnyMessageToItGoesAtTheNextFlush)
{
    // The mark is gone once the message returns: a later delete no longer waits for an outer pool.
    int destroyed = 0;
    ZRDeletionPoolPush(true);
    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    object->EndMessage(object->BeginMessage());
    object->DetachPool(false);
    EXPECT_EQ(s_requestedWork, kZRDeferredWorkDeleteObjects);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 1);
    ZRDeletionPoolPop(true);
}

TEST_F(DeletionPoolTest, WaitsThatDoNotDispatchAndLockedPoolsChangeNothing)
{
    int destroyed = 0;
    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    object->DetachPool(false);
    const uint32_t depth = ZRDeletionPoolsGetDepth();
    EXPECT_EQ(depth, 2u);

    ZRDeletionPoolPush(false);
    ZRDeletionPoolPop(false);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), depth);

    ZRDeletionPoolsLock();
    ZRDeletionPoolPush(true);
    ZRDeletionPoolsFlush();
    ZRDeletionPoolPop(true);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), depth);
    ZRDeletionPoolsUnlock();

    ZRDeletionPoolPush(true);  // drains the pool it covers
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), depth + 1);
    ZRDeletionPoolPop(true);
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), depth);
}

TEST_F(DeletionPoolTest, RetiredRecordsAreFreedKeepingOneSpare)
{
    EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 2u);
    ZRDeletionPoolPush(true);
    ZRDeletionPoolPush(true);
    auto* inner = new TestObject(kZRObjectTypeButton);  // belongs to the innermost pool
    ZRDeletionPoolPush(true);
    EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 5u);
    EXPECT_FALSE(ZRDeletionPoolsTestingHasSpare());

    ZRDeletionPoolPop(true);  // nobody refers to it: becomes the spare
    EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 5u);
    EXPECT_TRUE(ZRDeletionPoolsTestingHasSpare());
    ZRDeletionPoolPop(true);  // inner still refers to it: retired but kept
    EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 5u);
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), 3u);

    // Queuing inner drops the last reference; the walk goes on to the live pool, and the freed
    // record is not kept, as a spare exists.
    ZRObjectHandle handle(inner);
    inner->DetachPool(false);
    EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 4u);
    EXPECT_TRUE(handle.IsValid());
    ZRDeletionPoolPop(true);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 3u);

    // The spare is reused by the next push.
    ZRDeletionPoolPush(true);
    EXPECT_FALSE(ZRDeletionPoolsTestingHasSpare());
    EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 3u);
    ZRDeletionPoolPop(true);
}

TEST_F(DeletionPoolTest, PushWithoutMemoryKeepsTheStackBalanced)
{
    int destroyed = 0;
    ZRTestingFailAllocation(1);
    ZRDeletionPoolPush(true);
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), 2u);
    ZRDeletionPoolPush(true);  // this one gets its record
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), 3u);
    ZRDeletionPoolPop(true);
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), 2u);

    auto* object = new TestObject(kZRObjectTypeButton, &destroyed);
    object->DetachPool(false);
    ZRDeletionPoolPop(true);  // the failed push's pop only drains
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ZRDeletionPoolsGetDepth(), 2u);
}

TEST_F(DeletionPoolTest, InitializeWithoutMemory)
{
    ZRDeletionPoolsFinalize();
    for (uint64_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ZRTestingFailAllocation(n);
        EXPECT_FALSE(ZRDeletionPoolsInitialize());
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        EXPECT_EQ(ZRDeletionPoolsTestingRecordCount(), 0u);
    }
    ASSERT_TRUE(ZRDeletionPoolsInitialize());
}

// An object whose destruction queues another one, as an owner may queue what it holds.
class Chaining : public TestObject {
public:
    Chaining(int* destroyed, ZRObject* next) : TestObject(kZRObjectTypeButton, destroyed), m_next(next) {}
    ~Chaining() override
    {
        if (m_next != nullptr)
            m_next->DetachPool(false);
    }

private:
    ZRObject* m_next;
};

TEST_F(DeletionPoolTest, DestructorsMayQueueMoreObjects)
{
    int destroyed = 0;
    auto* last = new TestObject(kZRObjectTypeButton, &destroyed);
    auto* middle = new Chaining(&destroyed, last);
    auto* first = new Chaining(&destroyed, middle);
    first->DetachPool(false);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(destroyed, 3);
}

}  // namespace

TEST_F(DeletionPoolTest, AGroupDeletedWhileAMembersMessageRunsOutlastsTheMessage)
{
    // The member is made in the main loop's wait and its message runs there; the group is made in
    // that wait too, or in a wait that the member's handler runs. Either way a wait the handler
    // runs after deleting the group destroys neither of them.
    for (const bool groupMadeInTheHandlersWait : {false, true}) {
        SCOPED_TRACE(groupMadeInTheHandlersWait ? "group made in the handler's wait" : "group made with the member");
        ZRDeletionPoolPush(true);  // the main loop's wait
        auto* member = new ZRButton();
        ZRObjectHandle memberHandle(member);
        const bool began = member->BeginMessage();
        ASSERT_TRUE(began);
        if (groupMadeInTheHandlersWait)
            ZRDeletionPoolPush(true);
        auto* group = new ZRGroup();
        ZRObjectHandle groupHandle(group);
        group->AddControl(member);
        group->DetachPool(false);
        ZRDeletionPoolsFlush();
        ZRDeletionPoolPush(true);  // the handler waits with messages
        ZRDeletionPoolPop(true);
        if (groupMadeInTheHandlersWait)
            ZRDeletionPoolPop(true);
        EXPECT_TRUE(memberHandle.IsValid()) << "the member went while its message ran";
        EXPECT_TRUE(groupHandle.IsValid());
        member->EndMessage(began);
        ZRDeletionPoolPop(true);  // the main loop's wait ends
        EXPECT_FALSE(groupHandle.IsValid());
        EXPECT_FALSE(memberHandle.IsValid());
    }
}
