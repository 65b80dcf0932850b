// Counted runs of bytes read without trusting their counts (see io_counted.h).
#include "io_counted.h"

#include <cstring>

#include "foundation/memory.h"
#include "storage/stack_security.h"

namespace {

// Starting capacity for a handle of unknown length. For 150000 bytes the buffer grows 65536,
// 131072, 150000: doubling, capped at the count.
constexpr uint64_t kFirstChunk = 0x10000;

}  // namespace

bool ZRIOCountFits(ZRIOHandle* handle, uint64_t count)
{
    // A zero length with no file pointer means the length is unknown, so true is then no promise
    // that the bytes exist.
    uint64_t length = handle->GetFileSize();
    if (length == 0 && handle->GetFilePointer() == nullptr)
        return true;
    uint64_t position = handle->Tell();
    // Position is compared first, so the subtraction cannot wrap when the handle stands past its
    // end.
    return position <= length && count <= length - position;
}

// Sets *out on success only; the caller then frees the buffer.
ZRIOStatus ZRIOReadCountedBlock(ZRIOHandle* handle, uint64_t count, uint64_t extra, uint8_t** out)
{
    if (handle == nullptr || count > UINT32_MAX || !ZRIOCountFits(handle, count))
        return kZRIOStatusError;
    bool sized = handle->GetFileSize() != 0 || handle->GetFilePointer() != nullptr;
    uint64_t capacity = sized || count <= kFirstChunk ? count : kFirstChunk;
    uint8_t* buffer;
    if (!ZRMemoryAllocate(capacity + extra, reinterpret_cast<void**>(&buffer)))
        return kZRIOStatusError;
    uint64_t done = 0;
    while (done < count) {
        // Each pass fills the buffer to capacity, so a further pass has to grow it first.
        if (done == capacity) {
            uint64_t grown = capacity * 2 < count ? capacity * 2 : count;
            void* moved;
            if (!ZRMemoryReallocate(buffer, grown + extra, &moved)) {
                ZRMemoryDeallocate(buffer);
                return kZRIOStatusError;
            }
            buffer = static_cast<uint8_t*>(moved);
            capacity = grown;
        }
        uint64_t step = capacity - done;
        if (ZRIORead(buffer + done, step, handle) != kZRIOStatusNormal) {
            // The first done bytes are already decoded, so they are wiped before the block is
            // freed.
            ZRMemoryClearSecure(buffer, done);
            ZRMemoryDeallocate(buffer);
            return kZRIOStatusError;
        }
        // Each piece is undone at its own place in the block.
        ZRStackSecurityDecodeBlock(buffer + done, step, done);
        done += step;
    }
    std::memset(buffer + count, 0, extra);
    *out = buffer;
    return kZRIOStatusNormal;
}
