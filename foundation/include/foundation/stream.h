// Byte streams: values through which bytes are read or written one after the other. A stream is a
// custom value whose payload is a pointer to a constant table of operations followed by private
// state laid out by those operations. Memory streams live here; streams over files and the
// standard streams come from the system layer. Fixed-width integers and doubles are big-endian.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct __ZRStream : __ZRCustomValue {};
using ZRStreamRef = __ZRStream*;

// The operations of a stream, in this order. A null entry means the stream does not offer it;
// destroy must be present. Every entry but destroy returns false on failure.
struct ZRStreamCallbacks {
    // Frees what the private state holds; runs once, when the stream value dies.
    void (*destroy)(ZRStreamRef stream);
    bool (*isFinished)(ZRStreamRef stream, bool* out);
    bool (*getAvailableForRead)(ZRStreamRef stream, uint64_t* out);
    // Delivers exactly count bytes or fails.
    bool (*read)(ZRStreamRef stream, void* buffer, uint64_t count);
    bool (*getAvailableForWrite)(ZRStreamRef stream, uint64_t* out);
    // Writes all count bytes or fails.
    bool (*write)(ZRStreamRef stream, const void* bytes, uint64_t count);
    bool (*skip)(ZRStreamRef stream, uint64_t count);
    bool (*mark)(ZRStreamRef stream);
    bool (*reset)(ZRStreamRef stream);
    bool (*tell)(ZRStreamRef stream, uint64_t* out);
    bool (*seek)(ZRStreamRef stream, uint64_t position);
};

extern "C" {

// The custom type of every stream value; streams are unique: equal only to themselves.
extern ZRTypeInfoRef kZRStreamTypeInfo;

// The stream type info (borrowed).
ZRTypeInfoRef ZRStreamTypeInfo();

// A new stream with the operations table (not owned; it must outlive the stream) and
// extraBytes of zero-filled private state. Fails only when memory runs out.
bool ZRStreamCreate(const ZRStreamCallbacks* callbacks, uint64_t extraBytes, ZRStreamRef* out);
const ZRStreamCallbacks* ZRStreamGetCallbacks(ZRStreamRef stream);
// The stream's private state, aligned for any scalar.
void* ZRStreamGetExtraBytesPtr(ZRStreamRef stream);

// An input stream over size bytes at block. The caller keeps the block alive and unchanged while
// the stream exists; nothing is copied.
bool ZRMemoryInputStreamCreate(const void* block, uint64_t size, ZRStreamRef* out);
// An empty output stream that grows its buffer in steps of 64 KiB.
bool ZRMemoryOutputStreamCreate(ZRStreamRef* out);
// Hands the bytes written so far to the caller (free them with ZRMemoryDeallocate; null when
// nothing was written) and leaves the stream empty, ready to be written again. Always true.
bool ZRMemoryOutputStreamFinish(ZRStreamRef stream, void** outBytes, uint64_t* outSize);

// Whether the stream offers read, write, mark or seek.
bool ZRStreamIsReadable(ZRStreamRef stream);
bool ZRStreamIsWritable(ZRStreamRef stream);
bool ZRStreamIsMarkable(ZRStreamRef stream);
bool ZRStreamIsSeekable(ZRStreamRef stream);

// The operations through the table. A missing entry gives false with no error pending; so does a
// read past the end of a memory stream, which consumes nothing. Streams over files raise errors.
bool ZRStreamGetAvailableForRead(ZRStreamRef stream, uint64_t* out);
bool ZRStreamRead(ZRStreamRef stream, void* buffer, uint64_t count);
bool ZRStreamGetAvailableForWrite(ZRStreamRef stream, uint64_t* out);
bool ZRStreamWrite(ZRStreamRef stream, const void* bytes, uint64_t count);
// Skips count bytes with the skip entry, or else by telling and seeking.
bool ZRStreamSkip(ZRStreamRef stream, uint64_t count);
bool ZRStreamMark(ZRStreamRef stream);
bool ZRStreamReset(ZRStreamRef stream);
bool ZRStreamTell(ZRStreamRef stream, uint64_t* out);
bool ZRStreamSeek(ZRStreamRef stream, uint64_t position);

// Big-endian integers: each read asks the read entry for exactly its width, and *out is set only
// when all bytes arrived. Each write is one call of the write entry.
bool ZRStreamReadUInt8(ZRStreamRef stream, uint8_t* out);
bool ZRStreamReadInt8(ZRStreamRef stream, int8_t* out);
bool ZRStreamReadUInt16(ZRStreamRef stream, uint16_t* out);
bool ZRStreamReadInt16(ZRStreamRef stream, int16_t* out);
bool ZRStreamReadUInt32(ZRStreamRef stream, uint32_t* out);
bool ZRStreamReadInt32(ZRStreamRef stream, int32_t* out);
bool ZRStreamReadUInt64(ZRStreamRef stream, uint64_t* out);
bool ZRStreamReadInt64(ZRStreamRef stream, int64_t* out);
bool ZRStreamWriteUInt8(ZRStreamRef stream, uint8_t value);
bool ZRStreamWriteInt8(ZRStreamRef stream, int8_t value);
bool ZRStreamWriteUInt16(ZRStreamRef stream, uint16_t value);
bool ZRStreamWriteInt16(ZRStreamRef stream, int16_t value);
bool ZRStreamWriteUInt32(ZRStreamRef stream, uint32_t value);
bool ZRStreamWriteInt32(ZRStreamRef stream, int32_t value);
bool ZRStreamWriteUInt64(ZRStreamRef stream, uint64_t value);
bool ZRStreamWriteInt64(ZRStreamRef stream, int64_t value);
// A double as the big-endian 64-bit integer of its bits.
bool ZRStreamReadDouble(ZRStreamRef stream, double* out);
bool ZRStreamWriteDouble(ZRStreamRef stream, double value);

// Readers of the stream value encoding. Each gives *out a reference the caller owns. False when
// the data is truncated or malformed (no error pending for memory streams; streams over files
// raise their own errors) or memory runs out (out-of-memory pending); whatever the reader made is
// released. A count in the data is never believed beyond the bytes the stream still holds.

// One byte: 0 reads as kZRFalse, anything else as kZRTrue.
bool ZRStreamReadBoolean(ZRStreamRef stream, ZRBooleanRef* out);
// A kind byte, then a big-endian 32-bit integer (kind 0) or a big-endian double (any other kind).
bool ZRStreamReadNumber(ZRStreamRef stream, ZRNumberRef* out);
// A 32-bit byte count, then that many Windows-1252 bytes; 0 gives kZREmptyString.
bool ZRStreamReadString(ZRStreamRef stream, ZRStringRef* out);
// A string form made into a name.
bool ZRStreamReadName(ZRStreamRef stream, ZRNameRef* out);
// A 32-bit limb count, then that many 32-bit limbs in the machine's own (little-endian) order.
bool ZRStreamReadSet(ZRStreamRef stream, ZRSetRef* out);
// A 32-bit entry count, then per entry a name in string form and a tagged value; a repeated key
// replaces the value before it. The array is immutable; 0 entries give kZREmptyArray.
bool ZRStreamReadArray(ZRStreamRef stream, ZRArrayRef* out);
// A tag byte (0 null, 1 true, 2 false, 3 integer, 4 string, 5 name, 6 set) and its payload;
// any other tag fails.
bool ZRStreamReadValue(ZRStreamRef stream, ZRValueRef* out);

}  // extern "C"
