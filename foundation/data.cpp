// Data values: the record, copy-on-write sharing between a mutable value and its immutable copies,
// the growth policy, changes, searches, the shared empty and one-byte values, and the operations
// data gives the value core.
//
// Invariants. An indirect (mutable) value keeps its bytes in m_shared, an immutable value it
// holds one reference to and never changes: every change first resolves it. Indices are checked
// against the length and lengths against 32 bits before any byte moves, and bytes handed in that
// lie in the value's own buffer are copied before the buffer can move.
#include "foundation/data.h"

#include <algorithm>
#include <cstring>

#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "native_search_private.h"
#include "string_private.h"
#include "value_private.h"

// Made by ZRDataInitialize, which holds one reference for this global. Functions that return it
// retain it first, so callers release it like any other value.
ZRDataRef kZREmptyData = nullptr;

namespace {

// The flags give three states: neither for an immutable value, mutable alone for one that owns its
// bytes, and both for a mutable value whose bytes sit in an immutable record. Indirect is never
// set without mutable.
enum ZRDataFlags : uint32_t {
    kZRDataFlagMutable = 1u << 0,
    kZRDataFlagIndirect = 1u << 1,  // the bytes live in m_shared
};

// The indirect flag decides which union member is live. While it is set, the length and capacity
// here say nothing about the bytes, so readers go through Resolved.
struct ZRDataRecord : __ZRData {
    uint32_t m_length;
    uint32_t m_capacity;  // bytes the buffer holds; 0: exactly m_length
    union {
        uint8_t* m_bytes;          // may be null when there are none
        ZRDataRecord* m_shared;    // indirect: the immutable value holding the bytes
    };
};

// One immutable value for each byte value. ZRDataCopyRange retains an entry without a null check,
// so ZRDataInitialize must have filled the table first.
ZRDataRef s_oneByte[256] = {};

inline ZRDataRecord* RecordOf(ZRDataRef data)
{
    return static_cast<ZRDataRecord*>(data);
}

inline bool HasFlag(const ZRDataRecord* data, uint32_t flag)
{
    return (data->m_flags & flag) != 0;
}

// The record holding the bytes.
inline ZRDataRecord* Resolved(ZRDataRef data)
{
    ZRDataRecord* record = RecordOf(data);
    // One step is enough: m_shared is an immutable record, and those are never indirect.
    return HasFlag(record, kZRDataFlagIndirect) ? record->m_shared : record;
}

// Gives a readable address even when there are no bytes, because memcmp and memmem must not be
// handed null, not even with a length of 0. The address is for reading only.
inline const uint8_t* BytesOf(const ZRDataRecord* record)
{
    static const uint8_t kNone = 0;
    return record->m_bytes != nullptr ? record->m_bytes : &kNone;
}

bool ThrowImmutable()
{
    return ZRErrorThrowGeneric(ZRSTR("data is not mutable"));
}

bool ThrowIndex()
{
    return ZRErrorThrowGeneric(ZRSTR("data index out of range"));
}

// The buffer size for n bytes: n rounded up to 64 (2 for none), then the power of two above it
// below 8 MiB, else an eighth more rounded up to a whole MiB; never past 32 bits.
uint32_t GrowthSize(uint64_t n)
{
    // For example 64 stays 64 and gives a size of 128, while 65 rounds up to 128 and gives 256.
    uint64_t e = (n + 63) & ~uint64_t(63);
    uint64_t size;
    if (e == 0) {
        size = 2;
    } else if (e < 0x800000) {
        size = 1;
        // The test is <=, so a power of two is doubled as well and some room is always left to
        // grow into.
        while (size <= e)
            size <<= 1;
    } else {
        // Exactly 8 MiB gives 9 MiB; one byte more gives 10 MiB, because the sum then passes a
        // whole MiB.
        size = (e + e / 8 + 0xFFFFF) & ~uint64_t(0xFFFFF);
    }
    return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

bool Allocate(uint32_t flags, ZRDataRecord** out)
{
    ZRDataRecord* record;
    if (!ZRValueAllocate(kZRValueTypeCodeData, &record))
        return false;
    // Added to the flags already there, so that those set by the allocation stay.
    record->m_flags |= flags;
    *out = record;
    return true;
}

// A new immutable record holding a copy of the bytes.
bool CreateCopy(const uint8_t* bytes, uint32_t count, ZRDataRef* out)
{
    // With a count of 0 the buffer stays null, which a record without bytes may hold.
    void* buffer = nullptr;
    if (count > 0 && !ZRMemoryAllocateCopy(bytes, count, &buffer))
        return false;
    ZRDataRecord* record;
    if (!Allocate(0, &record)) {
        // No record owns the buffer yet, so it has to be freed here.
        ZRMemoryDeallocate(buffer);
        return false;
    }
    record->m_bytes = static_cast<uint8_t*>(buffer);
    record->m_length = count;
    *out = record;
    return true;
}

// Resizes the buffer to size bytes (at least the length).
bool ResizeBuffer(ZRDataRecord* record, uint32_t size)
{
    void* resized;
    // On failure m_bytes is left as it was, so the record stays usable and callers may ignore the
    // failure. On success the bytes may have moved, and m_capacity is for the caller to update.
    if (!ZRMemoryReallocate(record->m_bytes, size, &resized))
        return false;
    record->m_bytes = static_cast<uint8_t*>(resized);
    return true;
}

// Hands a mutable value's bytes to a new immutable record it then refers to (kZREmptyData when
// there are none and emptyShared is set).
bool MakeIndirect(ZRDataRecord* record, bool emptyShared)
{
    if (record->m_length == 0 && emptyShared) {
        // The buffer goes first: m_shared uses the same storage as m_bytes, so writing it would
        // lose the only pointer to the buffer.
        ZRMemoryDeallocate(record->m_bytes);
        record->m_shared = RecordOf(ZRRetain(kZREmptyData));
    } else {
        ZRDataRecord* shared;
        if (!Allocate(0, &shared))
            return false;
        // Only a sole holder's buffer may move: others may hold pointers to its bytes. A shrink
        // that fails leaves a larger buffer, which serves as well.
        if (record->m_refCount == 1 && record->m_length > 0 && record->m_capacity != record->m_length &&
            ZRMemoryTryOptional([&] { return ResizeBuffer(record, record->m_length); }))
            record->m_capacity = record->m_length;
        // The buffer changes hands without a copy, so pointers to its bytes stay good. The fields
        // are read before m_shared is written over m_bytes.
        shared->m_bytes = record->m_bytes;
        shared->m_length = record->m_length;
        shared->m_capacity = record->m_capacity;
        record->m_shared = shared;
    }
    record->m_length = 0;
    record->m_capacity = 0;
    record->m_flags |= kZRDataFlagIndirect;
    return true;
}

// Gives an indirect value bytes of its own before a change.
bool Resolve(ZRDataRecord* record)
{
    if (!HasFlag(record, kZRDataFlagIndirect))
        return true;
    ZRDataRecord* shared = record->m_shared;
    // With the only reference held here, nobody else can see the shared record, so its buffer is
    // taken back without a copy. An interned record is copied even then.
    if (shared->m_refCount == 1 && (shared->m_flags & kZRValueFlagInterned) == 0) {
        record->m_bytes = shared->m_bytes;
        record->m_length = shared->m_length;
        record->m_capacity = shared->m_capacity;
        // Emptied so that the release below destroys the record without freeing the bytes just
        // taken from it.
        shared->m_bytes = nullptr;
        shared->m_length = 0;
    } else {
        // The record has other holders or is interned, so its bytes must stay as they are. A
        // failed copy returns before anything in the value has changed, which leaves it indirect
        // and intact.
        void* copy = nullptr;
        if (shared->m_length > 0 && !ZRMemoryAllocateCopy(shared->m_bytes, shared->m_length, &copy))
            return false;
        record->m_bytes = static_cast<uint8_t*>(copy);
        record->m_length = shared->m_length;
        record->m_capacity = shared->m_length;
    }
    record->m_flags &= ~kZRDataFlagIndirect;
    // Released last, since the copy reads from it. By now m_bytes has overwritten m_shared, so the
    // local pointer is the only way left to reach it.
    ZRValueRelease(shared);
    return true;
}

// Checks that the value may change and resolves it.
bool WillChange(ZRDataRef data)
{
    // After success the record owns its bytes, and callers may use its m_bytes and m_length
    // directly. Pointers and lengths read earlier through Resolved may be out of date.
    ZRDataRecord* record = RecordOf(data);
    if (!HasFlag(record, kZRDataFlagMutable))
        return ThrowImmutable();
    return Resolve(record);
}

// Opens a gap of count bytes at index (at most the length) and raises the length.
bool MakeRoom(ZRDataRecord* record, uint32_t index, uint32_t count)
{
    // Added in 64 bits: in 32 bits 4294967295 + 1 would wrap to 0 and pass the check.
    uint64_t length = uint64_t(record->m_length) + count;
    if (length > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    if (count == 0)
        return true;
    // A capacity of 0 means there is no spare room, so it leads to a resize just as one that is
    // too small does.
    if (record->m_capacity == 0 || record->m_capacity < length) {
        uint32_t size = GrowthSize(length);
        if (!ResizeBuffer(record, size))
            return false;
        record->m_capacity = size;
    }
    // Moves the tail up: with 10 bytes, a gap of 3 at index 4 moves 6 bytes from 4 to 7. The
    // ranges may overlap, hence memmove. The gap holds leftover bytes until the caller fills it.
    std::memmove(record->m_bytes + index + count, record->m_bytes + index, record->m_length - index);
    record->m_length = uint32_t(length);
    return true;
}

// Closes count bytes at index; a buffer left less than half used shrinks.
void RemoveRange(ZRDataRecord* record, uint32_t index, uint32_t count)
{
    if (count == 0)
        return;
    // With 10 bytes, closing 3 at index 4 moves the last 3 bytes from 7 down to 4. The caller must
    // keep index + count within the length, or the unsigned size wraps.
    std::memmove(record->m_bytes + index, record->m_bytes + index + count, record->m_length - index - count);
    record->m_length -= count;
    if (record->m_capacity != 0 && record->m_length < record->m_capacity / 2) {
        uint32_t size = GrowthSize(record->m_length);
        if (!ResizeBuffer(record, size))
            ZRErrorReset();  // the larger buffer stays and serves as well
        record->m_capacity = size;
    }
}

// Looks at the resolved record, so it also finds bytes lying in the immutable value that data
// shares. Bytes that start right at the end of the stored ones do not overlap.
bool Overlaps(ZRDataRef data, const uint8_t* bytes, uint32_t count)
{
    const ZRDataRecord* record = Resolved(data);
    return count > 0 && record->m_bytes != nullptr && bytes < record->m_bytes + record->m_length &&
           bytes + count > record->m_bytes;
}

// Replaces count bytes at index by the new bytes (which the caller has made safe to read).
bool Splice(ZRDataRecord* record, uint32_t index, uint32_t count, const uint8_t* bytes, uint32_t newCount)
{
    // Only the difference in size is moved. Replacing 2 bytes at index 3 by 5 opens a gap of 3 at
    // 5; replacing 5 by 2 closes 3 bytes at 5. Either way the new bytes then go in at 3.
    if (newCount > count) {
        if (!MakeRoom(record, index + count, newCount - count))
            return false;
    } else {
        RemoveRange(record, index + newCount, count - newCount);
    }
    if (newCount > 0)
        std::memcpy(record->m_bytes + index, bytes, newCount);
    return true;
}

// Replaces the bytes at index (unchecked: the caller checks) by bytes from anywhere, its own
// buffer included.
bool SpliceBytes(ZRDataRef data, uint32_t index, uint32_t count, const uint8_t* bytes, uint32_t newCount)
{
    void* own = nullptr;
    // Tested before WillChange, which may release the record the bytes lie in, and before Splice,
    // which may move the buffer. Appending a value to itself takes this path.
    if (Overlaps(data, bytes, newCount)) {
        if (!ZRMemoryAllocateCopy(bytes, newCount, &own))
            return false;
        bytes = static_cast<const uint8_t*>(own);
    }
    bool done = WillChange(data) && Splice(RecordOf(data), index, count, bytes, newCount);
    // Reached whether the change worked or not, so the temporary copy is freed in both cases.
    ZRMemoryDeallocate(own);
    return done;
}

// Both checks come before SpliceBytes, so a refused call copies nothing and leaves a shared value
// shared. An index equal to the length is allowed and appends.
bool InsertBytesChecked(ZRDataRef data, uint32_t index, const uint8_t* bytes, uint32_t count)
{
    if (!HasFlag(RecordOf(data), kZRDataFlagMutable))
        return ThrowImmutable();
    if (index > ZRDataGetLength(data))
        return ThrowIndex();
    return SpliceBytes(data, index, 0, bytes, count);
}

// Takes the source's bytes and length before data changes, so both are the old ones when data and
// other are the same value.
bool InsertData(ZRDataRef data, uint32_t index, ZRDataRef other)
{
    ZRDataRecord* source = Resolved(other);
    return InsertBytesChecked(data, index, BytesOf(source), source->m_length);
}

// Here the range is clamped to the length, where an insertion throws on an index beyond it.
bool ReplaceRange(ZRDataRef data, ZRRange range, const uint8_t* bytes, uint32_t count)
{
    if (!HasFlag(RecordOf(data), kZRDataFlagMutable))
        return ThrowImmutable();
    ZRRange clamped = ZRRangeClamp(range, ZRDataGetLength(data));
    return SpliceBytes(data, clamped.offset, clamped.length, bytes, count);
}

// An indirect value only gives back its reference, as the bytes belong to the shared record and go
// with its last holder.
void DestroyData(ZRValueRef value)
{
    ZRDataRecord* record = RecordOf(static_cast<ZRDataRef>(value));
    if (HasFlag(record, kZRDataFlagIndirect))
        ZRValueRelease(record->m_shared);
    else
        ZRMemoryDeallocate(record->m_bytes);
}

// With release set, a successful copy also uses up the caller's reference to the value; a failed
// one leaves it with the caller.
bool CopyData(ZRValueRef value, bool release, ZRValueRef* out)
{
    ZRDataRef data = static_cast<ZRDataRef>(value), copy;
    if (!(release ? ZRDataCopyAndRelease(data, &copy) : ZRDataCopy(data, &copy)))
        return false;
    *out = copy;
    return true;
}

bool DataIsEqual(ZRValueRef value, ZRValueRef other)
{
    return ZRDataIsEqualTo(static_cast<ZRDataRef>(value), static_cast<ZRDataRef>(other));
}

// Hashes the resolved bytes alone, so a mutable value and its immutable copy, which compare equal,
// also hash alike. Changing a mutable value changes its hash.
uint32_t HashData(ZRValueRef value)
{
    const ZRDataRecord* record = Resolved(static_cast<ZRDataRef>(value));
    return ZRHashBytes(BytesOf(record), record->m_length);
}

bool DescribeData(ZRValueRef value, ZRStringRef* out)
{
    return ZRStringFormat(out, "<data: %u B>", ZRDataGetLength(static_cast<ZRDataRef>(value)));
}

constexpr ZRValueKindOps kDataOps = {
    .destroy = DestroyData,
    .copy = CopyData,
    .isEqual = DataIsEqual,
    .hash = HashData,
    .copyDescription = DescribeData,
};

}  // namespace

// A null pointer gives the shared empty value whatever the count says, with no error.
bool ZRDataCreateWithBytes(const uint8_t* bytes, uint32_t count, ZRDataRef* out)
{
    if (bytes == nullptr || count == 0) {
        *out = ZRRetain(kZREmptyData);
        return true;
    }
    return CreateCopy(bytes, count, out);
}

// The record takes over the buffer only on success; on failure the caller still owns it. The
// buffer must suit ZRMemoryDeallocate, which DestroyData calls on it.
bool ZRDataCreateWithBytesAndRelease(uint8_t* bytes, uint32_t count, ZRDataRef* out)
{
    ZRDataRecord* record;
    if (!Allocate(0, &record))
        return false;
    record->m_bytes = bytes;
    record->m_length = count;
    *out = record;
    return true;
}

// Both sources are left as they were. Two empty values give a new record without a buffer, not
// kZREmptyData.
bool ZRDataCreateWithData(ZRDataRef* out, ZRDataRef first, ZRDataRef second)
{
    const ZRDataRecord* a = Resolved(first);
    const ZRDataRecord* b = Resolved(second);
    uint64_t length = uint64_t(a->m_length) + b->m_length;
    if (length > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    void* buffer = nullptr;
    if (length > 0 && !ZRMemoryAllocate(size_t(length), &buffer))
        return false;
    // The length tests keep null pointers away from memcpy, since an empty value may have no
    // buffer.
    if (a->m_length > 0)
        std::memcpy(buffer, a->m_bytes, a->m_length);
    if (b->m_length > 0)
        std::memcpy(static_cast<uint8_t*>(buffer) + a->m_length, b->m_bytes, b->m_length);
    if (ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(buffer), uint32_t(length), out))
        return true;
    ZRMemoryDeallocate(buffer);
    return false;
}

bool ZRDataConvertStringToData(ZRStringRef string, ZRDataRef* out)
{
    ZRStringRef native;
    if (!ZRStringNativeCopy(string, &native))
        return false;
    // The characters belong to the native string, so they are copied before it is released.
    bool done = ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(ZRStringGetNativeCharPtr(native)),
                                      ZRStringGetLength(native), out);
    ZRValueRelease(native);
    return done;
}

// The size is the length from the start, not just room to grow, and no byte is set here. A size of
// 0 gives an empty value with a buffer of 2 bytes.
bool ZRDataCreateMutable(uint32_t size, ZRDataRef* out)
{
    uint32_t capacity = GrowthSize(size);
    void* buffer;
    if (!ZRMemoryAllocate(capacity, &buffer))
        return false;
    ZRDataRecord* record;
    if (!Allocate(kZRDataFlagMutable, &record)) {
        ZRMemoryDeallocate(buffer);
        return false;
    }
    record->m_bytes = static_cast<uint8_t*>(buffer);
    record->m_length = size;
    record->m_capacity = capacity;
    *out = record;
    return true;
}

// No bytes are copied. The first copy of a mutable value hands its buffer to a new immutable
// record, and further copies retain that same record until the value next changes, when Resolve
// separates them.
bool ZRDataCopy(ZRDataRef data, ZRDataRef* out)
{
    ZRDataRecord* record = RecordOf(data);
    if (!HasFlag(record, kZRDataFlagMutable)) {
        *out = ZRRetain(data);
        return true;
    }
    if (!HasFlag(record, kZRDataFlagIndirect) && !MakeIndirect(record, true))
        return false;
    *out = ZRRetain<ZRDataRef>(record->m_shared);
    return true;
}

// Uses up the caller's reference on success. On failure the caller keeps it and out is not
// written.
bool ZRDataCopyAndRelease(ZRDataRef data, ZRDataRef* out)
{
    ZRDataRecord* record = RecordOf(data);
    if (!HasFlag(record, kZRDataFlagMutable)) {
        *out = data;
        return true;
    }
    if (!HasFlag(record, kZRDataFlagIndirect)) {
        // Nobody else can see the change, so the value itself turns immutable and no new record is
        // needed.
        if (record->m_refCount == 1) {
            // A buffer at least half used keeps its room, as a shrinking change leaves it: a sole
            // holder that thaws the value to append again (a loop building data) then grows it in
            // place instead of moving every byte each time.
            if (record->m_length > 0 && record->m_length < record->m_capacity / 2 &&
                ZRMemoryTryOptional([&] { return ResizeBuffer(record, record->m_length); }))
                record->m_capacity = record->m_length;
            record->m_flags &= ~kZRDataFlagMutable;
            *out = data;
            return true;
        }
        // Other holders still need this value to be mutable, so its bytes move to a shared record.
        // With false, an empty value gets a record of its own instead of kZREmptyData.
        if (!MakeIndirect(record, false))
            return false;
    }
    *out = ZRRetain<ZRDataRef>(record->m_shared);
    // Released only after the shared record has been retained: if this was the last holder, the
    // release also drops the value's own reference to that record.
    ZRValueRelease(data);
    return true;
}

// Source and copy end up referring to one immutable record, so the bytes are copied only if one of
// them changes while the record still has other holders. An immutable source serves as that record
// itself.
bool ZRDataMutableCopy(ZRDataRef data, ZRDataRef* out)
{
    ZRDataRecord* source = RecordOf(data);
    bool mutableSource = HasFlag(source, kZRDataFlagMutable);
    if (mutableSource && !HasFlag(source, kZRDataFlagIndirect) && !MakeIndirect(source, false))
        return false;
    ZRDataRecord* copy;
    if (!Allocate(kZRDataFlagMutable | kZRDataFlagIndirect, &copy))
        return false;
    copy->m_shared = ZRRetain(mutableSource ? source->m_shared : source);
    *out = copy;
    return true;
}

bool ZRDataMutableCopyAndRelease(ZRDataRef data, ZRDataRef* out)
{
    ZRDataRecord* record = RecordOf(data);
    // A sole holder can have the value turned mutable in place. Interned values are left out,
    // because they must not change even when only one reference is counted.
    if (record->m_refCount == 1 && (record->m_flags & kZRValueFlagInterned) == 0) {
        if (!HasFlag(record, kZRDataFlagMutable)) {
            record->m_flags |= kZRDataFlagMutable;
            // An immutable record may hold 0 here to mean exactly its length; the real size is
            // filled in before changes start to use it.
            if (record->m_capacity < record->m_length)
                record->m_capacity = record->m_length;
        }
        *out = data;
        return true;
    }
    if (!ZRDataMutableCopy(data, out))
        return false;
    ZRValueRelease(data);
    return true;
}

// A single byte comes from the shared table and an empty range gives kZREmptyData, both without
// allocating. Anything longer is copied, even when the range covers the whole value.
bool ZRDataCopyRange(ZRDataRef data, ZRRange range, ZRDataRef* out)
{
    const ZRDataRecord* record = Resolved(data);
    ZRRange clamped = ZRRangeClamp(range, record->m_length);
    if (clamped.length == 1) {
        *out = ZRRetain(s_oneByte[record->m_bytes[clamped.offset]]);
        return true;
    }
    return ZRDataCreateWithBytes(BytesOf(record) + clamped.offset, clamped.length, out);
}

// The source is released only once the range has been copied out of it; after a failure the caller
// still holds it.
bool ZRDataCopyRangeAndRelease(ZRDataRef data, ZRRange range, ZRDataRef* out)
{
    if (!ZRDataCopyRange(data, range, out))
        return false;
    ZRValueRelease(data);
    return true;
}

bool ZRDataIsEmpty(ZRDataRef data)
{
    return ZRDataGetLength(data) == 0;
}

bool ZRDataIsMutable(ZRDataRef data)
{
    return HasFlag(RecordOf(data), kZRDataFlagMutable);
}

uint32_t ZRDataGetLength(ZRDataRef data)
{
    return Resolved(data)->m_length;
}

// Never null, even for an empty value. A change may move or free the bytes, so fetch the pointer
// again after one.
const uint8_t* ZRDataGetBytePtr(ZRDataRef data)
{
    return BytesOf(Resolved(data));
}

// An index out of range gives 0, which looks the same as a stored zero byte.
uint8_t ZRDataGetByteAtIndex(ZRDataRef data, uint32_t index)
{
    const ZRDataRecord* record = Resolved(data);
    return index < record->m_length ? record->m_bytes[index] : 0;
}

bool ZRDataIsEqualTo(ZRDataRef data, ZRDataRef other)
{
    const ZRDataRecord* a = Resolved(data);
    const ZRDataRecord* b = Resolved(other);
    // The lengths are compared first, as memcmp would otherwise read past the end of the shorter
    // value.
    return a->m_length == b->m_length && std::memcmp(BytesOf(a), BytesOf(b), a->m_length) == 0;
}

// Bytes compare unsigned, and the first difference decides: {1, 2} against {1, 5} gives -3. When
// one value begins with the other, the shorter sorts first.
int32_t ZRDataCompareTo(ZRDataRef data, ZRDataRef other)
{
    const ZRDataRecord* a = Resolved(data);
    const ZRDataRecord* b = Resolved(other);
    const uint8_t* x = BytesOf(a);
    const uint8_t* y = BytesOf(b);
    uint32_t count = std::min(a->m_length, b->m_length);
    for (uint32_t i = 0; i < count; ++i)
        if (x[i] != y[i])
            return int32_t(x[i]) - int32_t(y[i]);
    int64_t difference = int64_t(a->m_length) - int64_t(b->m_length);
    // Lengths can differ by more than an int32_t holds: 3000000000 bytes against none gives
    // INT32_MAX, not a wrapped negative number.
    return int32_t(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
}

bool ZRDataAppend(ZRDataRef data, ZRDataRef other)
{
    return InsertData(data, ZRDataGetLength(data), other);
}

bool ZRDataAppendBytes(ZRDataRef data, const uint8_t* bytes, uint32_t count)
{
    return InsertBytesChecked(data, ZRDataGetLength(data), bytes, count);
}

// The address is that of this call's own parameter, so it cannot lie in the value's buffer.
bool ZRDataAppendByte(ZRDataRef data, uint8_t byte)
{
    return ZRDataAppendBytes(data, &byte, 1);
}

bool ZRDataPrepend(ZRDataRef data, ZRDataRef other)
{
    return InsertData(data, 0, other);
}

bool ZRDataPrependBytes(ZRDataRef data, const uint8_t* bytes, uint32_t count)
{
    return InsertBytesChecked(data, 0, bytes, count);
}

bool ZRDataPrependByte(ZRDataRef data, uint8_t byte)
{
    return ZRDataPrependBytes(data, &byte, 1);
}

bool ZRDataInsert(ZRDataRef data, uint32_t index, ZRDataRef other)
{
    return InsertData(data, index, other);
}

bool ZRDataInsertBytes(ZRDataRef data, uint32_t index, const uint8_t* bytes, uint32_t count)
{
    return InsertBytesChecked(data, index, bytes, count);
}

bool ZRDataRemove(ZRDataRef data, ZRRange range)
{
    // Once resolved, the record holds its own length and bytes, which the lines below read
    // directly. Even a range that removes nothing gives a shared value its own bytes.
    if (!WillChange(data))
        return false;
    ZRDataRecord* record = RecordOf(data);
    ZRRange clamped = ZRRangeClamp(range, record->m_length);
    RemoveRange(record, clamped.offset, clamped.length);
    return true;
}

bool ZRDataReplace(ZRDataRef data, ZRRange range, ZRDataRef other)
{
    const ZRDataRecord* source = Resolved(other);
    return ReplaceRange(data, range, BytesOf(source), source->m_length);
}

bool ZRDataReplaceBytes(ZRDataRef data, ZRRange range, const uint8_t* bytes, uint32_t count)
{
    return ReplaceRange(data, range, bytes, count);
}

bool ZRDataReverse(ZRDataRef data)
{
    if (!WillChange(data))
        return false;
    ZRDataRecord* record = RecordOf(data);
    if (record->m_length > 0)
        std::reverse(record->m_bytes, record->m_bytes + record->m_length);
    return true;
}

bool ZRDataPad(ZRDataRef data, uint8_t byte, uint32_t count)
{
    if (!WillChange(data))
        return false;
    ZRDataRecord* record = RecordOf(data);
    // Kept from before MakeRoom, which raises m_length; the padding starts at the old end.
    uint32_t end = record->m_length;
    if (!MakeRoom(record, end, count))
        return false;
    if (count > 0)
        std::memset(record->m_bytes + end, byte, count);
    return true;
}

// An empty pattern is found in every value, an empty one included.
bool ZRDataContains(ZRDataRef data, ZRDataRef pattern)
{
    const ZRDataRecord* text = Resolved(data);
    const ZRDataRecord* needle = Resolved(pattern);
    return needle->m_length == 0 ||
           memmem(BytesOf(text), text->m_length, BytesOf(needle), needle->m_length) != nullptr;
}

bool ZRDataBeginsWith(ZRDataRef data, ZRDataRef pattern)
{
    const ZRDataRecord* text = Resolved(data);
    const ZRDataRecord* prefix = Resolved(pattern);
    return text->m_length >= prefix->m_length && std::memcmp(BytesOf(text), BytesOf(prefix), prefix->m_length) == 0;
}

// The length test must come first: with a suffix longer than the text, the unsigned subtraction
// would wrap and point far outside the buffer.
bool ZRDataEndsWith(ZRDataRef data, ZRDataRef pattern)
{
    const ZRDataRecord* text = Resolved(data);
    const ZRDataRecord* suffix = Resolved(pattern);
    return text->m_length >= suffix->m_length &&
           std::memcmp(BytesOf(text) + (text->m_length - suffix->m_length), BytesOf(suffix), suffix->m_length) == 0;
}

// The search sees only the bytes of the clamped range, so a match has to lie wholly inside it.
bool ZRDataFirstIndexOf(ZRDataRef data, ZRDataRef pattern, ZRRange range, uint32_t* outOffset)
{
    const ZRDataRecord* text = Resolved(data);
    const ZRDataRecord* needle = Resolved(pattern);
    ZRRange clamped = ZRRangeClamp(range, text->m_length);
    *outOffset = 0;
    auto bytes = reinterpret_cast<const char*>(BytesOf(text)) + clamped.offset;
    return ZRNativeFind(bytes, clamped.length, reinterpret_cast<const char*>(BytesOf(needle)), needle->m_length, false,
                        outOffset);
}

bool ZRDataLastIndexOf(ZRDataRef data, ZRDataRef pattern, ZRRange range, uint32_t* outOffset)
{
    const ZRDataRecord* text = Resolved(data);
    const ZRDataRecord* needle = Resolved(pattern);
    ZRRange clamped = ZRRangeClamp(range, text->m_length);
    *outOffset = 0;
    auto bytes = reinterpret_cast<const char*>(BytesOf(text)) + clamped.offset;
    return ZRNativeFindLast(bytes, clamped.length, reinterpret_cast<const char*>(BytesOf(needle)), needle->m_length,
                            false, outOffset);
}

// Has to succeed before other data functions are used, since they retain kZREmptyData and the
// one-byte values without checking them.
bool ZRDataInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeData, &kDataOps);
    if (kZREmptyData != nullptr) {
        ZRValueRetain(kZREmptyData);
    } else {
        ZRDataRecord* empty;
        if (!Allocate(0, &empty))
            return false;
        kZREmptyData = empty;
    }
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint8_t value = uint8_t(byte);
        if (!CreateCopy(&value, 1, &s_oneByte[byte]))
            return false;
    }
    return true;
}

void ZRDataFinalize()
{
    for (ZRDataRef& one : s_oneByte) {
        ZRValueRelease(one);
        one = nullptr;
    }
    // The global is cleared before its reference is given up, so it never points to a value that
    // is already gone.
    ZRDataRef empty = kZREmptyData;
    kZREmptyData = nullptr;
    ZRValueRelease(empty);
}
