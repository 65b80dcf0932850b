// Mask records: coverage masks (the ZRGMask of the mask operations, one byte or one bit a pixel,
// most significant bit first, each row starting on a byte) made from a caller's pixels and
// released as a whole. A record owns its pixels, which come from the foundation's
// ZRMemoryAllocate, like the pixels the mask operations make.
#pragma once
#include <cstdint>

#include "graphics/geometry.h"
#include "graphics/mask_blur.h"

extern "C" {

// What ZRGMaskCreate copies from: width x height pixels in rows of the format's natural length.
struct ZRGMaskDescriptor {
    ZRGMaskFormat format;
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    const uint8_t* pixels;
};

// A new mask holding a copy of the descriptor's pixels (none when they are null), with rows of
// width bytes (alpha 8) or (width + 7) / 8 bytes (one bit). The caller releases it with
// ZRGMaskRelease. False, with out-of-memory pending, when memory runs out or the mask is too large
// to describe: a width or height above INT32_MAX, or a right or bottom edge past INT32_MAX.
bool ZRGMaskCreate(const ZRGMaskDescriptor* descriptor, ZRGMask** out);
// Frees the pixels and the record; null is ignored.
void ZRGMaskRelease(ZRGMask* mask);
// The bounds as {left, top, right - left, bottom - top}; {0, 0, 0, 0} for no mask.
ZRGRectangle ZRGMaskGetBounds(const ZRGMask* mask);
}
