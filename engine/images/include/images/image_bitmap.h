// The engine's bitmaps: 32-bit bitmaps of 0xAARRGGBB words, rows stride bytes apart, and 8-bit
// indexed bitmaps with a palette of up to 256 entries. Decoders deliver straight (unpremultiplied)
// pixels; hasMask says some pixel has alpha below 255, hasAlpha that some alpha lies strictly
// between 0 and 255 (meaningful only with hasMask).
#pragma once

#include <cstdint>

#include "foundation/types.h"

struct ZRImageBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint32_t* pixels;
    bool hasMask;
    bool hasAlpha;
};

// A palette entry: 16-bit channels, an 8-bit value v widened to v x 257 (the high byte is v).
struct ZRImagePaletteEntry {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// One palette index per pixel; transparentIndex at or above paletteCount means no transparent entry.
struct ZRImageIndexedBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint8_t* data;
    uint32_t paletteCount;
    uint32_t transparentIndex;
    ZRImagePaletteEntry* palette;  // 256 entries
};

// The largest number of pixels a bitmap may have (1 GiB of pixel words at most is never asked for
// on the word of a file header).
constexpr uint64_t kZRImageMaxPixels = uint64_t(1) << 26;

// A new bitmap of width x height pixels with a stride of width x 4; its pixels are not cleared and
// both flags are false. False, with out-of-memory pending and nothing made, when memory runs out
// or the size is above kZRImageMaxPixels.
bool ZRImageBitmapCreate(uint32_t width, uint32_t height, ZRImageBitmap** outBitmap);
// As ZRImageBitmapCreate with every pixel 0.
bool ZRImageBitmapCreateCleared(uint32_t width, uint32_t height, ZRImageBitmap** outBitmap);
// Frees a bitmap of ZRImageBitmapCreate and its pixels; null is ignored.
void ZRImageBitmapFree(ZRImageBitmap* bitmap);
// A copy with the same size, pixels and flags. False for a null source (nothing pending) or
// with out-of-memory pending.
bool ZRImageBitmapCopy(const ZRImageBitmap* bitmap, ZRImageBitmap** outCopy);
// A copy of the rectangle (x, y, width, height), which must lie inside the bitmap; when the source
// has a mask the copy's flags are recomputed from its pixels.
bool ZRImageBitmapCopyRect(const ZRImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                           ZRImageBitmap** outCopy);
// Every pixel's alpha byte becomes alpha; the flags follow.
void ZRImageBitmapSetAlpha(ZRImageBitmap* bitmap, uint8_t alpha);
// Recomputes both flags from the pixels; null is ignored.
void ZRImageBitmapCheckTransparency(ZRImageBitmap* bitmap);

// Row y of the bitmap.
inline uint32_t* ZRImageBitmapRow(ZRImageBitmap* bitmap, uint32_t y)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->pixels) + uint64_t(y) * bitmap->stride);
}
inline const uint32_t* ZRImageBitmapRow(const ZRImageBitmap* bitmap, uint32_t y)
{
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(bitmap->pixels) +
                                             uint64_t(y) * bitmap->stride);
}

// The pixel at (x, y), which must lie inside the bitmap.
inline uint32_t ZRImageBitmapGetPixel(const ZRImageBitmap& bitmap, uint32_t x, uint32_t y)
{
    return ZRImageBitmapRow(&bitmap, y)[x];
}

// x times alpha divided by 255, rounded, for red and blue (or alpha and green shifted down) held in
// one word as 0x00XX00XX.
inline uint32_t ZRImagePixelDivide255Pair(uint32_t t)
{
    t += 0x00800080;
    return ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}
// The pixel's colour channels multiplied by its alpha; alpha 0 gives 0. The rounded product leaves
// alpha 255 unchanged and makes alpha 0 give 0, so no pixel needs a branch and loops vectorise.
inline uint32_t ZRImagePixelPremultiply(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    const uint32_t redBlue = ZRImagePixelDivide255Pair((pixel & 0x00FF00FF) * alpha);
    const uint32_t green = ZRImagePixelDivide255Pair(((pixel >> 8) & 0xFF) * alpha) << 8;
    return (pixel & 0xFF000000) | redBlue | green;
}

// --- Indexed bitmaps

// A new indexed bitmap: data zeroed, a zeroed palette of 256 entries, count 0, no transparent entry.
bool ZRImageIndexedBitmapCreate(uint32_t width, uint32_t height, ZRImageIndexedBitmap** outBitmap);
// Frees the palette, data and record; null is ignored.
void ZRImageIndexedBitmapFree(ZRImageIndexedBitmap* bitmap);
bool ZRImageIndexedBitmapHasTransparent(const ZRImageIndexedBitmap* bitmap);
// Appends a white transparent entry when there is none; false when the palette is full.
bool ZRImageIndexedBitmapEnsureTransparent(ZRImageIndexedBitmap* bitmap);
// The 32-bit bitmap of the indices: opaque palette colours, the transparent entry as 0.
bool ZRImageIndexedBitmapToBitmap(const ZRImageIndexedBitmap* bitmap, ZRImageBitmap** outBitmap);
// An indexed bitmap with the palette in order of first appearance. False with nothing pending when
// a pixel is partly transparent or more than 256 entries would be needed; false with out-of-memory
// pending when memory runs out.
bool ZRImageBitmapToIndexedExact(const ZRImageBitmap* bitmap, ZRImageIndexedBitmap** outIndexed);

// --- Data sniffers of the clipboard (stricter than the loaders' sniffer)

bool ZRImageDataIsJPEG(ZRDataRef data);
bool ZRImageDataIsPNG(ZRDataRef data);
bool ZRImageDataIsGIF(ZRDataRef data);
bool ZRImageDataIsBMP(ZRDataRef data);
