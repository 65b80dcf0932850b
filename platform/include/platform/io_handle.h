// The engine's byte stream: every stack file, text or binary file, pipe, capsule section and
// buffer in memory is read and written through a ZRIOHandle. The host layer's files implement it
// here; memory and custom handles come from the storage room. Handles report failure through
// their boolean results and never raise errors: end of data shows in IsExhausted. Handles are
// made from the foundation's memory and destroyed only by Close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/memory.h"

// Where a seek counts from: any positive origin counts from the start.
enum ZRIOSeekOrigin : int32_t {
    kZRIOSeekFromEnd = -1,
    kZRIOSeekFromCurrent = 0,
    kZRIOSeekFromStart = 1,
};

class ZRIOHandle {
public:
    ZRIOHandle(const ZRIOHandle&) = delete;
    ZRIOHandle& operator=(const ZRIOHandle&) = delete;

    static void* operator new(size_t size, const std::nothrow_t&) noexcept
    {
        void* block;
        return ZRMemoryAllocate(size, &block) ? block : nullptr;
    }
    static void operator delete(void* block) noexcept { ZRMemoryDeallocate(block); }

    // Releases what the handle holds and destroys it.
    virtual void Close() = 0;
    // True when the last read was cut short by the end of the content.
    virtual bool IsExhausted() = 0;
    // Reads up to count bytes; *outRead says how many arrived (set on failure too).
    virtual bool Read(void* buffer, uint64_t count, uint64_t* outRead) = 0;
    // Writes all count bytes or fails.
    virtual bool Write(const void* bytes, uint64_t count) = 0;
    virtual bool Seek(int64_t offset, int32_t origin) = 0;
    // Makes the current position the end.
    virtual bool Truncate() = 0;
    virtual bool Sync() = 0;
    virtual bool Flush() = 0;
    // Steps back over the byte just read, so that the next read delivers it again.
    virtual bool PutBack(uint8_t byte) = 0;
    virtual uint64_t Tell() = 0;
    // The handle's bytes when it holds them in memory, else null; valid until the next write.
    virtual void* GetFilePointer() = 0;
    virtual uint64_t GetFileSize() = 0;
    // Hands the handle's buffer (foundation memory, the caller frees it) and its length to the
    // caller and leaves the handle empty.
    virtual bool TakeBuffer(void** outBuffer, uint64_t* outLength) = 0;
    // Shows the bytes the handle holds beyond its position without taking them (reading ahead
    // first when it holds none), so a reader can find where to stop before it reads; *outCount is
    // 0 at the end, or, on a stream whose writer may still bring more (a pipe), while nothing
    // has come yet. False for handles that keep no such bytes.
    virtual bool Peek(const uint8_t** outBytes, uint64_t* outCount)
    {
        (void)outBytes;
        (void)outCount;
        return false;
    }
    // Blocks until a read would bring bytes or the end, or until the monotonic clock passes
    // deadlineMicros. False for handles whose reads never wait for a writer (the caller then
    // sleeps its own step).
    virtual bool WaitForBytes(uint64_t deadlineMicros)
    {
        (void)deadlineMicros;
        return false;
    }

protected:
    ZRIOHandle() = default;
    virtual ~ZRIOHandle() = default;
};
