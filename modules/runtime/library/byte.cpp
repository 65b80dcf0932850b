// The byte module's natives: a data value addressed by bytes. Indices are resolved on the data as
// it is at the call, strictly (see library_support.h for the three kinds); every change goes
// through the inout rule, so a refused index or a failed allocation leaves the target as it was.
#include <cstdint>

#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/system.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

// Turns script positions, which count from 1 and may be negative to count from the end, into a
// zero-based offset and length. A false result means the positions were refused and out must not
// be used.
bool ResolveRange(ZRDataRef data, int32_t first, int32_t last, ZRRange* out)
{
    return ZRLibraryResolveRangeWithin<ZRDataRef>(ZRChunkResolveByteRange, data, ZRDataGetLength(data), first, last,
                                                  out);
}

// Resolves a single position for the searches that start after or stop before a byte; kind says
// which of the two rules applies.
bool ResolveIndex(ZRDataRef data, int32_t index, ZRLibraryIndexKind kind, ZRRange* out)
{
    return ZRLibraryResolveIndex<ZRDataRef>(ZRChunkResolveByteIndex, data, index, kind, out);
}

// Answers a position counted from 1 at the start of the whole haystack, or 0 for not found. The
// search reports offsets relative to the range, so a hit at 2 in a range starting at 4 gives 4 + 2
// + 1 = 7. An empty needle is never found.
uint32_t OffsetInRange(bool isLast, ZRDataRef needle, ZRDataRef haystack, ZRRange range)
{
    if (ZRDataIsEmpty(needle))
        return 0;
    uint32_t offset;
    bool found = isLast ? ZRDataLastIndexOf(haystack, needle, range, &offset)
                        : ZRDataFirstIndexOf(haystack, needle, range, &offset);
    return found ? range.offset + offset + 1 : 0;
}

// Copies the bytes out as new data; when the range is refused *outValue is not written.
void Fetch(ZRDataRef target, int32_t first, int32_t last, ZRDataRef* outValue)
{
    ZRRange range = {};
    if (ResolveRange(target, first, last, &range))
        ZRDataCopyRange(target, range, outValue);
}

// Replaces bytes first to last of the target by value's bytes (none: a delete).
void Store(ZRDataRef value, int32_t first, int32_t last, ZRDataRef* target)
{
    // Resolved against the current target before any change begins, so a refused range returns
    // with the target untouched.
    ZRRange range = {};
    if (!ResolveRange(*target, first, last, &range))
        return;
    // The replacement may differ in length from the range: three bytes stored over one make the
    // data two bytes longer. A null value selects removal, which is how the delete statements
    // below use this function.
    ZRLibraryChangeTarget(
        target,
        [&](ZRDataRef changing) {
            return value != nullptr ? ZRDataReplace(changing, range, value) : ZRDataRemove(changing, range);
        },
        value);
}

}  // namespace

void ZRByteEvalNumberOfBytesIn(ZRDataRef target, uint32_t* outCount)
{
    *outCount = ZRDataGetLength(target);
}

// The range is used as given, without ResolveRange. The answer still counts from the start of the
// haystack and not from the start of the range.
void ZRByteEvalOffsetOfBytesInRange(bool isLast, ZRDataRef needle, ZRDataRef haystack, ZRRange range,
                                    uint32_t* outOffset)
{
    *outOffset = OffsetInRange(isLast, needle, haystack, range);
}

void ZRByteEvalOffsetOfBytes(bool isLast, ZRDataRef needle, ZRDataRef target, uint32_t* outOffset)
{
    *outOffset = OffsetInRange(isLast, needle, target, {0, ZRDataGetLength(target)});
}

// Searches only the part behind the given position, yet the answer counts from the start of the
// target. A refused position leaves *outOffset unwritten.
void ZRByteEvalOffsetOfBytesAfter(bool isLast, ZRDataRef needle, int32_t after, ZRDataRef target, uint32_t* outOffset)
{
    ZRRange resolved = {};
    if (!ResolveIndex(target, after, ZRLibraryIndexKind::kAfter, &resolved))
        return;
    *outOffset = OffsetInRange(isLast, needle, target, ZRLibraryRangeAfter(resolved, ZRDataGetLength(target)));
}

// Searches backwards from the given position, so "first" means nearest to it and isLast is
// inverted for the call. In the bytes A B A B, the first A before byte 4 is at 3 and the last is
// at 1.
void ZRByteEvalOffsetOfBytesBefore(bool isLast, ZRDataRef needle, int32_t before, ZRDataRef target, uint32_t* outOffset)
{
    ZRRange range = {0, ZRDataGetLength(target)};
    // Zero stands for no limit: it skips the resolver and keeps the range over the whole target.
    if (before != 0) {
        ZRRange resolved = {};
        if (!ResolveIndex(target, before, ZRLibraryIndexKind::kBefore, &resolved))
            return;
        range = ZRLibraryRangeBefore(resolved);
    }
    *outOffset = OffsetInRange(!isLast, needle, target, range);
}

void ZRByteEvalContainsBytes(ZRDataRef target, ZRDataRef needle, bool* outValue)
{
    *outValue = ZRDataContains(target, needle);
}

void ZRByteEvalBeginsWithBytes(ZRDataRef target, ZRDataRef needle, bool* outValue)
{
    *outValue = ZRDataBeginsWith(target, needle);
}

void ZRByteEvalEndsWithBytes(ZRDataRef target, ZRDataRef needle, bool* outValue)
{
    *outValue = ZRDataEndsWith(target, needle);
}

// The needle must be exactly one byte; an empty one raises the error too. Without the check a
// longer needle would be matched as a sequence.
void ZRByteEvalIsAmongTheBytesOf(ZRDataRef needle, ZRDataRef haystack, bool isNot, bool* outValue)
{
    if (ZRDataGetLength(needle) != 1) {
        ZRLibraryThrow(ZRLibraryError::kNeedleNotASingleByte);
        return;
    }
    *outValue = ZRDataContains(haystack, needle) != isNot;
}

// A single byte is the range from index to index, so the range rules apply unchanged.
void ZRByteFetchByteOf(int32_t index, ZRDataRef target, ZRDataRef* outValue)
{
    Fetch(target, index, index, outValue);
}

// The value is not held to one byte: longer or shorter data changes the length of the target.
void ZRByteStoreByteOf(ZRDataRef value, int32_t index, ZRDataRef* target)
{
    Store(value, index, index, target);
}

void ZRByteFetchByteRangeOf(int32_t start, int32_t finish, ZRDataRef target, ZRDataRef* outValue)
{
    Fetch(target, start, finish, outValue);
}

void ZRByteStoreByteRangeOf(ZRDataRef value, int32_t start, int32_t finish, ZRDataRef* target)
{
    Store(value, start, finish, target);
}

void ZRByteFetchFirstByteOf(ZRDataRef target, ZRDataRef* outValue)
{
    Fetch(target, 1, 1, outValue);
}

// Position -1 counts from the end and names the last byte.
void ZRByteFetchLastByteOf(ZRDataRef target, ZRDataRef* outValue)
{
    Fetch(target, -1, -1, outValue);
}

void ZRByteStoreFirstByteOf(ZRDataRef value, ZRDataRef* target)
{
    Store(value, 1, 1, target);
}

void ZRByteStoreLastByteOf(ZRDataRef value, ZRDataRef* target)
{
    Store(value, -1, -1, target);
}

// The null value makes Store remove the byte instead of replacing it.
void ZRByteExecDeleteByteOf(int32_t index, ZRDataRef* target)
{
    Store(nullptr, index, index, target);
}

void ZRByteExecDeleteByteRangeOf(int32_t start, int32_t finish, ZRDataRef* target)
{
    Store(nullptr, start, finish, target);
}

void ZRByteExecDeleteFirstByteOf(ZRDataRef* target)
{
    Store(nullptr, 1, 1, target);
}

void ZRByteExecDeleteLastByteOf(ZRDataRef* target)
{
    Store(nullptr, -1, -1, target);
}

// One step of a loop: *iterator is the zero-based offset of the next byte and moves on only after
// the copy has succeeded. False means either the end or a failed copy. The length is read afresh
// at each step.
bool ZRByteRepeatForEachByte(uintptr_t* iterator, ZRDataRef* outIterand, ZRDataRef container)
{
    uintptr_t index = *iterator;
    if (index >= ZRDataGetLength(container))
        return false;
    if (!ZRDataCopyRange(container, {uint32_t(index), 1}, outIterand))
        return false;
    *iterator = index + 1;
    return true;
}

void ZRDataExecRandomBytes(uint32_t count, ZRDataRef* outValue)
{
    ZRSRandomData(count, outValue);
}

// Data of fewer than two bytes reads the same both ways, so it returns before any change is
// started.
void ZRDataExecReverseBytesOf(ZRDataRef* target)
{
    if (ZRDataGetLength(*target) < 2)
        return;
    ZRLibraryChangeTarget(target, [](ZRDataRef changing) { return ZRDataReverse(changing); });
}

// Accepts 0 to 255. The test comes before the narrowing cast, which would otherwise turn 256 into
// 0.
void ZRByteEvalByteWithCode(uint32_t code, ZRDataRef* outValue)
{
    if (code > 255) {
        ZRLibraryThrow(ZRLibraryError::kByteOverflow);
        return;
    }
    uint8_t byte = uint8_t(code);
    ZRDataCreateWithBytes(&byte, 1, outValue);
}

// The inverse of ZRByteEvalByteWithCode for data of exactly one byte. Empty or longer data raises
// an error and leaves *outCode unwritten.
void ZRByteEvalCodeOfByte(ZRDataRef target, uint32_t* outCode)
{
    if (ZRDataGetLength(target) != 1) {
        ZRLibraryThrow(ZRLibraryError::kNotASingleByte);
        return;
    }
    *outCode = ZRDataGetByteAtIndex(target, 0);
}
