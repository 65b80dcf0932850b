// Element-array helpers of the foundation's modules: zero-filled arrays of count elements whose
// count the caller keeps as an unsigned 32-bit value beside the pointer; and a guard for the
// allocations whose failure changes nothing a caller must hear of.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/value.h"


// An uninitialised block of size bytes (a multiple of alignment, a power of two) at an address
// that is a multiple of alignment; freed with ZRMemoryDeallocate.
bool ZRMemoryAllocateAligned(size_t size, size_t alignment, void** out);

bool ZRMemoryNewArrayWithCount(uint32_t count, size_t elementSize, void** block, uint32_t* outCount);
bool ZRMemoryNewArray(uint32_t count, size_t elementSize, void** block);
// Reallocates to newCount elements, zero-filling those beyond the old count. A growth stays in
// the block when its room holds it; a block that must move gets room to spare, so growing one
// element at a time costs a constant per element. On failure the error is pending and block and
// count are unchanged.
bool ZRMemoryResizeArray(uint32_t newCount, size_t elementSize, void** block, uint32_t* count);
void ZRMemoryDeleteArray(void* block);

template <typename T>
inline bool ZRMemoryNewArray(uint32_t count, T** block)
{
    return ZRMemoryNewArray(count, sizeof(T), reinterpret_cast<void**>(block));
}
template <typename T>
inline bool ZRMemoryResizeArray(uint32_t newCount, T** block, uint32_t* count)
{
    return ZRMemoryResizeArray(newCount, sizeof(T), reinterpret_cast<void**>(block), count);
}

// Runs an allocation whose failure the caller may ignore, such as shrinking a table: on failure
// the out-of-memory error it raised is dropped and whatever error was pending before is pending
// again. Returns whether the allocation succeeded.
template <typename Allocation>
inline bool ZRMemoryTryOptional(Allocation allocate)
{
    ZRErrorRef earlier = nullptr;
    bool hadEarlier = ZRErrorCatch(&earlier);
    bool done = allocate();
    if (!done)
        ZRErrorReset();
    if (hadEarlier) {
        ZRErrorThrow(earlier);
        ZRValueRelease(earlier);
    }
    return done;
}
