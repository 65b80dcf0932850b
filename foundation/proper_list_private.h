// The proper list record, and the creator that hands a ready element array to a new list.
//
// Invariants: only a mutable list is indirect, and the list it refers to is immutable and direct.
// An immutable list made by copying holds immutable elements. A list whose elements may include a
// mutable one carries kZRProperListFlagMayHoldMutable until it is frozen. Every read follows the indirection;
// every change first gives the mutable list its own array.
#pragma once
#include <cstdint>

#include "foundation/types.h"

constexpr uint32_t kZRProperListFlagMutable = 1u << 0;
constexpr uint32_t kZRProperListFlagIndirect = 1u << 1;
constexpr uint32_t kZRProperListFlagWalking = 1u << 2;  // a freeze or description is inside it
constexpr uint32_t kZRProperListFlagSorting = 1u << 3;  // a sort's comparisons are running
// Some element may be mutable: set when one is put in, cleared by freezing. Without it freezing has
// nothing to do, so changing a list nobody else holds and freezing it again does not walk it.
constexpr uint32_t kZRProperListFlagMayHoldMutable = 1u << 4;

struct ZRProperListRecord : __ZRProperList {
    union {
        ZRValueRef* m_elements;          // one reference per element; may be null when empty
        ZRProperListRecord* m_shared;    // indirect: the immutable list whose elements these are
    };
    uint32_t m_length;  // of m_elements; unused while indirect
};

// Takes over values (an array of the foundation's array helpers) and the references in it as they
// are: nothing retained, nothing frozen. On failure the caller keeps both.
bool ZRProperListCreateWithValuesAndRelease(ZRValueRef* values, uint32_t count, ZRProperListRef* out);
