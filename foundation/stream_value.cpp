// Readers of the stream value encoding: a small tagged big-endian form of null, booleans, 32-bit
// integers, strings, names and sets, with separate readers for numbers, booleans and arrays.
// Every count read from the data is held against the bytes the stream still has before anything
// is allocated for it, and whatever a reader made is released when a later part fails.
#include <cstring>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/set.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "memory_private.h"
#include "stream_private.h"

namespace {

enum StreamValueTag : uint8_t {
    kTagNull = 0,
    kTagTrue = 1,
    kTagFalse = 2,
    kTagInteger = 3,
    kTagString = 4,
    kTagName = 5,
    kTagSet = 6,
};

// The smallest encoded array entry: an empty key's count and a one-byte tagged value.
constexpr uint64_t kMinimumArrayEntry = 5;

}  // namespace

bool ZRStreamReadNumber(ZRStreamRef stream, ZRNumberRef* out)
{
    uint8_t kind;
    if (!ZRStreamReadUInt8(stream, &kind))
        return false;
    if (kind == 0) {
        int32_t integer;
        return ZRStreamReadInt32(stream, &integer) && ZRNumberCreateWithInteger(integer, out);
    }
    double real;
    return ZRStreamReadDouble(stream, &real) && ZRNumberCreateWithReal(real, out);
}

bool ZRStreamReadString(ZRStreamRef stream, ZRStringRef* out)
{
    uint32_t count;
    if (!ZRStreamReadUInt32(stream, &count))
        return false;
    if (count == 0) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    void* bytes;
    if (!ZRStreamReadNewBlock(stream, count, &bytes))
        return false;
    bool made = ZRStringCreateWithBytes(bytes, count, kZRStringEncodingNative, false, out);
    ZRMemoryDeallocate(bytes);
    return made;
}

bool ZRStreamReadName(ZRStreamRef stream, ZRNameRef* out)
{
    ZRStringRef string;
    if (!ZRStreamReadString(stream, &string))
        return false;
    if (!ZRNameCreateAndRelease(string, out)) {
        ZRValueRelease(string);
        return false;
    }
    return true;
}

bool ZRStreamReadSet(ZRStreamRef stream, ZRSetRef* out)
{
    uint32_t count;
    if (!ZRStreamReadUInt32(stream, &count))
        return false;
    if (count == 0)
        return ZRSetCreateWithIndices(nullptr, 0, out);
    // Limbs are stored in the machine's own order, as they stand in memory.
    void* limbs;
    if (!ZRStreamReadNewBlock(stream, uint64_t(count) * sizeof(uint32_t), &limbs))
        return false;
    if (!ZRSetCreateWithLimbsAndRelease(static_cast<uint32_t*>(limbs), count, out)) {
        ZRMemoryDeallocate(limbs);
        return false;
    }
    return true;
}

bool ZRStreamReadArray(ZRStreamRef stream, ZRArrayRef* out)
{
    uint32_t count;
    if (!ZRStreamReadUInt32(stream, &count))
        return false;
    if (count == 0) {
        *out = ZRRetain(kZREmptyArray);
        return true;
    }
    if (!ZRStreamCountFits(stream, count, kMinimumArrayEntry))
        return false;
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ZRAutoRef<ZRNameRef> key;
        ZRAutoRef<ZRValueRef> value;
        if (!ZRStreamReadName(stream, key.Out()) || !ZRStreamReadValue(stream, value.Out()) ||
            !ZRArrayStoreValue(array.Get(), true, key.Get(), value.Get()))
            return false;
    }
    ZRArrayRef built = array.Take();
    if (!ZRArrayCopyAndRelease(built, out)) {
        ZRValueRelease(built);
        return false;
    }
    return true;
}

bool ZRStreamReadValue(ZRStreamRef stream, ZRValueRef* out)
{
    uint8_t tag;
    if (!ZRStreamReadUInt8(stream, &tag))
        return false;
    switch (tag) {
    case kTagNull:
        *out = ZRValueRetain(kZRNull);
        return true;
    case kTagTrue:
        *out = ZRValueRetain(kZRTrue);
        return true;
    case kTagFalse:
        *out = ZRValueRetain(kZRFalse);
        return true;
    case kTagInteger: {
        int32_t integer;
        ZRNumberRef number;
        if (!ZRStreamReadInt32(stream, &integer) || !ZRNumberCreateWithInteger(integer, &number))
            return false;
        *out = number;
        return true;
    }
    case kTagString: {
        ZRStringRef string;
        if (!ZRStreamReadString(stream, &string))
            return false;
        *out = string;
        return true;
    }
    case kTagName: {
        ZRNameRef name;
        if (!ZRStreamReadName(stream, &name))
            return false;
        *out = name;
        return true;
    }
    case kTagSet: {
        ZRSetRef set;
        if (!ZRStreamReadSet(stream, &set))
            return false;
        *out = set;
        return true;
    }
    default:
        return false;
    }
}
