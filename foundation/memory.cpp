// The foundation's memory functions over the C heap. Every failure raises the preallocated
// out-of-memory error, which needs no memory itself. Tests can make the Nth allocation from now
// fail (foundation/testing.h) to check that each caller fails cleanly.
#include "foundation/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/error.h"
#include "foundation/testing.h"
#include "memory_private.h"
#include "system/system_private.h"

namespace {

uint64_t s_failCountdown = 0;  // 0: off; else the allocation that fails, counted from 1

// True when the allocation about to be made is the one a test asked to fail.
bool InjectedFailure()
{
    if (s_failCountdown == 0) [[likely]]
        return false;
    return --s_failCountdown == 0;
}

// Blocks this large are mapped on their own; touching them page by page costs a fault per 4 KB,
// so they are offered to the system's large pages.
constexpr size_t kLargeBlock = size_t(4) << 20;

void AdviseIfLarge(void* block, size_t size)
{
    if (size >= kLargeBlock)
        ZRSAdviseHugePages(block, size);
}

// Large blocks are mapped on their own, from 1 MB on in whole 2 MB pages. Freed ones wait here for
// a request of the same rounded size, so that tables made anew and grown again reuse pages already
// there instead of having the system fault in and clear fresh ones (which costs more than filling
// the table); the bounds keep what waits small.
constexpr size_t kPage = size_t(4) << 10;
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLargePagesFrom = size_t(1) << 20;
constexpr size_t kKeptLargeBytes = size_t(16) << 20;
constexpr size_t kKeptLargeBlocks = 16;

struct KeptLarge {
    void* block;
    size_t size;
};

std::mutex s_keptLock;
KeptLarge s_kept[kKeptLargeBlocks];
size_t s_keptCount = 0;
size_t s_keptBytes = 0;

size_t LargeSize(size_t size)
{
    const size_t unit = size >= kLargePagesFrom ? kLargePage : kPage;
    return (size + unit - 1) & ~(unit - 1);
}

// A kept block of exactly rounded bytes, taken off the list; null when none waits.
void* TakeKept(size_t rounded)
{
    std::lock_guard<std::mutex> lock(s_keptLock);
    for (size_t i = 0; i < s_keptCount; ++i) {
        if (s_kept[i].size != rounded)
            continue;
        void* block = s_kept[i].block;
        s_kept[i] = s_kept[--s_keptCount];
        s_keptBytes -= rounded;
        return block;
    }
    return nullptr;
}

bool Keep(void* block, size_t rounded)
{
    std::lock_guard<std::mutex> lock(s_keptLock);
    if (s_keptCount == kKeptLargeBlocks || s_keptBytes + rounded > kKeptLargeBytes)
        return false;
    s_kept[s_keptCount++] = {block, rounded};
    s_keptBytes += rounded;
    return true;
}

// A block of size bytes for a table (freed with free) that starts on a large-page boundary and is
// offered large pages before anything touches it; the caller clears what it needs cleared. Tables
// are filled all over, and this system faults memory in far faster by large pages than by small
// ones; calloc would hand out a block that straddles large pages, or one already cleared page by
// page.
bool NewLargePageTable(size_t size, void** out)
{
    const size_t rounded = LargeSize(size);
    void* block = InjectedFailure() ? nullptr : std::aligned_alloc(kLargePage, rounded);
    if (block == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    ZRSAdviseHugePages(block, rounded);
    *out = block;
    return true;
}

// The bytes a block of the array helpers grows into when it must move. A run of small growths
// (one element pushed at a time) would otherwise copy the whole block at every step: a block
// growing by less than half its size gets half again, so the moves cost a constant per element.
// A table that doubles gets what it asked for.
size_t GrownRoom(size_t oldSize, size_t newSize)
{
    const size_t geometric = oldSize + oldSize / 2;
    return newSize < geometric ? geometric : newSize;
}

}  // namespace

void ZRTestingFailAllocation(uint64_t nth)
{
    s_failCountdown = nth;
}

bool ZRTestingAllocationFailurePending()
{
    return s_failCountdown != 0;
}

bool ZRMemoryAllocate(size_t size, void** out)
{
    void* block = InjectedFailure() ? nullptr : std::malloc(size == 0 ? 4 : size);
    if (block == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    AdviseIfLarge(block, size);
    *out = block;
    return true;
}

bool ZRMemoryAllocateAligned(size_t size, size_t alignment, void** out)
{
    void* block = InjectedFailure() ? nullptr : std::aligned_alloc(alignment, size);
    if (block == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    *out = block;
    return true;
}

bool ZRMemoryAllocateCopy(const void* source, size_t size, void** out)
{
    void* block = nullptr;
    if (!ZRMemoryAllocate(size, &block))
        return false;
    if (size != 0)
        std::memcpy(block, source, size);
    *out = block;
    return true;
}

bool ZRMemoryReallocate(void* block, size_t newSize, void** out)
{
    void* resized = InjectedFailure() ? nullptr : std::realloc(block, newSize == 0 ? 4 : newSize);
    if (resized == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    *out = resized;
    return true;
}

void ZRMemoryDeallocate(void* block)
{
    std::free(block);
}

bool ZRMemoryNew(size_t size, void** out)
{
    void* block = InjectedFailure() ? nullptr : std::calloc(1, size == 0 ? 4 : size);
    if (block == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    AdviseIfLarge(block, size);
    *out = block;
    return true;
}

void ZRMemoryDelete(void* block)
{
    std::free(block);
}

void* ZRMemoryNewLarge(size_t size)
{
    bool cleared = false;
    void* block = ZRMemoryNewLargeUncleared(size, &cleared);
    if (block != nullptr && !cleared)
        std::memset(block, 0, size);  // the bytes asked for; the rest of the block is not the caller's
    return block;
}

void* ZRMemoryNewLargeUncleared(size_t size, bool* cleared)
{
    if (InjectedFailure() || size > SIZE_MAX - 2 * kLargePage) [[unlikely]]
        return nullptr;
    const size_t rounded = LargeSize(size == 0 ? 1 : size);
    if (void* block = TakeKept(rounded)) {
        *cleared = false;
        return block;
    }
    *cleared = true;  // fresh pages read as zero
    return ZRSMapPages(rounded, rounded >= kLargePagesFrom);
}

void ZRMemoryDeleteLarge(void* block, size_t size)
{
    if (block == nullptr)
        return;
    const size_t rounded = LargeSize(size == 0 ? 1 : size);
    if (!Keep(block, rounded))
        ZRSUnmapPages(block, rounded);
}

void ZRMemoryClearSecure(void* block, size_t size)
{
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

bool ZRMemoryNewArrayWithCount(uint32_t count, size_t elementSize, void** block, uint32_t* outCount)
{
    if (!ZRMemoryNewArray(count, elementSize, block))
        return false;
    *outCount = count;
    return true;
}

bool ZRMemoryNewArray(uint32_t count, size_t elementSize, void** block)
{
    if (elementSize != 0 && count > SIZE_MAX / elementSize) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    const size_t size = count * elementSize;
    if (size < kLargePagesFrom)
        return ZRMemoryNew(size, block);
    if (!NewLargePageTable(size, block))
        return false;
    std::memset(*block, 0, size);
    return true;
}

bool ZRMemoryResizeArray(uint32_t newCount, size_t elementSize, void** block, uint32_t* count)
{
    if (elementSize != 0 && newCount > SIZE_MAX / elementSize) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    const size_t oldSize = size_t(*count) * elementSize, newSize = size_t(newCount) * elementSize;
    if (newCount <= *count) {
        void* resized = nullptr;
        if (!ZRMemoryReallocate(*block, newSize, &resized))
            return false;
        *block = resized;
        *count = newCount;
        return true;
    }
    // The room the block already has past its count (what the allocator handed out beyond the
    // request, or what an earlier growth set aside) takes the growth without moving anything.
    if (*block != nullptr && malloc_usable_size(*block) >= newSize) {
        std::memset(static_cast<char*>(*block) + oldSize, 0, newSize - oldSize);
        *count = newCount;
        return true;
    }
    const size_t room = GrownRoom(oldSize, newSize);
    void* grown = nullptr;
    if (room >= kLargePagesFrom) {
        // A large table moves into a new block of large pages: growing it by realloc would fault
        // the new pages in one small page at a time, which costs far more than the copy.
        if (!NewLargePageTable(room, &grown))
            return false;
        if (oldSize != 0)
            std::memcpy(grown, *block, oldSize);
        std::free(*block);
    } else if (!ZRMemoryReallocate(*block, room, &grown)) {
        return false;
    }
    std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    *block = grown;
    *count = newCount;
    return true;
}

void ZRMemoryDeleteArray(void* block)
{
    std::free(block);
}
