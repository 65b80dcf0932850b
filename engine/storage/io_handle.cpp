// Raw access to I/O handles, shared by every typed primitive, and the opening of files by path.
// Nothing here raises an error: outcomes are statuses. A read fails at once while the engine is
// out of memory, so that a stack read stops at its next primitive.
#include "storage/io_handle.h"

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/system_file.h"
#include "memory_io_handle.h"
#include "platform/file_handle.h"
#include "runtime/globals.h"
#include "system/system.h"

ZRIOHandle* ZRstdin;

namespace {

// A whole file mapped read-only: a memory reader that unmaps when closed.
class MappedFileHandle final : public ZRMemoryIOHandle {
public:
    MappedFileHandle(const void* bytes, uint64_t length) : ZRMemoryIOHandle(bytes, length) {}

    void Close() override
    {
        ZRPlatformFileUnmap(m_buffer, m_length);
        delete this;
    }
};

ZRIOHandle* OpenMapped(const char* path)
{
    const void* bytes;
    uint64_t length;
    if (!ZRPlatformFileMap(path, &bytes, &length))
        return nullptr;
    ZRIOHandle* handle = new (std::nothrow) MappedFileHandle(bytes, length);
    if (handle == nullptr)
        ZRPlatformFileUnmap(bytes, length);
    return handle;
}

ZRIOStatus Seek(ZRIOHandle* handle, int64_t offset, int32_t origin)
{
    return handle != nullptr && handle->Seek(offset, origin) ? kZRIOStatusNormal : kZRIOStatusError;
}

ZRIOStatus StatusOf(bool succeeded)
{
    return succeeded ? kZRIOStatusNormal : kZRIOStatusError;
}

}  // namespace

ZRIOHandle* ZRFileOpen(ZRStringRef path, uint32_t kind, bool map, bool device, uint64_t offset)
{
    // The file system's own bytes of the name, as every other file operation uses them: a name
    // that is not UTF-8 opens the file it was listed as, and an empty name or a zero byte (which
    // would cut the name short) opens nothing.
    char* native;
    if (path == nullptr || !ZRSFilePathCopyNativeBytes(path, &native)) {
        ZRErrorReset();
        return nullptr;
    }
    ZRIOHandle* handle = nullptr;
    const uint32_t plainKind = kind & ~uint32_t(kZRPlatformFileOpenPipesTakeWhatWaits);
    if (!device && map && ZRmmapfiles && plainKind == kZRPlatformFileOpenRead)
        handle = OpenMapped(native);
    if (handle == nullptr)
        handle = ZRPlatformFileHandleOpen(native, ZRPlatformFileOpenKind(kind));
    // Scripts read why in the system error, as for every other file operation.
    if (handle == nullptr)
        ZRSystemNoteHostError();
    ZRMemoryDeallocate(native);
    if (handle == nullptr)
        return nullptr;
    // A stream that cannot seek at all (a pipe, a terminal) is always at its end.
    bool placed = plainKind == kZRPlatformFileOpenAppend ? handle->Seek(0, kZRIOSeekFromEnd) || !handle->Sync()
                  : offset != 0                     ? handle->Seek(int64_t(offset), kZRIOSeekFromStart)
                                                    : true;
    if (!placed) {
        handle->Close();
        return nullptr;
    }
    return handle;
}

void ZRIOHandleRelease(ZRIOHandle** handle)
{
    if (*handle != nullptr)
        (*handle)->Close();
    *handle = nullptr;
}

ZRIOStatus ZRIOHandleTakeBufferAndClose(ZRIOHandle* handle, void** outBuffer, uint64_t* outLength)
{
    bool taken = handle->TakeBuffer(outBuffer, outLength);
    handle->Close();
    return StatusOf(taken);
}

ZRIOStatus ZRIOHandleTakeDataAndClose(ZRIOHandle* handle, void** outBuffer, uint32_t* outLength)
{
    void* buffer;
    uint64_t length;
    if (ZRIOHandleTakeBufferAndClose(handle, &buffer, &length) != kZRIOStatusNormal)
        return kZRIOStatusError;
    if (length > UINT32_MAX) {
        ZRMemoryDeallocate(buffer);
        return kZRIOStatusError;
    }
    *outBuffer = buffer;
    *outLength = uint32_t(length);
    return kZRIOStatusNormal;
}

ZRIOStatus ZRIORead(void* buffer, uint64_t count, ZRIOHandle* handle)
{
    if (ZRabortall || buffer == nullptr || handle == nullptr)
        return kZRIOStatusError;
    uint64_t read;
    return StatusOf(handle->Read(buffer, count, &read) && read == count);
}

ZRIOStatus ZRIOReadAvailable(void* buffer, uint64_t count, ZRIOHandle* handle, uint64_t* outRead)
{
    *outRead = 0;
    if (ZRabortall || buffer == nullptr || handle == nullptr)
        return kZRIOStatusError;
    bool read = handle->Read(buffer, count, outRead);
    if (handle->IsExhausted())
        return kZRIOStatusEOF;
    return StatusOf(read);
}

ZRIOStatus ZRIOWrite(const void* buffer, uint64_t size, uint64_t count, ZRIOHandle* handle)
{
    if (handle == nullptr)
        return kZRIOStatusError;
    if (handle == ZRstdin)
        return kZRIOStatusNormal;
    uint64_t total;
    if (__builtin_mul_overflow(size, count, &total))
        return kZRIOStatusError;
    return StatusOf(handle->Write(buffer, total));
}

ZRIOStatus ZRIOWriteAt(const void* buffer, uint64_t count, uint64_t position, ZRIOHandle* handle)
{
    if (handle == nullptr || position > uint64_t(INT64_MAX))
        return kZRIOStatusError;
    uint64_t here = handle->Tell();
    if (!handle->Seek(int64_t(position), kZRIOSeekFromStart))
        return kZRIOStatusError;
    ZRIOStatus status = ZRIOWriteBytes(buffer, count, handle);
    if (!handle->Seek(int64_t(here), kZRIOSeekFromStart))
        return kZRIOStatusError;
    return status;
}

ZRIOStatus ZRIOReadRemaining(ZRIOHandle* handle, ZRDataRef* out)
{
    if (handle == nullptr)
        return kZRIOStatusError;
    // The size is a first guess only: the system's own files (/proc, /sys) and devices tell none or
    // a wrong one, and a file can grow meanwhile. One byte more than the guess lets a right guess
    // see the end in one read.
    uint64_t position = handle->Tell(), length = handle->GetFileSize();
    uint64_t capacity = (length > position ? length - position : 0) + 1;
    uint8_t* bytes = nullptr;
    uint64_t count = 0;
    for (;;) {
        void* grown;
        if (capacity > uint64_t(UINT32_MAX) + 1 || !ZRMemoryReallocate(bytes, capacity, &grown)) {
            ZRMemoryDeallocate(bytes);
            return kZRIOStatusError;
        }
        bytes = static_cast<uint8_t*>(grown);
        uint64_t got = 0;
        ZRIOStatus status = ZRIOReadAvailable(bytes + count, capacity - count, handle, &got);
        count += got;
        if (status == kZRIOStatusError) {
            ZRMemoryDeallocate(bytes);
            return kZRIOStatusError;
        }
        if (count < capacity)
            break;
        capacity *= 2;
    }
    if (count > UINT32_MAX || !ZRDataCreateWithBytesAndRelease(bytes, uint32_t(count), out)) {
        ZRMemoryDeallocate(bytes);
        return kZRIOStatusError;
    }
    return kZRIOStatusNormal;
}

ZRIOStatus ZRIOReadLine(char* buffer, uint32_t size, ZRIOHandle* handle)
{
    if (buffer == nullptr || size == 0)
        return kZRIOStatusError;
    uint64_t read;
    if (ZRIOReadAvailable(buffer, size - 1, handle, &read) == kZRIOStatusError)
        return kZRIOStatusError;
    buffer[read] = '\0';
    // The line ends at the first line feed after its first byte that is not one.
    uint64_t end = 0;
    while (end < read && buffer[end] == '\n')
        ++end;
    while (end < read && buffer[end] != '\n')
        ++end;
    if (end < read) {
        buffer[end] = '\0';
        if (end + 1 < read && !handle->Seek(int64_t(end + 1) - int64_t(read), kZRIOSeekFromCurrent))
            return kZRIOStatusError;
    }
    return kZRIOStatusNormal;
}

ZRIOStatus ZRIOSeekRelative(ZRIOHandle* handle, int64_t offset)
{
    return Seek(handle, offset, kZRIOSeekFromCurrent);
}

ZRIOStatus ZRIOSeekAbsolute(ZRIOHandle* handle, int64_t position)
{
    return Seek(handle, position, kZRIOSeekFromStart);
}

ZRIOStatus ZRIOSeekFromEnd(ZRIOHandle* handle, int64_t offset)
{
    return Seek(handle, offset, kZRIOSeekFromEnd);
}

uint64_t ZRIOTell(ZRIOHandle* handle)
{
    return handle->Tell();
}

uint64_t ZRIOGetLength(ZRIOHandle* handle)
{
    return handle->GetFileSize();
}

uint64_t ZRIOGetBytesLeft(ZRIOHandle* handle)
{
    const uint64_t length = handle->GetFileSize(), position = handle->Tell();
    return length > position ? length - position : 0;
}

bool ZRIOIsAtEnd(ZRIOHandle* handle)
{
    return handle->GetFileSize() == handle->Tell();
}

ZRIOStatus ZRIOPutBack(uint8_t byte, ZRIOHandle* handle)
{
    return StatusOf(handle->PutBack(byte));
}

ZRIOStatus ZRIOPeek(ZRIOHandle* handle, const uint8_t** outBytes, uint64_t* outCount)
{
    *outCount = 0;
    if (ZRabortall || handle == nullptr)
        return kZRIOStatusError;
    return StatusOf(handle->Peek(outBytes, outCount));
}

ZRIOStatus ZRIOTruncate(ZRIOHandle* handle)
{
    return StatusOf(handle->Truncate());
}

ZRIOStatus ZRIOSync(ZRIOHandle* handle)
{
    return StatusOf(handle->Sync());
}

ZRIOStatus ZRIOFlush(ZRIOHandle* handle)
{
    return StatusOf(handle->Flush());
}
