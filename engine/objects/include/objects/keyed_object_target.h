// The target a property accessor receives: the object and the card (part) it was named on, plus
// the array key of a keyed row. Global properties have no object and use the key alone; chunk
// properties of text hand over a target derived from this one that adds the text range.
#pragma once
#include "foundation/types.h"
#include "objects/object_target.h"

struct ZRKeyedObjectTarget : ZRObjectTarget {
    // Borrowed from the caller for the length of the access; null unless the row is keyed.
    ZRNameRef key = nullptr;

    ZRKeyedObjectTarget() = default;
    ZRKeyedObjectTarget(ZRObject* object, uint32_t part, ZRNameRef key = nullptr)
        : ZRObjectTarget(object, part), key(key)
    {
    }
};

// The target of a text-scoped or paragraph-scoped row: a range of the object's text (a field's or
// a button's), as a chunk marked it. Rows of those scopes receive this target and may cast to it.
struct ZRTextRangeTarget : ZRKeyedObjectTarget {
    uint32_t kind = 0;  // the innermost text kind of the chunk
    uint32_t start = 0;  // the range [start, finish) of text
    uint32_t finish = 0;
    // The object's text the range lies in (borrowed), with `added` delimiters appended when a
    // setter's chunk lay beyond its end; null when the text was not read.
    ZRStringRef text = nullptr;
    uint32_t added = 0;

    ZRTextRangeTarget(ZRObject* object, uint32_t part, ZRNameRef key) : ZRKeyedObjectTarget(object, part, key) {}
};
