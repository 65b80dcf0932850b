// The engine's 32-bit bitmaps: one 0xAARRGGBB word per pixel, rows stride bytes apart.
#pragma once

#include <cstdint>

struct ZRImageBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint32_t* pixels;
    bool hasMask;
    bool hasAlpha;
};

// A new bitmap of width x height pixels with a stride of width x 4; its pixels are not cleared.
// False, with out-of-memory pending and nothing made, when memory runs out or the size does not
// fit in memory.
bool ZRImageBitmapCreate(uint32_t width, uint32_t height, ZRImageBitmap** outBitmap);
// Frees a bitmap of ZRImageBitmapCreate and its pixels; null is ignored.
void ZRImageBitmapFree(ZRImageBitmap* bitmap);

// The pixel at (x, y), which must lie inside the bitmap.
inline uint32_t ZRImageBitmapGetPixel(const ZRImageBitmap& bitmap, uint32_t x, uint32_t y)
{
    auto* row = reinterpret_cast<const uint8_t*>(bitmap.pixels) + uint64_t(y) * bitmap.stride;
    return reinterpret_cast<const uint32_t*>(row)[x];
}
