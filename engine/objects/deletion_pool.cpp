// The stack of deletion pools and the object's membership of it. A pool's count is the objects
// whose pool it is, plus one for the younger pool linked to it; a popped pool is marked retired
// and freed when its count reaches 0, dropping its own reference to the older pool in turn. Objects are queued only on live (not retired) pools, which
// are drained when a wait level pushes, pops or flushes. One freed record is kept for reuse.
#include "objects/deletion_pool.h"

#include <cassert>
#include <utility>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "deletion_pool_private.h"
#include "objects/object.h"

struct ZRDeletionPool {
    uint32_t refCount;
    ZRDeletionPool* older;
    ZRObject* queued;  // head of the ring of objects waiting for destruction
    bool retired;
    // Pushes that found no memory for a record; each one's pop only drains this pool.
    uint32_t failedPushes;
};

namespace {

struct Pools {
    ZRDeletionPool* current = nullptr;
    ZRDeletionPool* bottom = nullptr;
    ZRDeletionPool* spare = nullptr;
    uint32_t lockCount = 0;
    uint32_t depth = 0;
    uint32_t records = 0;
    void (*requestWork)(uint32_t work) = nullptr;
};

Pools s_pools;

bool NewRecord(ZRDeletionPool** out)
{
    if (s_pools.spare != nullptr) {
        *out = s_pools.spare;
        s_pools.spare = nullptr;
        **out = ZRDeletionPool{};
        return true;
    }
    if (!ZRMemoryNew(out))
        return false;
    ++s_pools.records;
    return true;
}

void FreeRecord(ZRDeletionPool* pool)
{
    assert(pool->queued == nullptr);
    if (s_pools.spare == nullptr) {
        s_pools.spare = pool;
        return;
    }
    ZRMemoryDelete(pool);
    --s_pools.records;
}

// Frees retired pools nobody refers to, from pool outward.
void RetireWalk(ZRDeletionPool* pool)
{
    while (pool != nullptr && pool->retired && pool->refCount == 0) {
        ZRDeletionPool* older = pool->older;
        FreeRecord(pool);
        if (older != nullptr)
            --older->refCount;
        pool = older;
    }
}

// Destroys every queued object, including those queued by the destructors on the way.
void Drain(ZRDeletionPool* pool)
{
    while (pool->queued != nullptr)
        delete pool->queued->RemoveFrom(pool->queued);
}

// Pops the current pool regardless of the lock.
void PopCurrent()
{
    ZRDeletionPool* old = s_pools.current;
    assert(old != s_pools.bottom);
    Drain(old);
    s_pools.current = old->older;
    --s_pools.depth;
    old->retired = true;
    RetireWalk(old);
    Drain(s_pools.current);
}

ZRDeletionPool* FirstLivePool(ZRDeletionPool* pool)
{
    while (pool->retired)
        pool = pool->older;
    return pool;
}

// The older of two live pools. The live pools are one chain from the current pool to the bottom
// one, so the older is the one that the other reaches through its links.
ZRDeletionPool* OlderLivePool(ZRDeletionPool* a, ZRDeletionPool* b)
{
    for (ZRDeletionPool* pool = a; pool != nullptr; pool = pool->older)
        if (pool == b)
            return b;
    return a;
}

}  // namespace

bool ZRDeletionPoolsInitialize()
{
    assert(s_pools.bottom == nullptr);
    ZRDeletionPool* bottom = nullptr;
    ZRDeletionPool* first = nullptr;
    if (!NewRecord(&bottom))
        return false;
    if (!NewRecord(&first)) {
        ZRMemoryDelete(bottom);
        --s_pools.records;
        return false;
    }
    // One reference is the engine's own, so the bottom pool is never freed while it runs; the
    // other is the first pool's link.
    bottom->refCount = 2;
    first->older = bottom;
    s_pools.bottom = bottom;
    s_pools.current = first;
    s_pools.depth = 2;
    return true;
}

void ZRDeletionPoolsFinalize()
{
    while (s_pools.current != s_pools.bottom)
        PopCurrent();
    Drain(s_pools.bottom);
    // Only the engine's own reference may be left; anything more is an object still alive.
    assert(s_pools.bottom->refCount == 1);
    ZRMemoryDelete(s_pools.bottom);
    ZRMemoryDelete(s_pools.spare);
    s_pools = Pools{.requestWork = s_pools.requestWork};
}

void ZRDeletionPoolsLock()
{
    ++s_pools.lockCount;
}

void ZRDeletionPoolsUnlock()
{
    assert(s_pools.lockCount > 0);
    --s_pools.lockCount;
}

void ZRDeletionPoolPush(bool dispatching)
{
    if (s_pools.lockCount > 0 || !dispatching)
        return;
    ZRDeletionPool* current = s_pools.current;
    Drain(current);
    ZRDeletionPool* pool = nullptr;
    if (!NewRecord(&pool)) {
        // The wait runs on the current pool; its pop must then leave the stack as it is.
        ZRErrorReset();
        ++current->failedPushes;
        return;
    }
    pool->older = current;
    ++current->refCount;
    s_pools.current = pool;
    ++s_pools.depth;
}

void ZRDeletionPoolPop(bool dispatching)
{
    if (s_pools.lockCount > 0 || !dispatching)
        return;
    if (s_pools.current->failedPushes > 0) {
        --s_pools.current->failedPushes;
        Drain(s_pools.current);
        return;
    }
    PopCurrent();
}

void ZRDeletionPoolsFlush()
{
    if (s_pools.lockCount == 0)
        Drain(s_pools.current);
}

void ZRDeletionPoolRelease(ZRDeletionPool* pool)
{
    assert(pool->refCount > 0);
    --pool->refCount;
    RetireWalk(pool);
}

void ZRDeletionPoolsSetDeferredWorkRequest(void (*request)(uint32_t work))
{
    s_pools.requestWork = request;
}

uint32_t ZRDeletionPoolsGetDepth()
{
    return s_pools.depth;
}

uint32_t ZRDeletionPoolsTestingRecordCount()
{
    return s_pools.records;
}

bool ZRDeletionPoolsTestingHasSpare()
{
    return s_pools.spare != nullptr;
}

void ZRObject::JoinDeletionPool()
{
    assert(s_pools.current != nullptr);
    m_pool = s_pools.current;
    ++m_pool->refCount;
    m_internalFlags &= uint8_t(~kZRObjectInternalMessageRunning);
}

void ZRObject::LeaveDeletionPool()
{
    if (m_pool == nullptr)
        return;
    // A linked node would drag its whole ring into the deletion ring.
    assert(IsAlone());
    // The live pool is found before the reference goes, since releasing may free m_pool.
    ZRDeletionPool* target = FirstLivePool(m_pool);
    OutlastRunningMessages(&target);
    ZRDeletionPoolRelease(std::exchange(m_pool, nullptr));
    AppendTo(target->queued);
    if (target == s_pools.current && s_pools.requestWork != nullptr)
        s_pools.requestWork(kZRDeferredWorkDeleteObjects);
}

void ZRObject::OutlastRunningMessages(ZRDeletionPool** pool) const
{
    if ((m_internalFlags & kZRObjectInternalMessageRunning) == 0 || m_pool == nullptr)
        return;
    // A message to the object runs at the level of its first live pool or a younger one, and no
    // wait retires that pool while the message runs; the pool below it outlasts the message,
    // whereas the first live pool may be the current one, which a flush drains meanwhile.
    ZRDeletionPool* outlasting = FirstLivePool(m_pool);
    if (outlasting->older != nullptr)
        outlasting = outlasting->older;
    *pool = OlderLivePool(*pool, outlasting);
}
