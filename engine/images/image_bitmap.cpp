#include "images/image_bitmap.h"

#include <cstddef>

#include "foundation/error.h"
#include "foundation/memory.h"

bool ZRImageBitmapCreate(uint32_t width, uint32_t height, ZRImageBitmap** outBitmap)
{
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (uint64_t(width) * 4 > UINT32_MAX || bytes > SIZE_MAX / 2)
        return ZRErrorThrowOutOfMemory();
    ZRImageBitmap* bitmap;
    if (!ZRMemoryNew(&bitmap))
        return false;
    void* pixels;
    if (!ZRMemoryAllocate(size_t(bytes), &pixels)) {
        ZRMemoryDelete(bitmap);
        return false;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = width * 4;
    bitmap->pixels = static_cast<uint32_t*>(pixels);
    *outBitmap = bitmap;
    return true;
}

void ZRImageBitmapFree(ZRImageBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    ZRMemoryDeallocate(bitmap->pixels);
    ZRMemoryDelete(bitmap);
}
