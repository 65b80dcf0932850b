// Custom property sets: named arrays of script-defined properties, kept per object in a singly
// linked list whose first set is the current one. The set with the empty name is the default
// set; names compare caselessly. The list, its copies and its forms in stack files are
// ZRObject's (objects/object_property_sets.cpp).
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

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
    // The keys of the array joined with line feeds (*out a new string).
    bool ListKeys(ZRStringRef* out) const;
    // Keeps exactly the keys the text lists, one per line: a listed key keeps its value, a new
    // one gets the empty string. Keys compare as the context's case sensitivity says.
    bool SetKeys(ZRExecContext& context, ZRStringRef text);
    // A key's value (*out a new reference; the empty string when absent), keys compared as the
    // context's case sensitivity says.
    bool FetchProperty(ZRExecContext& context, ZRNameRef key, ZRValueRef* out) const;
    // Stores a key's value, making the array when absent.
    bool StoreProperty(ZRExecContext& context, ZRNameRef key, ZRValueRef value);
};

// A new set holding a retained name and no array; null with out-of-memory pending.
ZRObjectPropertySet* ZRPropertySetCreate(ZRNameRef name);
// Releases the set's name and array and frees it (not the sets after it).
void ZRPropertySetDestroy(ZRObjectPropertySet* set);
