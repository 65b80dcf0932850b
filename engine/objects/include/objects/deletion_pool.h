// Deferred deletion. An object is never destroyed while a handler that involves it may still run:
// deleting queues it on a deletion pool, and the pool destroys it when drained. Pools form a stack
// that grows by one each time a wait loop that dispatches events starts and shrinks when it
// returns; each object belongs to the pool current when it was made, and a deleted object is
// queued on its pool, or on the nearest older pool still live once its own was popped. A popped
// pool is retired and freed only when no object and no younger pool refers to it any more.
// Everything runs on the main thread.
#pragma once
#include <cstdint>

struct ZRDeletionPool;

// The bit of the engine's deferred-work mask that asks for ZRDeletionPoolsFlush.
constexpr uint32_t kZRDeferredWorkDeleteObjects = 4;

// Makes the bottom pool, which lives until ZRDeletionPoolsFinalize, and the first current pool
// above it. False, with out-of-memory pending, when they cannot be made.
bool ZRDeletionPoolsInitialize();
// Pops every pool down to the bottom one, destroys everything queued on the way, and frees the
// pools. Every object must have been destroyed or queued by then.
void ZRDeletionPoolsFinalize();

// While locked (the count is above zero), pushing, popping and flushing do nothing.
void ZRDeletionPoolsLock();
void ZRDeletionPoolsUnlock();

// Called when a wait loop starts: with dispatching true (and unlocked), destroys what the current
// pool holds and makes a fresh pool current. When no record can be allocated the current pool
// stays current, and the matching pop only drains it.
void ZRDeletionPoolPush(bool dispatching);
// Called when that wait loop ends, with the same flag: destroys what the current pool holds,
// retires it, makes the older pool current and destroys what that one holds.
void ZRDeletionPoolPop(bool dispatching);
// Destroys everything queued on the current pool (the engine's deferred work for
// kZRDeferredWorkDeleteObjects).
void ZRDeletionPoolsFlush();

// Drops one reference to a pool; retired pools nobody refers to any more are freed (one record
// is kept for reuse), each dropping its reference to the pool below.
void ZRDeletionPoolRelease(ZRDeletionPool* pool);

// Sets the function that raises bits of the engine's deferred-work mask; queuing an object on
// the current pool raises kZRDeferredWorkDeleteObjects through it. Without one (null) such
// objects wait for the next push, pop or flush.
void ZRDeletionPoolsSetDeferredWorkRequest(void (*request)(uint32_t work));

// The number of pools on the stack, the bottom one included (0 before initialisation).
uint32_t ZRDeletionPoolsGetDepth();
