// Handles and raw access of the engine's byte streams: memory readers over caller bytes, growable
// memory writers, custom read-only handles over callbacks, files opened by path, and the raw
// reads, writes and seeks every typed primitive stands on. Each call returns a ZRIOStatus and never
// raises an error; callers pass the first status that is not normal up unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"
#include "platform/io_handle.h"

enum ZRIOStatus : uint32_t {
    kZRIOStatusNormal = 0,
    kZRIOStatusError = 2,
    kZRIOStatusEOF = 3,
};

// The standard-input handle the system object opens; writes to it succeed without effect.
extern ZRIOHandle* ZRstdin;

// The callbacks of a custom handle, each taking the context first and returning a status (0
// success, 3 end of data, anything else failure).
struct ZRCustomIOCallbacks {
    uint32_t (*read)(void* context, void* buffer, uint64_t count, uint64_t* outRead);
    uint64_t (*tell)(void* context);
    uint32_t (*seekAbsolute)(void* context, uint64_t position);
    uint32_t (*seekRelative)(void* context, int64_t offset);
};

// A reader over length bytes the caller keeps alive and unchanged; null when memory runs out.
ZRIOHandle* ZRIOHandleCreateMemoryReader(const void* bytes, uint64_t length);
// An empty growable writer whose buffer belongs to the handle until taken.
ZRIOHandle* ZRIOHandleCreateMemoryWriter();
// A read-only handle over the callbacks (borrowed) and context (not closed with the handle).
ZRIOHandle* ZRIOHandleCreateCustom(const ZRCustomIOCallbacks* callbacks, void* context);

// Opens the file at path: kind is a ZRPlatformFileOpenKind (0 read, 1 write, 2 update, 3 append,
// 4 read and write anew), with its flags. A read may be memory-mapped when map is set and ZRmmapfiles is on.
// Append stands at the end; otherwise a non-zero offset is sought from the start. Null when the
// file cannot be opened or the seek fails.
ZRIOHandle* ZRFileOpen(ZRStringRef path, uint32_t kind, bool map, bool device, uint64_t offset);

// Closes the handle held in *handle (null is ignored) and clears the variable.
void ZRIOHandleRelease(ZRIOHandle** handle);
// Takes the handle's buffer, then closes it; the buffer (foundation memory) is the caller's.
ZRIOStatus ZRIOHandleTakeBufferAndClose(ZRIOHandle* handle, void** outBuffer, uint64_t* outLength);
// As above with a 32-bit length; a buffer of 4 GiB or more is freed and reported as an error.
ZRIOStatus ZRIOHandleTakeDataAndClose(ZRIOHandle* handle, void** outBuffer, uint32_t* outLength);

// Reads exactly count bytes; an error for a short read, a null buffer or handle, or while the
// engine is out of memory.
ZRIOStatus ZRIORead(void* buffer, uint64_t count, ZRIOHandle* handle);
inline ZRIOStatus ZRIOReadBytes(void* buffer, uint64_t count, ZRIOHandle* handle)
{
    return ZRIORead(buffer, count, handle);
}
// Reads up to count bytes (*outRead of them); EOF when the handle is exhausted afterwards, even
// when some bytes arrived.
ZRIOStatus ZRIOReadAvailable(void* buffer, uint64_t count, ZRIOHandle* handle, uint64_t* outRead);
// Writes size times count bytes.
ZRIOStatus ZRIOWrite(const void* buffer, uint64_t size, uint64_t count, ZRIOHandle* handle);
inline ZRIOStatus ZRIOWriteBytes(const void* buffer, uint64_t count, ZRIOHandle* handle)
{
    return ZRIOWrite(buffer, 1, count, handle);
}
// Writes count bytes at an absolute position and returns to where the handle stood.
ZRIOStatus ZRIOWriteAt(const void* buffer, uint64_t count, uint64_t position, ZRIOHandle* handle);
// The bytes from the position to the end as a new data value (*out owns a reference): all that a
// read brings until it comes short, whatever size the file claims.
ZRIOStatus ZRIOReadRemaining(ZRIOHandle* handle, ZRDataRef* out);
// Reads one line of at most size - 1 bytes into buffer, zero-terminated in place of its line
// feed, and leaves the handle just after that line feed. Leading line feeds belong to the line.
ZRIOStatus ZRIOReadLine(char* buffer, uint32_t size, ZRIOHandle* handle);

ZRIOStatus ZRIOSeekRelative(ZRIOHandle* handle, int64_t offset);
ZRIOStatus ZRIOSeekAbsolute(ZRIOHandle* handle, int64_t position);
ZRIOStatus ZRIOSeekFromEnd(ZRIOHandle* handle, int64_t offset);
uint64_t ZRIOTell(ZRIOHandle* handle);
uint64_t ZRIOGetLength(ZRIOHandle* handle);
// What the handle holds after its position (0 past the end): the most a length read there may claim.
uint64_t ZRIOGetBytesLeft(ZRIOHandle* handle);
bool ZRIOIsAtEnd(ZRIOHandle* handle);
ZRIOStatus ZRIOPutBack(uint8_t byte, ZRIOHandle* handle);
// The bytes the handle holds beyond its position, not taken (*outCount 0 at the end); an error
// for handles that keep none, and while every script is being aborted.
ZRIOStatus ZRIOPeek(ZRIOHandle* handle, const uint8_t** outBytes, uint64_t* outCount);
ZRIOStatus ZRIOTruncate(ZRIOHandle* handle);
ZRIOStatus ZRIOSync(ZRIOHandle* handle);
ZRIOStatus ZRIOFlush(ZRIOHandle* handle);
