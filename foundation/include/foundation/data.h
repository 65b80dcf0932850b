// Data values (kind 5): byte strings, compared bytewise with no options. A data value is
// immutable unless created mutable; a mutable one shares its bytes with the immutable copies made
// from it until its next change, so no holder sees another's change. Ranges are clamped to the
// value; an index that must lie within it is checked. Lengths stay below 4 GiB: growing past that
// fails with out-of-memory pending.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The empty immutable data value, made at start-up and held for the whole run.
extern ZRDataRef kZREmptyData;

// --- Creation and copies. Each gives *out one reference the caller releases; false means
// out-of-memory is pending. AndRelease forms take over the caller's reference (or buffer, made
// with ZRMemoryAllocate) on success; on failure the caller keeps it.

// An immutable copy of count bytes; null bytes or a count of 0 gives kZREmptyData.
bool ZRDataCreateWithBytes(const uint8_t* bytes, uint32_t count, ZRDataRef* out);
// An immutable value that adopts the buffer as its bytes (a new record also for a count of 0).
bool ZRDataCreateWithBytesAndRelease(uint8_t* bytes, uint32_t count, ZRDataRef* out);
// A new record holding first's bytes then second's. Note that out comes first.
bool ZRDataCreateWithData(ZRDataRef* out, ZRDataRef first, ZRDataRef second);
// The bytes of the string's native form (characters without one become '?', as
// ZRStringNativeCopy gives them).
bool ZRDataConvertStringToData(ZRStringRef string, ZRDataRef* out);
// A mutable value of size bytes, which the caller fills (they are not set).
bool ZRDataCreateMutable(uint32_t size, ZRDataRef* out);
// An immutable value with the same bytes: an immutable value is only retained, and a mutable one
// hands its bytes to the copy without copying them.
bool ZRDataCopy(ZRDataRef data, ZRDataRef* out);
// As ZRDataCopy; a mutable value held only by the caller is frozen in place.
bool ZRDataCopyAndRelease(ZRDataRef data, ZRDataRef* out);
// A new mutable value sharing the bytes until its first change.
bool ZRDataMutableCopy(ZRDataRef data, ZRDataRef* out);
// As ZRDataMutableCopy; a value held only by the caller becomes mutable in place.
bool ZRDataMutableCopyAndRelease(ZRDataRef data, ZRDataRef* out);
// An immutable value of the clamped range; a range of one byte gives a shared value.
bool ZRDataCopyRange(ZRDataRef data, ZRRange range, ZRDataRef* out);
bool ZRDataCopyRangeAndRelease(ZRDataRef data, ZRRange range, ZRDataRef* out);

// --- Accessors and comparisons.

bool ZRDataIsEmpty(ZRDataRef data);
bool ZRDataIsMutable(ZRDataRef data);
uint32_t ZRDataGetLength(ZRDataRef data);
// The bytes, valid until the value changes or is released (null never).
const uint8_t* ZRDataGetBytePtr(ZRDataRef data);
// The byte at index; 0 for an index at or past the end.
uint8_t ZRDataGetByteAtIndex(ZRDataRef data, uint32_t index);
bool ZRDataIsEqualTo(ZRDataRef data, ZRDataRef other);
// The first difference of the bytes (data's minus other's), else the difference of the lengths.
int32_t ZRDataCompareTo(ZRDataRef data, ZRDataRef other);

// --- Changes of a mutable value. Each fails with a generic error pending when the value is
// immutable or an index lies past the end, and with out-of-memory pending when the bytes cannot
// grow; the value then keeps its bytes. An other value that is the changed value itself is read
// from a copy.

bool ZRDataAppend(ZRDataRef data, ZRDataRef other);
bool ZRDataAppendBytes(ZRDataRef data, const uint8_t* bytes, uint32_t count);
bool ZRDataAppendByte(ZRDataRef data, uint8_t byte);
bool ZRDataPrepend(ZRDataRef data, ZRDataRef other);
bool ZRDataPrependBytes(ZRDataRef data, const uint8_t* bytes, uint32_t count);
bool ZRDataPrependByte(ZRDataRef data, uint8_t byte);
// Inserts before the byte at index (at most the length).
bool ZRDataInsert(ZRDataRef data, uint32_t index, ZRDataRef other);
bool ZRDataInsertBytes(ZRDataRef data, uint32_t index, const uint8_t* bytes, uint32_t count);
// Removes the clamped range.
bool ZRDataRemove(ZRDataRef data, ZRRange range);
// Replaces the clamped range by other's bytes (or by count bytes).
bool ZRDataReplace(ZRDataRef data, ZRRange range, ZRDataRef other);
bool ZRDataReplaceBytes(ZRDataRef data, ZRRange range, const uint8_t* bytes, uint32_t count);
// Puts the bytes in backward order.
bool ZRDataReverse(ZRDataRef data);
// Appends count copies of the byte.
bool ZRDataPad(ZRDataRef data, uint8_t byte, uint32_t count);

// --- Searches. None raises an error.

// Whether the pattern occurs; an empty pattern always does.
bool ZRDataContains(ZRDataRef data, ZRDataRef pattern);
bool ZRDataBeginsWith(ZRDataRef data, ZRDataRef pattern);
bool ZRDataEndsWith(ZRDataRef data, ZRDataRef pattern);
// The first (last) occurrence lying wholly within the clamped range, as an offset from the
// range's start. False, with *outOffset 0, for an empty pattern, one longer than the range, or
// one that does not occur.
bool ZRDataFirstIndexOf(ZRDataRef data, ZRDataRef pattern, ZRRange range, uint32_t* outOffset);
bool ZRDataLastIndexOf(ZRDataRef data, ZRDataRef pattern, ZRRange range, uint32_t* outOffset);

}  // extern "C"
