// The object of a property access or message together with the card (part) on which it is seen.
// The object is held through its weak handle, so a target whose object is gone resolves to
// nothing rather than to a dangling pointer.
#pragma once
#include <cstdint>
#include <utility>

#include "objects/object_handle.h"

class ZRObject;

struct ZRObjectTarget {
    ZRObjectHandle handle;
    uint32_t part = 0;

    ZRObjectTarget() = default;
    // A target of object (none for null) seen on the part with that id.
    ZRObjectTarget(ZRObject* object, uint32_t part) : handle(object), part(part) {}

    // Refers to nothing, with part 0.
    void Clear()
    {
        handle.Clear();
        part = 0;
    }
    // The object, or null once it is gone.
    ZRObject* GetObject() const { return handle.Get(); }
    // The part, or 0 when the object is gone.
    uint32_t GetPart() const { return handle.IsValid() ? part : 0; }
    // Exchanges handle and part with other.
    void Swap(ZRObjectTarget& other)
    {
        std::swap(handle, other.handle);
        std::swap(part, other.part);
    }
};
