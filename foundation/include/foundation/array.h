// Arrays: associative arrays of values keyed by names. Every lookup says how keys compare: with
// caseSensitive true a key matches only the same name, otherwise any name of its caseless class.
// A mutable array shares its storage with the immutable copies made from it until its next
// change, so no holder sees another's change; paths of keys reach into nested arrays.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The immutable empty array, made at start-up and held for the whole run.
extern ZRArrayRef kZREmptyArray;

// An immutable array of count pairs, stored in order (a later key equal to an earlier one
// replaces its value); values are held as immutable copies. A count of 0 gives kZREmptyArray.
// *out is the caller's; false means out-of-memory is pending.
bool ZRArrayCreate(bool caseSensitive, const ZRNameRef* keys, const ZRValueRef* values, uint32_t count,
                   ZRArrayRef* out);
// An empty mutable array; false means out-of-memory is pending.
bool ZRArrayCreateMutable(ZRArrayRef* out);

// An immutable array with the same elements, in constant time: an immutable array is retained; a
// mutable one freezes its element values and hands its storage to the copy, sharing it until its
// next change. The AndRelease form takes over the caller's reference on success; a mutable array
// held only by the caller is frozen in place. False means out-of-memory is pending.
bool ZRArrayCopy(ZRArrayRef array, ZRArrayRef* out);
bool ZRArrayCopyAndRelease(ZRArrayRef array, ZRArrayRef* out);
// A new mutable array sharing the storage until one side changes. The AndRelease form takes over
// the caller's reference; an array held only by the caller becomes mutable in place.
bool ZRArrayMutableCopy(ZRArrayRef array, ZRArrayRef* out);
bool ZRArrayMutableCopyAndRelease(ZRArrayRef array, ZRArrayRef* out);

bool ZRArrayIsMutable(ZRArrayRef array);
uint32_t ZRArrayGetCount(ZRArrayRef array);
bool ZRArrayIsEmpty(ZRArrayRef array);

// The value under key (borrowed); false, with no error pending, when there is none.
bool ZRArrayFetchValue(ZRArrayRef array, bool caseSensitive, ZRNameRef key, ZRValueRef* outValue);
// Stores value (retained) under key in a mutable array, replacing the value of a matching key,
// which keeps its own name. False means out-of-memory is pending and nothing was stored.
bool ZRArrayStoreValue(ZRArrayRef array, bool caseSensitive, ZRNameRef key, ZRValueRef value);
// Removes the element of a matching key from a mutable array; an absent key is success. False
// means out-of-memory is pending (the array had to take its own storage first).
bool ZRArrayRemoveValue(ZRArrayRef array, bool caseSensitive, ZRNameRef key);
// A null key, the name ZRNAME gives when memory runs out, makes each of the three fail with
// out-of-memory pending.

// As fetch and store, keyed by the name of count native characters (a key a script joins), which
// compares as that name would. A fetch does not make the name, a store only for a new key.
bool ZRArrayFetchValueForNativeKey(ZRArrayRef array, bool caseSensitive, const char* chars, uint32_t count,
                                   ZRValueRef* outValue);
bool ZRArrayStoreValueForNativeKey(ZRArrayRef array, bool caseSensitive, const char* chars, uint32_t count,
                                   ZRValueRef value);

// As the three above, keyed case-sensitively by the integer's decimal name. A fetch of a name
// never made fails without making it.
bool ZRArrayFetchValueAtIndex(ZRArrayRef array, int32_t index, ZRValueRef* outValue);
bool ZRArrayStoreValueAtIndex(ZRArrayRef array, int32_t index, ZRValueRef value);
bool ZRArrayRemoveValueAtIndex(ZRArrayRef array, int32_t index);

// Paths: count (at least 1) keys, each looked up in the array the previous one gave. A fetch fails
// with no error pending when a key is absent or a value on the way is not an array.
bool ZRArrayFetchValueOnPath(ZRArrayRef array, bool caseSensitive, const ZRNameRef* keys, uint32_t count,
                             ZRValueRef* outValue);
// Stores along the path, making missing levels and replacing values on the way that are not
// arrays by new arrays; nested arrays on the way become mutable inside their parent. On failure
// (out-of-memory pending) nothing is stored.
bool ZRArrayStoreValueOnPath(ZRArrayRef array, bool caseSensitive, const ZRNameRef* keys, uint32_t count,
                             ZRValueRef value);
// Removes the last key's element; a path that leads nowhere is success without change.
bool ZRArrayRemoveValueOnPath(ZRArrayRef array, bool caseSensitive, const ZRNameRef* keys, uint32_t count);

// Calls callback for every element in slot order until one returns false, which is then returned.
bool ZRArrayApply(ZRArrayRef array, bool (*callback)(void* context, ZRArrayRef array, ZRNameRef key, ZRValueRef value),
                  void* context);
// The next element in slot order at or after *iterator (start at 0), which then moves past it;
// key and value are borrowed. False when no element is left.
bool ZRArrayIterate(ZRArrayRef array, uintptr_t* iterator, ZRNameRef* outKey, ZRValueRef* outValue);

// When the keys are exactly the decimal names of 1 to the count, *out is a new immutable proper list
// of the values in key order (the empty list for an empty array), which the caller releases;
// otherwise *out is null and the call still succeeds. False means out-of-memory is pending.
bool ZRArrayConvertToProperList(ZRArrayRef array, ZRProperListRef* out);

}  // extern "C"

// Span forms of the path functions.
inline bool ZRArrayFetchValueOnPath(ZRArrayRef array, bool caseSensitive, ZRSpan<ZRNameRef> path, ZRValueRef* outValue)
{
    return ZRArrayFetchValueOnPath(array, caseSensitive, path.m_data, uint32_t(path.m_count), outValue);
}
inline bool ZRArrayStoreValueOnPath(ZRArrayRef array, bool caseSensitive, ZRSpan<ZRNameRef> path, ZRValueRef value)
{
    return ZRArrayStoreValueOnPath(array, caseSensitive, path.m_data, uint32_t(path.m_count), value);
}
inline bool ZRArrayRemoveValueOnPath(ZRArrayRef array, bool caseSensitive, ZRSpan<ZRNameRef> path)
{
    return ZRArrayRemoveValueOnPath(array, caseSensitive, path.m_data, uint32_t(path.m_count));
}
