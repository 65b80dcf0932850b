// What the format loaders share: making a loader from foundation memory, and the byte counter that
// every writer's stream callback keeps.
#pragma once
#include <cstdint>
#include <new>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "images/image_loader.h"

template <typename Loader>
bool ZRImageLoaderMake(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    Loader* loader = new (std::nothrow) Loader(stream);
    if (loader == nullptr)
        return ZRErrorThrowOutOfMemory();
    *outLoader = loader;
    return true;
}

// The destination of a writer that goes through a library's callbacks.
struct ZRImageWriteRecord {
    ZRIOHandle* stream;
    uint32_t byteCount;
};

// A zero-filled work array of foundation memory, freed with its owner. Not for functions that a
// codec library may leave by a long jump.
template <typename T>
class ZRImageScratch {
public:
    ZRImageScratch() = default;
    ZRImageScratch(const ZRImageScratch&) = delete;
    ZRImageScratch& operator=(const ZRImageScratch&) = delete;
    ~ZRImageScratch() { ZRMemoryDelete(m_items); }

    // False with out-of-memory pending when memory runs out or count * sizeof(T) overflows.
    bool Allocate(uint64_t count)
    {
        ZRMemoryDelete(m_items);
        m_items = nullptr;
        if (count > SIZE_MAX / 2 / sizeof(T))
            return ZRErrorThrowOutOfMemory();
        void* block;
        if (!ZRMemoryNew(size_t(count == 0 ? 1 : count) * sizeof(T), &block))
            return false;
        m_items = static_cast<T*>(block);
        return true;
    }
    T* Get() const { return m_items; }
    T& operator[](size_t i) const { return m_items[i]; }

private:
    T* m_items = nullptr;
};

// Whether the stream still holds count bytes after its position, so that a header's claims are
// checked before anything is allocated for them. Streams that know no length pass; their reads
// fail in time.
bool ZRImageStreamHolds(ZRIOHandle* stream, uint64_t count);
