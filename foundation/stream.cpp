// Stream values, the two memory streams and big-endian fixed-width reads and writes. A stream's
// payload is its operations table followed by its private state; the value core sees only a
// unique custom value. The memory input stream never reads outside its block, wherever a seek
// has put its position: the bytes left are zero once the position is at or past the end.
#include "foundation/stream.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "stream_private.h"

// Gives streams one set of entry points, each of which looks up an operation in the table at the
// head of the payload; a null slot means the stream lacks that operation. Two streams are built
// in: one reads a caller's block in place, the other gathers writes in a growing buffer until the
// finish call hands it over. Typed values travel as big-endian bytes through the general read and
// write entries, except that ZRStreamReadUInt8 takes a byte straight from a memory input.
// ZRStreamInitialize must run before ZRStreamCreate, which passes on the type record made there.
ZRTypeInfoRef kZRStreamTypeInfo = nullptr;

namespace {

// The private state starts this far into the payload, so that it is aligned for any scalar.
constexpr size_t kExtraOffset = alignof(std::max_align_t);

// Returns the slot by reference, so ZRStreamCreate stores the table through the same function that
// later reads it. The table is held by address and not copied, so it must outlive the stream.
const ZRStreamCallbacks*& CallbacksOf(ZRStreamRef stream)
{
    return *static_cast<const ZRStreamCallbacks**>(ZRValueGetCustomPayload(stream));
}

void DestroyStream(ZRValueRef value)
{
    ZRStreamRef stream = static_cast<ZRStreamRef>(static_cast<ZRCustomValueRef>(value));
    // The slot is called without a null check, so a table must supply a destroy even when there is
    // nothing to do, as InputDestroy does.
    CallbacksOf(stream)->destroy(stream);
}

// A stream has no description.
bool DescribeStream(ZRValueRef, ZRStringRef*)
{
    return false;
}

// Copy, equality and hash take the value core's defaults for unique values: a stream copies as
// itself and equals only itself.
constexpr ZRValueCustomCallbacks kStreamTypeCallbacks = {
    .flags = kZRValueCustomFlagUniqueValues,
    .destroy = DestroyStream,
    .copy = nullptr,
    .equal = nullptr,
    .hash = nullptr,
    .describe = DescribeStream,
    .isMutable = nullptr,
    .mutableCopy = nullptr,
};

// Memory input stream: a borrowed block read in place.
struct MemoryInput {
    // Not owned: InputDestroy frees nothing, and the caller must keep the block alive for as long
    // as the stream is read.
    const uint8_t* m_block;
    uint64_t m_size;
    int64_t m_position;  // never negative: seek refuses positions of 2^63 and above
    int64_t m_mark;
};

MemoryInput* InputOf(ZRStreamRef stream)
{
    return static_cast<MemoryInput*>(ZRStreamGetExtraBytesPtr(stream));
}

uint64_t InputRemaining(const MemoryInput* input)
{
    // The position may lie past the end, where a plain unsigned difference would wrap. Size 10
    // with position 4 leaves 6, and with position 12 leaves 0.
    uint64_t position = uint64_t(input->m_position);
    return position >= input->m_size ? 0 : input->m_size - position;
}

void InputDestroy(ZRStreamRef) {}

bool InputIsFinished(ZRStreamRef stream, bool* out)
{
    *out = InputRemaining(InputOf(stream)) == 0;
    return true;
}

bool InputGetAvailable(ZRStreamRef stream, uint64_t* out)
{
    *out = InputRemaining(InputOf(stream));
    return true;
}

bool InputRead(ZRStreamRef stream, void* buffer, uint64_t count)
{
    MemoryInput* input = InputOf(stream);
    // All or nothing: with 3 bytes left, a read of 4 fails and changes neither the buffer nor the
    // position.
    if (count > InputRemaining(input))
        return false;
    // A read of zero bytes succeeds even when the block is null or the position is past the end,
    // and memcpy must not be given such a pointer even for no bytes.
    if (count != 0)
        std::memcpy(buffer, input->m_block + input->m_position, count);
    input->m_position += int64_t(count);
    return true;
}

bool InputSkip(ZRStreamRef stream, uint64_t count)
{
    MemoryInput* input = InputOf(stream);
    if (count > InputRemaining(input))
        return false;
    input->m_position += int64_t(count);
    return true;
}

bool InputMark(ZRStreamRef stream)
{
    MemoryInput* input = InputOf(stream);
    // One mark is kept. Marking again replaces it, and a reset leaves it in place, so the stream
    // can go back to it repeatedly.
    input->m_mark = input->m_position;
    return true;
}

bool InputReset(ZRStreamRef stream)
{
    MemoryInput* input = InputOf(stream);
    input->m_position = input->m_mark;
    return true;
}

bool InputTell(ZRStreamRef stream, uint64_t* out)
{
    *out = uint64_t(InputOf(stream)->m_position);
    return true;
}

bool InputSeek(ZRStreamRef stream, uint64_t position)
{
    // Seeking past the end is allowed and only makes later non-empty reads fail; what is refused
    // is a position that would turn the signed field negative.
    if (position > uint64_t(INT64_MAX))
        return false;
    InputOf(stream)->m_position = int64_t(position);
    return true;
}

constexpr ZRStreamCallbacks kMemoryInputCallbacks = {
    .destroy = InputDestroy,
    .isFinished = InputIsFinished,
    .getAvailableForRead = InputGetAvailable,
    .read = InputRead,
    .getAvailableForWrite = nullptr,
    .write = nullptr,
    .skip = InputSkip,
    .mark = InputMark,
    .reset = InputReset,
    .tell = InputTell,
    .seek = InputSeek,
};

// Memory output stream: an owned buffer grown in 64 KiB steps.
struct MemoryOutput {
    // Null until the first non-empty write, and again once ZRMemoryOutputStreamFinish has taken
    // the buffer away.
    uint8_t* m_buffer;
    uint64_t m_length;
    uint64_t m_capacity;
};

constexpr uint64_t kOutputGrowthStep = 65536;

MemoryOutput* OutputOf(ZRStreamRef stream)
{
    return static_cast<MemoryOutput*>(ZRStreamGetExtraBytesPtr(stream));
}

void OutputDestroy(ZRStreamRef stream)
{
    // ZRMemoryOutputStreamFinish leaves this pointer null, so bytes already handed to a caller are
    // not freed with the stream.
    ZRMemoryDeallocate(std::exchange(OutputOf(stream)->m_buffer, nullptr));
}

bool OutputIsFinished(ZRStreamRef, bool* out)
{
    *out = false;
    return true;
}

// Reports no limit of its own; a write can still fail when memory runs out.
bool OutputGetAvailable(ZRStreamRef, uint64_t* out)
{
    *out = UINT64_MAX;
    return true;
}

bool OutputWrite(ZRStreamRef stream, const void* bytes, uint64_t count)
{
    MemoryOutput* output = OutputOf(stream);
    // The length never exceeds the capacity, so this subtraction cannot wrap, whereas adding count
    // to the length first could.
    if (output->m_capacity - output->m_length < count) {
        // The smallest multiple of the step above the needed length; a length the address space
        // cannot hold is out of memory rather than a wrapped capacity.
        if (count > UINT64_MAX - kOutputGrowthStep - output->m_length) [[unlikely]]
            return ZRErrorThrowOutOfMemory();
        // Adds a whole step, then clears the low bits, which works because the step is a power of
        // two. A needed length of 10 gives 65536, and 65536 gives 131072.
        uint64_t capacity = (output->m_length + count + kOutputGrowthStep) & ~(kOutputGrowthStep - 1);
        void* grown;
        // The fields change only after the reallocation succeeds, so a failed write leaves the
        // earlier bytes in place and still owned by the stream.
        if (!ZRMemoryReallocate(output->m_buffer, capacity, &grown))
            return false;
        output->m_buffer = static_cast<uint8_t*>(grown);
        output->m_capacity = capacity;
    }
    if (count != 0)
        std::memcpy(output->m_buffer + output->m_length, bytes, count);
    output->m_length += count;
    return true;
}

constexpr ZRStreamCallbacks kMemoryOutputCallbacks = {
    .destroy = OutputDestroy,
    .isFinished = OutputIsFinished,
    .getAvailableForRead = nullptr,
    .read = nullptr,
    .getAvailableForWrite = OutputGetAvailable,
    .write = OutputWrite,
    .skip = nullptr,
    .mark = nullptr,
    .reset = nullptr,
    .tell = nullptr,
    .seek = nullptr,
};

template <typename T>
bool ReadBigEndian(ZRStreamRef stream, T* out)
{
    uint8_t bytes[sizeof(T)];
    // The caller's variable is written only once all the bytes have arrived, so a short read
    // leaves it as it was.
    if (!ZRStreamRead(stream, bytes, sizeof bytes))
        return false;
    T value = 0;
    // Each byte pushes the earlier ones up by eight bits, whatever the machine's own byte order:
    // 0x12 then 0x34 gives 0x1234.
    for (uint8_t byte : bytes)
        value = T(value << 8) | byte;
    *out = value;
    return true;
}

template <typename T>
bool WriteBigEndian(ZRStreamRef stream, T value)
{
    uint8_t bytes[sizeof(T)];
    // Fills the array from its end, lowest bits first: 0x1234 puts 0x34 in bytes[1], then 0x12 in
    // bytes[0]. The bytes then go out in a single write, so a memory stream takes the whole value
    // or none of it.
    for (size_t i = sizeof(T); i-- > 0; value = T(value >> 8))
        bytes[i] = uint8_t(value);
    return ZRStreamWrite(stream, bytes, sizeof bytes);
}

template <typename Signed, typename Unsigned>
bool ReadSigned(ZRStreamRef stream, Signed* out)
{
    Unsigned value;
    // The value is put together in the unsigned type, and the conversion keeps its bit pattern:
    // 0xFFFE read as 16 bits becomes -2.
    if (!ReadBigEndian(stream, &value))
        return false;
    *out = Signed(value);
    return true;
}

}  // namespace

ZRTypeInfoRef ZRStreamTypeInfo()
{
    return kZRStreamTypeInfo;
}

bool ZRStreamCreate(const ZRStreamCallbacks* callbacks, uint64_t extraBytes, ZRStreamRef* out)
{
    // Keeps the sum below from wrapping to a small payload that the private state would overrun.
    if (extraBytes > SIZE_MAX - kExtraOffset) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    ZRCustomValueRef value;
    if (!ZRValueCreateCustom(kZRStreamTypeInfo, kExtraOffset + extraBytes, &value))
        return false;
    ZRStreamRef stream = static_cast<ZRStreamRef>(value);
    // The table must be in place before the stream can be released, because DestroyStream calls
    // through it.
    CallbacksOf(stream) = callbacks;
    *out = stream;
    return true;
}

const ZRStreamCallbacks* ZRStreamGetCallbacks(ZRStreamRef stream)
{
    return CallbacksOf(stream);
}

void* ZRStreamGetExtraBytesPtr(ZRStreamRef stream)
{
    return static_cast<char*>(ZRValueGetCustomPayload(stream)) + kExtraOffset;
}

bool ZRMemoryInputStreamCreate(const void* block, uint64_t size, ZRStreamRef* out)
{
    ZRStreamRef stream;
    if (!ZRStreamCreate(&kMemoryInputCallbacks, sizeof(MemoryInput), &stream))
        return false;
    // Only the block and size are set. The position and mark are expected to be zero already, so
    // this counts on a new custom value having a zeroed payload, as ZRMemoryOutputStreamCreate
    // does for all of its fields.
    MemoryInput* input = InputOf(stream);
    input->m_block = static_cast<const uint8_t*>(block);
    input->m_size = size;
    *out = stream;
    return true;
}

bool ZRMemoryOutputStreamCreate(ZRStreamRef* out)
{
    return ZRStreamCreate(&kMemoryOutputCallbacks, sizeof(MemoryOutput), out);
}

bool ZRMemoryOutputStreamFinish(ZRStreamRef stream, void** outBytes, uint64_t* outSize)
{
    // The private state is read as MemoryOutput without a check, so the stream must come from
    // ZRMemoryOutputStreamCreate.
    MemoryOutput* output = OutputOf(stream);
    // The buffer passes to the caller, and all three fields return to their empty state together,
    // so a later write starts a new buffer.
    uint8_t* buffer = std::exchange(output->m_buffer, nullptr);
    uint64_t length = std::exchange(output->m_length, 0);
    output->m_capacity = 0;
    // An empty result is a null pointer with size 0. This branch also keeps realloc from being
    // called with size zero, whose outcome differs between libraries.
    if (length == 0) {
        ZRMemoryDeallocate(buffer);
        buffer = nullptr;
    } else if (void* shrunk = std::realloc(buffer, length); shrunk != nullptr) {
        buffer = static_cast<uint8_t*>(shrunk);  // a failed shrink keeps the larger block
    }
    *outBytes = buffer;
    *outSize = length;
    return true;
}

uint64_t ZRMemoryOutputStreamCapacity(ZRStreamRef stream)
{
    return OutputOf(stream)->m_capacity;
}

bool ZRStreamCountFits(ZRStreamRef stream, uint64_t count, uint64_t minimumBytes)
{
    uint64_t available;
    // A stream that cannot tell counts as a fit, so a caller must still expect its reads to come
    // up short.
    if (CallbacksOf(stream)->getAvailableForRead == nullptr || !ZRStreamGetAvailableForRead(stream, &available))
        return true;
    // Dividing avoids the overflow that multiplying a huge count could cause. With 12 bytes
    // available and 5 per element, 2 elements fit and 3 do not.
    return minimumBytes == 0 || count <= available / minimumBytes;
}

bool ZRStreamReadNewBlock(ZRStreamRef stream, uint64_t count, void** out)
{
    if (!ZRStreamCountFits(stream, count, 1) || count > SIZE_MAX)
        return false;
    constexpr uint64_t kStep = uint64_t(1) << 20;
    uint64_t capacity = count < kStep ? count : kStep;
    void* block;
    if (!ZRMemoryAllocate(size_t(capacity), &block))
        return false;
    // Each read fills the block completely, so every turn after the first begins by growing it. A
    // count of zero skips the loop and returns the zero-size allocation.
    for (uint64_t done = 0; done < count;) {
        if (done == capacity) {
            // Doubles until the last step, which lands exactly on count: 3 MiB is read with
            // capacities of 1, 2 and 3 MiB. Comparing the remainder with the capacity also keeps
            // the doubling from overflowing.
            capacity = count - capacity < capacity ? count : 2 * capacity;
            void* grown;
            if (!ZRMemoryReallocate(block, size_t(capacity), &grown)) {
                // A failed reallocation leaves the old block alive, so it is still ours to free.
                ZRMemoryDeallocate(block);
                return false;
            }
            block = grown;
        }
        if (!ZRStreamRead(stream, static_cast<uint8_t*>(block) + done, capacity - done)) {
            ZRMemoryDeallocate(block);
            return false;
        }
        done = capacity;
    }
    *out = block;
    return true;
}

bool ZRStreamIsReadable(ZRStreamRef stream)
{
    return CallbacksOf(stream)->read != nullptr;
}

bool ZRStreamIsWritable(ZRStreamRef stream)
{
    return CallbacksOf(stream)->write != nullptr;
}

bool ZRStreamIsMarkable(ZRStreamRef stream)
{
    return CallbacksOf(stream)->mark != nullptr;
}

bool ZRStreamIsSeekable(ZRStreamRef stream)
{
    return CallbacksOf(stream)->seek != nullptr;
}

bool ZRStreamGetAvailableForRead(ZRStreamRef stream, uint64_t* out)
{
    auto operation = CallbacksOf(stream)->getAvailableForRead;
    return operation != nullptr && operation(stream, out);
}

bool ZRStreamRead(ZRStreamRef stream, void* buffer, uint64_t count)
{
    auto operation = CallbacksOf(stream)->read;
    return operation != nullptr && operation(stream, buffer, count);
}

bool ZRStreamGetAvailableForWrite(ZRStreamRef stream, uint64_t* out)
{
    auto operation = CallbacksOf(stream)->getAvailableForWrite;
    return operation != nullptr && operation(stream, out);
}

bool ZRStreamWrite(ZRStreamRef stream, const void* bytes, uint64_t count)
{
    auto operation = CallbacksOf(stream)->write;
    return operation != nullptr && operation(stream, bytes, count);
}

bool ZRStreamSkip(ZRStreamRef stream, uint64_t count)
{
    const ZRStreamCallbacks* callbacks = CallbacksOf(stream);
    // A stream's own skip comes first. Otherwise tell and seek stand in for it, and the seek
    // decides whether a position past the end is acceptable.
    if (callbacks->skip != nullptr)
        return callbacks->skip(stream, count);
    if (callbacks->seek == nullptr || callbacks->tell == nullptr)
        return false;
    uint64_t position;
    if (!callbacks->tell(stream, &position))
        return false;
    // A wrapped sum would seek backwards instead of failing.
    if (count > UINT64_MAX - position)
        return false;
    return callbacks->seek(stream, position + count);
}

bool ZRStreamMark(ZRStreamRef stream)
{
    auto operation = CallbacksOf(stream)->mark;
    return operation != nullptr && operation(stream);
}

bool ZRStreamReset(ZRStreamRef stream)
{
    auto operation = CallbacksOf(stream)->reset;
    return operation != nullptr && operation(stream);
}

bool ZRStreamTell(ZRStreamRef stream, uint64_t* out)
{
    auto operation = CallbacksOf(stream)->tell;
    return operation != nullptr && operation(stream, out);
}

bool ZRStreamSeek(ZRStreamRef stream, uint64_t position)
{
    auto operation = CallbacksOf(stream)->seek;
    return operation != nullptr && operation(stream, position);
}

bool ZRStreamReadUInt8(ZRStreamRef stream, uint8_t* out)
{
    // The readers of outside bytes (pickles, module files) take most of theirs one at a time from
    // memory, where the byte is read in place, as the read entry would.
    if (CallbacksOf(stream) == &kMemoryInputCallbacks) [[likely]] {
        MemoryInput* input = InputOf(stream);
        // This check also covers a position past the end, and the position moves only when a byte
        // is returned.
        if (InputRemaining(input) == 0)
            return false;
        *out = input->m_block[input->m_position++];
        return true;
    }
    return ReadBigEndian(stream, out);
}

bool ZRStreamReadInt8(ZRStreamRef stream, int8_t* out)
{
    return ReadSigned<int8_t, uint8_t>(stream, out);
}

bool ZRStreamReadUInt16(ZRStreamRef stream, uint16_t* out)
{
    return ReadBigEndian(stream, out);
}

bool ZRStreamReadInt16(ZRStreamRef stream, int16_t* out)
{
    return ReadSigned<int16_t, uint16_t>(stream, out);
}

bool ZRStreamReadUInt32(ZRStreamRef stream, uint32_t* out)
{
    return ReadBigEndian(stream, out);
}

bool ZRStreamReadInt32(ZRStreamRef stream, int32_t* out)
{
    return ReadSigned<int32_t, uint32_t>(stream, out);
}

bool ZRStreamReadUInt64(ZRStreamRef stream, uint64_t* out)
{
    return ReadBigEndian(stream, out);
}

bool ZRStreamReadInt64(ZRStreamRef stream, int64_t* out)
{
    return ReadSigned<int64_t, uint64_t>(stream, out);
}

bool ZRStreamWriteUInt8(ZRStreamRef stream, uint8_t value)
{
    return WriteBigEndian(stream, value);
}

bool ZRStreamWriteInt8(ZRStreamRef stream, int8_t value)
{
    return WriteBigEndian(stream, uint8_t(value));
}

bool ZRStreamWriteUInt16(ZRStreamRef stream, uint16_t value)
{
    return WriteBigEndian(stream, value);
}

bool ZRStreamWriteInt16(ZRStreamRef stream, int16_t value)
{
    return WriteBigEndian(stream, uint16_t(value));
}

bool ZRStreamWriteUInt32(ZRStreamRef stream, uint32_t value)
{
    return WriteBigEndian(stream, value);
}

bool ZRStreamWriteInt32(ZRStreamRef stream, int32_t value)
{
    return WriteBigEndian(stream, uint32_t(value));
}

bool ZRStreamWriteUInt64(ZRStreamRef stream, uint64_t value)
{
    return WriteBigEndian(stream, value);
}

bool ZRStreamWriteInt64(ZRStreamRef stream, int64_t value)
{
    return WriteBigEndian(stream, uint64_t(value));
}

bool ZRStreamReadDouble(ZRStreamRef stream, double* out)
{
    // The value travels as its 64-bit pattern, so infinities and negative zero come back
    // unchanged.
    uint64_t bits;
    if (!ReadBigEndian(stream, &bits))
        return false;
    *out = std::bit_cast<double>(bits);
    return true;
}

bool ZRStreamWriteDouble(ZRStreamRef stream, double value)
{
    return WriteBigEndian(stream, std::bit_cast<uint64_t>(value));
}

bool ZRStreamReadBoolean(ZRStreamRef stream, ZRBooleanRef* out)
{
    // Any non-zero byte reads as true. The result carries its own reference, which the caller must
    // release.
    uint8_t byte;
    if (!ReadBigEndian(stream, &byte))
        return false;
    *out = ZRRetain(byte != 0 ? kZRTrue : kZRFalse);
    return true;
}

bool ZRStreamInitialize()
{
    ZRAutoRef<ZRNameRef> name;
    // The length is written by hand and must match the text.
    return ZRNameCreateWithNativeChars("quorvane.lang.Stream", 20, name.Out()) &&
           ZRNamedCustomTypeInfoCreate(name.Get(), kZRNullTypeInfo, &kStreamTypeCallbacks, &kZRStreamTypeInfo);
}

void ZRStreamFinalize()
{
    // The global is cleared before the release runs, so nothing called from the release can pick
    // up the old type record.
    ZRValueRelease(std::exchange(kZRStreamTypeInfo, nullptr));
}
