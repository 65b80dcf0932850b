// Sets of small non-negative integers (kind 8), held as a bit vector of 32-bit limbs: i is a
// member when bit i mod 32 of limb i div 32 is set. Limbs past the count read as zero, so two sets
// that differ only in trailing zero limbs are equal and hash alike. A set is immutable unless made
// mutable; the change operations refuse an immutable set.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// Each creator and copy gives *out one reference the caller releases; false means out-of-memory
// is pending. AndRelease forms take over the caller's reference (or buffer) on success only.

// An immutable set holding the one index.
bool ZRSetCreateSingleton(uint32_t index, ZRSetRef* out);
// An immutable set of count indices (repeats allowed); a count of 0 gives the empty set.
bool ZRSetCreateWithIndices(const uint32_t* indices, uint32_t count, ZRSetRef* out);
// An immutable set that takes over limbs (count limbs, made with the foundation's memory
// functions); on failure the caller keeps them.
bool ZRSetCreateWithLimbsAndRelease(uint32_t* limbs, uint32_t count, ZRSetRef* out);
// An empty mutable set.
bool ZRSetCreateMutable(ZRSetRef* out);

// An immutable set: an immutable set is retained, a mutable one copied.
bool ZRSetCopy(ZRSetRef set, ZRSetRef* out);
// As ZRSetCopy; a mutable set held only by the caller is frozen in place.
bool ZRSetCopyAndRelease(ZRSetRef set, ZRSetRef* out);
// Always a new mutable set with a copy of the limbs.
bool ZRSetMutableCopy(ZRSetRef set, ZRSetRef* out);
// As ZRSetMutableCopy; a set held only by the caller (and not interned) becomes mutable in place.
bool ZRSetMutableCopyAndRelease(ZRSetRef set, ZRSetRef* out);

// Whether the set may change; whether it has no member.
bool ZRSetIsMutable(ZRSetRef set);
bool ZRSetIsEmpty(ZRSetRef set);
// The same members.
bool ZRSetIsEqualTo(ZRSetRef set, ZRSetRef other);
// Every member of other is a member of set.
bool ZRSetContains(ZRSetRef set, ZRSetRef other);
// The two share a member.
bool ZRSetIntersects(ZRSetRef set, ZRSetRef other);
bool ZRSetContainsIndex(ZRSetRef set, uint32_t index);

// Changes of a mutable set. False with no error pending when the set is immutable; false with
// out-of-memory pending when the limbs cannot grow (the set is then unchanged).
bool ZRSetIncludeIndex(ZRSetRef set, uint32_t index);
bool ZRSetExcludeIndex(ZRSetRef set, uint32_t index);
// Adds other's members.
bool ZRSetUnion(ZRSetRef set, ZRSetRef other);
// Removes other's members.
bool ZRSetDifference(ZRSetRef set, ZRSetRef other);
// Keeps only the members other shares; the limb count becomes the smaller of the two.
bool ZRSetIntersect(ZRSetRef set, ZRSetRef other);

// The smallest member at or after *cursor (start at 0); the cursor then moves past it. False
// when no member is left. The cursor is 64 bits wide so that it can move past 4294967295.
bool ZRSetIterate(ZRSetRef set, uint64_t* cursor, uint32_t* outIndex);

}  // extern "C"
