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
