// Custom property sets: named arrays of script-defined properties, kept per object in a singly
// linked list whose first set is the current one. The set with the empty name is the default
// set; names compare caselessly. The list, its copies and its forms in stack files are
// ZRObject's (objects/object_property_sets.cpp).
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRObjectPropertySet {
    ZRObjectPropertySet* next = nullptr;
    ZRNameRef name = nullptr;         // retained; the empty name for the default set
    ZRArrayRef properties = nullptr;  // mutable, or null until the first store

    // Releases the array; the set stays, empty.
    void Clear();
    // An immutable copy of the array (the empty array when none). False with out-of-memory.
    bool CopyProperties(ZRArrayRef* out) const;
    // Replaces the array by a mutable copy of array. False with out-of-memory (nothing changed).
    bool SetProperties(ZRArrayRef array);
    // The array, made when absent. False with out-of-memory.
    bool EnsureProperties();
};

// A new set holding a retained name and no array; null with out-of-memory pending.
ZRObjectPropertySet* ZRPropertySetCreate(ZRNameRef name);
// Releases the set's name and array and frees it (not the sets after it).
void ZRPropertySetDestroy(ZRObjectPropertySet* set);
