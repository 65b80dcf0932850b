// What the value kinds of the foundation share behind the public interface: making and ending
// records, the flag layout of the common header, and the table through which the value core
// reaches each kind's own destroy, copy, equality, hash and description. A kind's module fills
// its row at its start-up step; a kind without a row behaves as an immutable value compared by
// identity.
#pragma once
#include <cstdint>

#include "foundation/types.h"

constexpr uint32_t kZRValueKindShift = 28;
constexpr uint32_t kZRValueFlagInterned = 1u << 27;
constexpr uint32_t kZRValueKindFlagsMask = (1u << 27) - 1;

inline ZRValueTypeCode ZRValueKindOf(const __ZRValue* value)
{
    return static_cast<ZRValueTypeCode>(value->m_flags >> kZRValueKindShift);
}

// Mutable arrays, lists and records inside one another that an immutable copy freezes, at most: each
// level freezes the next through a call, and a deeper nest fails with "value nested too deeply".
constexpr uint32_t kZRValueFreezeDepthLimit = 10000;

// Whether a value of a kind that has mutable values (string to record) is a mutable one.
bool ZRValueKindIsMutable(ZRValueRef value);

// Whether a mutable array or proper list reads the elements of an immutable one, which other
// containers may read too, rather than elements of its own.
bool ZRArrayReadsShared(ZRArrayRef array);
bool ZRProperListReadsShared(ZRProperListRef list);

// Whether the value is a mutable one of any kind, which a container must replace by an immutable
// copy when it is frozen. The null value, booleans, numbers and names answer without a call.
inline bool ZRValueIsMutableOfAnyKind(ZRValueRef value)
{
    ZRValueTypeCode kind = ZRValueKindOf(value);
    return kind >= kZRValueTypeCodeString && kind <= kZRValueTypeCodeRecord && ZRValueKindIsMutable(value);
}

// A kind's own operations. Null members take the value core's defaults: destroy does nothing,
// copy retains (the kind is immutable), equality is identity, hash is the pointer's, and a
// description fails with no error pending.
struct ZRValueKindOps {
    void (*destroy)(ZRValueRef value);
    bool (*copy)(ZRValueRef value, bool release, ZRValueRef* out);
    bool (*isEqual)(ZRValueRef value, ZRValueRef other);
    uint32_t (*hash)(ZRValueRef value);
    bool (*copyDescription)(ZRValueRef value, ZRStringRef* out);
};

// Installs (or with null removes) the operations of kind; the table keeps the pointer.
void ZRValueRegisterKind(ZRValueTypeCode kind, const ZRValueKindOps* ops);

// Makes a zero-filled record of recordSize bytes (at least the header) with count 1 and the kind
// in its flags. Kinds 0 to 7 reuse cells of their pool, so their records have one fixed size.
bool ZRValueAllocate(ZRValueTypeCode kind, size_t recordSize, ZRValueRef* out);

// Typed form: *out is the kind's private record type.
template <typename Record>
inline bool ZRValueAllocate(ZRValueTypeCode kind, Record** out)
{
    return ZRValueAllocate(kind, sizeof(Record), reinterpret_cast<ZRValueRef*>(out));
}

// Custom values, records, handlers, errors and foreign values hold their type info first; the
// value core reads it through ZRTypedValueRecord whatever the kind's handle type.
template <typename Handle>
struct ZRTypedRecord : Handle {
    ZRTypeInfoRef m_typeInfo;
};
using ZRTypedValueRecord = ZRTypedRecord<__ZRValue>;

inline ZRTypeInfoRef& ZRValueTypeInfoField(ZRValueRef value)
{
    return reinterpret_cast<ZRTypedValueRecord*>(value)->m_typeInfo;
}

// The size table shared by the uniquing table and arrays: row i's capacity (a prime) and the
// largest number of live entries that row is chosen for. The last row ends every search.
constexpr uint32_t kZRSizeTableRows = 41;
uint32_t ZRSizeTableCapacity(uint32_t row);
uint32_t ZRSizeTableThreshold(uint32_t row);
// The smallest row >= 1 whose threshold holds count entries.
uint32_t ZRSizeTableRowFor(uint32_t count);
