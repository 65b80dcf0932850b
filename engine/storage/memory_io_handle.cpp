// Memory handles: readers over borrowed bytes and writers over a buffer of their own. A reader
// never writes, truncates or frees; a writer's buffer may move when it grows, so a file pointer
// taken from it lasts until the next write.
#include "memory_io_handle.h"

#include <bit>
#include <cstring>

#include "foundation/memory.h"
#include "storage/io_handle.h"

// Implements a byte stream in memory, either over bytes supplied by the caller or in a buffer that
// grows as it is written. Both kinds share one position, which reads, writes and seeks move and
// which never passes the length; reading relies on that when it subtracts. The borrowed flag
// decides who owns the bytes and makes every changing operation fail on a reader.
ZRMemoryIOHandle::ZRMemoryIOHandle(const void* bytes, uint64_t length)
    : m_buffer(static_cast<uint8_t*>(const_cast<void*>(bytes))), m_length(length), m_borrowed(true)
{
}

void ZRMemoryIOHandle::Close()
{
    if (!m_borrowed)
        ZRMemoryDeallocate(m_buffer);
    // The handle destroys itself, so it must come from new and must not be used after this call.
    delete this;
}

bool ZRMemoryIOHandle::Read(void* buffer, uint64_t count, uint64_t* outRead)
{
    uint64_t left = m_length - m_position;
    uint64_t n = count < left ? count : left;
    // Set only when fewer bytes came than were asked for: reading exactly to the end leaves it
    // false. A short read still returns true.
    m_exhausted = n < count;
    if (n != 0)
        std::memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    *outRead = n;
    return true;
}

uint64_t ZRMemoryIOHandle::GrownCapacity(uint64_t need)
{
    // Gives the next 4096 boundary strictly above need; 5000 becomes 8192, and the result below is
    // 16384.
    uint64_t d = (need + 4096) & ~uint64_t(4095);
    if (d < 0x800000)
        return std::bit_floor(d) << 1;
    // Each rounding that would wrap falls back to the value before it.
    uint64_t grown = d + d / 8 < d ? d : d + d / 8;
    uint64_t rounded = (grown + 0xFFFFF) & ~uint64_t(0xFFFFF);
    return rounded < grown ? grown : rounded;
}

bool ZRMemoryIOHandle::Write(const void* bytes, uint64_t count)
{
    if (m_borrowed)
        return false;
    uint64_t need = m_position + count;
    // A sum that wrapped past 64 bits is refused before anything changes.
    if (need < m_position)
        return false;
    if (need > m_capacity) {
        uint64_t capacity = GrownCapacity(need);
        void* grown;
        // A capacity not above need means the size calculation wrapped.
        if (capacity <= need || !ZRMemoryReallocate(m_buffer, capacity, &grown))
            return false;
        m_buffer = static_cast<uint8_t*>(grown);
        m_capacity = capacity;
    }
    if (count != 0)
        std::memcpy(m_buffer + m_position, bytes, count);
    m_position = need;
    // Overwriting earlier bytes does not shorten the contents.
    if (m_length < m_position)
        m_length = m_position;
    m_exhausted = false;
    return true;
}

bool ZRMemoryIOHandle::Seek(int64_t offset, int32_t origin)
{
    // A positive origin counts from the start, zero from the current position, a negative one from
    // the end.
    int64_t base = origin > 0 ? 0 : origin == 0 ? int64_t(m_position) : int64_t(m_length);
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0 || uint64_t(target) > m_length)
        return false;
    m_position = uint64_t(target);
    m_exhausted = false;
    return true;
}

bool ZRMemoryIOHandle::Truncate()
{
    if (m_borrowed)
        return false;
    m_length = m_position;
    return true;
}

bool ZRMemoryIOHandle::PutBack(uint8_t)
{
    if (m_position == 0)
        return false;
    // Only the position steps back; the given byte is ignored and the buffer keeps its own.
    m_position -= 1;
    return true;
}

bool ZRMemoryIOHandle::TakeBuffer(void** outBuffer, uint64_t* outLength)
{
    void* buffer;
    // Trims the buffer to the bytes written; on failure the handle keeps its contents.
    if (m_borrowed || !ZRMemoryReallocate(m_buffer, m_length, &buffer))
        return false;
    *outBuffer = buffer;
    *outLength = m_length;
    // Ownership has passed to the caller, so Close must not free it; the handle is an empty writer
    // again.
    m_buffer = nullptr;
    m_position = m_length = m_capacity = 0;
    m_exhausted = false;
    return true;
}

ZRIOHandle* ZRIOHandleCreateMemoryReader(const void* bytes, uint64_t length)
{
    // Null when the handle cannot be allocated; the bytes must outlive the reader.
    return new (std::nothrow) ZRMemoryIOHandle(bytes, length);
}

ZRIOHandle* ZRIOHandleCreateMemoryWriter()
{
    return new (std::nothrow) ZRMemoryIOHandle();
}
