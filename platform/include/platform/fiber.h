// Fibers: machine stacks of a chosen size that one thread switches between explicitly, so that the
// engine can run on a stack whose size scripts choose and change while it runs. Only one fiber of
// a thread runs at a time and control passes only at ZRPlatformFiberSwitch. A fiber's body runs
// once; when it returns, the fiber switches for good to the fiber that first switched to it, and
// must then be deleted. Linux implementation: platform/linux/fiber_ucontext.cpp (ucontext over
// mmap'd stacks with a guard page below, each switch told to the sanitizers).
#pragma once
#include <cstddef>

using ZRPlatformFiber = struct ZRPlatformFiberRecord*;
using ZRPlatformFiberBody = void (*)(void* parameter);

// Makes the calling thread's own stack a fiber, so that it can switch to others and be switched
// back to. False, with out-of-memory pending, when the record cannot be allocated.
bool ZRPlatformFiberConvertThread(ZRPlatformFiber* out);

// Makes a fiber whose stack holds stackSize bytes (rounded up to whole pages), with an
// inaccessible page below it so that running off its end faults instead of overwriting memory.
// It starts running body(parameter) at its first switch. False, with an error pending, when the
// stack cannot be made (also for a size above the test limit).
bool ZRPlatformFiberCreate(size_t stackSize, ZRPlatformFiberBody body, void* parameter, ZRPlatformFiber* out);

// Suspends the running fiber and resumes fiber where it stopped (or starts it). Returns when some
// fiber switches back to the caller.
void ZRPlatformFiberSwitch(ZRPlatformFiber fiber);

// Frees a fiber that is not running: its stack, or, for the thread's own fiber, only the record.
// Null is ignored.
void ZRPlatformFiberDelete(ZRPlatformFiber fiber);

// The usable stack size of a fiber in bytes (0 for the thread's own fiber).
size_t ZRPlatformFiberGetStackSize(ZRPlatformFiber fiber);

// Tests: ZRPlatformFiberCreate refuses every size above limit (0: no limit), as a machine that
// cannot reserve such a stack would.
void ZRPlatformFiberSetSizeLimitForTesting(size_t limit);
