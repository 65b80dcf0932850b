// What the standard library's native bodies share: the texts of the errors they raise, the three
// ways a module-language index is resolved, and the rule for inout targets. A target is changed on
// a mutable copy and the slot is written only once every step has succeeded, so a failing call
// leaves the target as it was, identity included. A target that nobody but the slot holds is
// changed in place instead, which keeps a loop that pushes onto a list, stores into data or puts
// text after a string linear; the foundation's changes are all-or-nothing, so a failure there
// leaves the very same value too.
#pragma once
#include <cstdint>
#include <iterator>

#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/types.h"
#include "foundation/value.h"

// The reasons of the generic errors the library raises, in one table.
enum class ZRLibraryError : uint8_t {
    kChunkIndexOutOfRange,
    kIntegerOverflow,
    kDivisionByZero,
    kNotAListOfString,
    kBitwiseOverflow,
    kByteOverflow,
    kNotASingleByte,
    kNeedleNotASingleByte,
    kListNotEmpty,
    kListNotNumeric,
    kSourceBase,
    kDestinationBase,
    kInvalidInBase,
    kPopFromEmptyList,
    kArrayKeyMissing,
    kSortMixedTypes,
    kSortNoDefaultOrder,
    kSortNonString,
    kSortNonData,
    kSortNonNumeric,
    kNeedleNotASingleChar,
    kNotASingleCodeCharacter,
    kCodeOutOfRange,
    kCombineNonString,
};

inline constexpr const char* kZRLibraryErrorTexts[] = {
    "chunk index out of range",
    "integer overflow",
    "division by zero",
    "not a list of string",
    "overflow in bitwise operation",
    "overflow in byte operation",
    "not a single byte",
    "needle must be a single byte",
    "list must be non-empty",
    "list must be numeric",
    "source base must be between 2 and 32",
    "destination base must be between 2 and 32",
    "integer overflow, or invalid character in source",
    "pop from empty list",
    "array key does not exist",
    "list elements are not all of the same type",
    "list type does not have default comparison operator",
    "list contains non-string element",
    "list contains non-data element",
    "list contains non-numeric element",
    "needle must be a single char",
    "not a single code character",
    "code out of range",
    "cannot combine list with non-string elements",
};
static_assert(std::size(kZRLibraryErrorTexts) == size_t(ZRLibraryError::kCombineNonString) + 1);

// Makes the library's error pending and returns false. Every error of the library's own passes
// here, so that the error types of the module runtime can take over from the generic one in one
// place.
bool ZRLibraryThrow(ZRLibraryError error);

// How an index is resolved (strict, with index 0 or one past the end allowed or not): an element
// or range 1 to n; the position after an element, 0 to n; the position before one, 1 to n + 1.
enum class ZRLibraryIndexKind : uint8_t { kElement, kAfter, kBefore };
inline constexpr bool ZRLibraryAllowsBefore(ZRLibraryIndexKind kind)
{
    return kind == ZRLibraryIndexKind::kAfter;
}
inline constexpr bool ZRLibraryAllowsAfter(ZRLibraryIndexKind kind)
{
    return kind == ZRLibraryIndexKind::kBefore;
}

// The foundation's strict resolvers of one kind of chunk (bytes, chars, code units, elements).
template <typename Container>
using ZRLibraryRangeResolver = bool (*)(Container, const ZRRange*, int32_t, int32_t, bool, bool, bool, uint32_t*,
                                        uint32_t*);
template <typename Container>
using ZRLibraryIndexResolver = bool (*)(Container, const ZRRange*, int32_t, bool, bool, bool, uint32_t*, uint32_t*);

// Chunks first to last of the container as a zero-based extent: 1 to n, negative from the end, a
// backward range empty. A refused range raises "chunk index out of range".
template <typename Container>
bool ZRLibraryResolveRange(ZRLibraryRangeResolver<Container> resolve, Container container, int32_t first, int32_t last,
                           ZRRange* out)
{
    uint32_t start = 0, count = 0;
    if (!resolve(container, nullptr, first, last, true, false, false, &start, &count))
        return ZRLibraryThrow(ZRLibraryError::kChunkIndexOutOfRange);
    *out = {start, count};
    return true;
}

// As ZRLibraryResolveRange, in a container of length chunks: the resolver takes a backward range
// wherever it starts, and one starting past the end lies outside the container as much as any
// other index there.
template <typename Container>
bool ZRLibraryResolveRangeWithin(ZRLibraryRangeResolver<Container> resolve, Container container, uint32_t length,
                                 int32_t first, int32_t last, ZRRange* out)
{
    ZRRange resolved = {};
    if (!ZRLibraryResolveRange(resolve, container, first, last, &resolved))
        return false;
    if (resolved.offset > length)
        return ZRLibraryThrow(ZRLibraryError::kChunkIndexOutOfRange);
    *out = resolved;
    return true;
}

// One index of the kind as {position, 1}, or {0, 0} for the position before the first chunk. A
// refused index raises "chunk index out of range".
template <typename Container>
bool ZRLibraryResolveIndex(ZRLibraryIndexResolver<Container> resolve, Container container, int32_t index,
                           ZRLibraryIndexKind kind, ZRRange* out)
{
    uint32_t start = 0, count = 0;
    if (!resolve(container, nullptr, index, true, ZRLibraryAllowsBefore(kind), ZRLibraryAllowsAfter(kind), &start,
                 &count))
        return ZRLibraryThrow(ZRLibraryError::kChunkIndexOutOfRange);
    *out = {start, count};
    return true;
}

// The part of a container of length n that a search after an index covers (from the chunk after
// it to the end), and the part a search before an index covers (from the start up to the chunk).
inline ZRRange ZRLibraryRangeAfter(ZRRange resolved, uint32_t length)
{
    uint32_t from = resolved.offset + resolved.length;
    return {from, length - from};
}
inline ZRRange ZRLibraryRangeBefore(ZRRange resolved)
{
    return {0, resolved.offset};
}

// The mutable-copy operations of each kind of inout target.
template <typename T>
struct ZRLibraryMutableKind;

template <>
struct ZRLibraryMutableKind<ZRProperListRef> {
    static bool InPlace(ZRProperListRef) { return true; }
    static bool MutableCopy(ZRProperListRef value, ZRProperListRef* out) { return ZRProperListMutableCopy(value, out); }
    static bool MutableCopyAndRelease(ZRProperListRef value, ZRProperListRef* out)
    {
        return ZRProperListMutableCopyAndRelease(value, out);
    }
    static bool CopyAndRelease(ZRProperListRef value, ZRProperListRef* out)
    {
        return ZRProperListCopyAndRelease(value, out);
    }
};

template <>
struct ZRLibraryMutableKind<ZRDataRef> {
    static bool InPlace(ZRDataRef) { return true; }
    static bool MutableCopy(ZRDataRef value, ZRDataRef* out) { return ZRDataMutableCopy(value, out); }
    static bool MutableCopyAndRelease(ZRDataRef value, ZRDataRef* out)
    {
        return ZRDataMutableCopyAndRelease(value, out);
    }
    static bool CopyAndRelease(ZRDataRef value, ZRDataRef* out) { return ZRDataCopyAndRelease(value, out); }
};

template <>
struct ZRLibraryMutableKind<ZRArrayRef> {
    static bool InPlace(ZRArrayRef) { return true; }
    static bool MutableCopy(ZRArrayRef value, ZRArrayRef* out) { return ZRArrayMutableCopy(value, out); }
    static bool MutableCopyAndRelease(ZRArrayRef value, ZRArrayRef* out)
    {
        return ZRArrayMutableCopyAndRelease(value, out);
    }
    static bool CopyAndRelease(ZRArrayRef value, ZRArrayRef* out) { return ZRArrayCopyAndRelease(value, out); }
};

// An empty string is changed on a copy: freezing it again would swap it for the shared empty
// string, so an in-place change that failed could not give the same value back.
template <>
struct ZRLibraryMutableKind<ZRStringRef> {
    static bool InPlace(ZRStringRef value) { return !ZRStringIsEmpty(value); }
    static bool MutableCopy(ZRStringRef value, ZRStringRef* out) { return ZRStringMutableCopy(value, out); }
    static bool MutableCopyAndRelease(ZRStringRef value, ZRStringRef* out)
    {
        return ZRStringMutableCopyAndRelease(value, out);
    }
    static bool CopyAndRelease(ZRStringRef value, ZRStringRef* out) { return ZRStringCopyAndRelease(value, out); }
};

// Stores value (a reference the caller hands over) into the slot: the old value is released, and
// nothing changes when both are the same value.
template <typename T>
inline void ZRLibraryAssign(T* slot, T value)
{
    if (*slot == value) {
        ZRValueRelease(value);
        return;
    }
    T old = *slot;
    *slot = value;
    ZRValueRelease(old);
}

// Applies change(mutable value) → bool to the value in the slot by the inout rule above. False,
// with the error pending, leaves the slot as it was. A change of several steps orders them so that
// only the first can fail (insert, then remove), since an in-place change is not rolled back.
// operand is a value the change reads or stores: when it is the target itself, the target is
// copied, so that a list never comes to hold itself and a source never changes while it is read.
template <typename T, typename Change>
bool ZRLibraryChangeTarget(T* slot, Change&& change, ZRValueRef operand = nullptr)
{
    using Kind = ZRLibraryMutableKind<T>;
    T current = *slot;
    if (ZRValueGetRetainCount(current) == 1 && !ZRValueIsUnique(current) && operand != current &&
        Kind::InPlace(current)) {
        // The slot's own reference is the only one: the value becomes mutable where it is, and
        // freezing it again gives back the same value, changed or not.
        T changing;
        if (!Kind::MutableCopyAndRelease(current, &changing))
            return false;
        bool changed = change(changing);
        T frozen;
        if (!Kind::CopyAndRelease(changing, &frozen))
            return false;
        *slot = frozen;
        return changed;
    }
    T changing;
    if (!Kind::MutableCopy(current, &changing))
        return false;
    T frozen;
    if (!change(changing) || !Kind::CopyAndRelease(changing, &frozen)) {
        ZRValueRelease(changing);
        return false;
    }
    ZRLibraryAssign(slot, frozen);
    return true;
}

// The values of an optional in-parameter and an out-parameter that may hold nothing: the shared
// null value stands for nothing.
inline ZRValueRef ZRLibraryValueOrNull(ZRValueRef value)
{
    return value != nullptr ? value : kZRNull;
}
