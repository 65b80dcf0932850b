// Operations every value shares: reference counting, kind, copies, equality, hash, description,
// interning, and custom values whose behaviour comes from their type's callbacks record.
// Values live on one thread; counts are plain counters.
#pragma once
#include <cstdint>

#include "foundation/types.h"

// The callbacks a custom type info carries (copied into it at creation). A null operation takes
// the default behaviour.
struct ZRValueCustomCallbacks {
    uint32_t flags;  // bit 0: unique values (never interned, two distinct values never equal)
    void (*destroy)(ZRValueRef value);
    bool (*copy)(ZRValueRef value, bool release, ZRValueRef* out);
    bool (*equal)(ZRValueRef value, ZRValueRef other);
    uint32_t (*hash)(ZRValueRef value);
    bool (*describe)(ZRValueRef value, ZRStringRef* out);
    bool (*isMutable)(ZRValueRef value);
    bool (*mutableCopy)(ZRValueRef value, bool release, ZRValueRef* out);
};

constexpr uint32_t kZRValueCustomFlagUniqueValues = 1u << 0;

// Arrays and lists inside one value, at most: stored forms refuse a deeper value, and a description
// elides what lies deeper.
constexpr uint32_t kZRValueNestingLimit = 64;

extern "C" {

// The shared null value and the two booleans; they live for the whole run.
extern ZRValueRef kZRNull;
extern ZRBooleanRef kZRTrue;
extern ZRBooleanRef kZRFalse;

uint32_t ZRValueGetRetainCount(ZRValueRef value);
ZRValueTypeCode ZRValueGetTypeCode(ZRValueRef value);
// The value's type info (borrowed).
ZRTypeInfoRef ZRValueGetTypeInfo(ZRValueRef value);
// True only for a custom value whose type says it is mutable.
bool ZRValueIsMutable(ZRValueRef value);

// An immutable copy: immutable kinds are retained; a sole-owner mutable value copied with
// release is frozen in place. The ...AndRelease form takes over the caller's reference on success.
bool ZRValueCopy(ZRValueRef value, ZRValueRef* out);
bool ZRValueCopyAndRelease(ZRValueRef value, ZRValueRef* out);
// Mutable copies exist only for custom values with a mutable-copy operation; every other value
// fails with no error pending.
bool ZRValueMutableCopy(ZRValueRef value, ZRValueRef* out);
bool ZRValueMutableCopyAndRelease(ZRValueRef value, ZRValueRef* out);

bool ZRValueIsEqualTo(ZRValueRef value, ZRValueRef other);
uint32_t ZRValueHash(ZRValueRef value);
// A textual description; fails with no error pending for records. A value nested deeper than
// kZRValueNestingLimit levels inside the one described is described as "…".
bool ZRValueCopyDescription(ZRValueRef value, ZRStringRef* out);

// True when equal values are always this very instance (null, booleans, names, unique custom
// types, interned values).
bool ZRValueIsUnique(ZRValueRef value);
// The unique instance equal to value, entered into the uniquing table when new.
bool ZRValueInter(ZRValueRef value, ZRValueRef* out);
bool ZRValueInterAndRelease(ZRValueRef value, ZRValueRef* out);

// A zero-filled custom value of the type with payloadSize bytes of payload; the type is retained.
bool ZRValueCreateCustom(ZRTypeInfoRef type, size_t payloadSize, ZRCustomValueRef* out);
// The payload of a custom value, directly after its type info.
void* ZRValueGetCustomPayload(ZRCustomValueRef value);

// Makes the value's description and discards it; writes nothing anywhere.
void ZRValueLog(ZRValueRef value);

}  // extern "C"

// Ends a value whose count has reached zero: its table entry, its kind's cleanup, its memory.
// Only the release below calls it.
void ZRValueDestroy(ZRValueRef value);

// Raises the count by one and returns the same value. Inline, with the release: every value
// passed along a call is counted, and a call into the foundation each time cost more than the count.
inline ZRValueRef ZRValueRetain(ZRValueRef value)
{
    ++value->m_refCount;
    return value;
}

// Lowers the count by one, destroying the value at the last owner; null is ignored.
inline void ZRValueRelease(ZRValueRef value)
{
    if (value == nullptr)
        return;
    if (value->m_refCount == 1) {
        value->m_refCount = 0;
        ZRValueDestroy(value);
        return;
    }
    --value->m_refCount;
}

// Typed forms for C++ callers: retaining keeps the handle's kind.
template <typename T>
inline T ZRRetain(T value)
{
    ZRValueRetain(value);
    return value;
}
