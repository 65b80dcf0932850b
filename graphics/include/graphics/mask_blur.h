// Operations on 8-bit alpha masks for the layer effects and the stippled paint style: a solid
// (elliptical) spread followed by a three-pass box blur, which turns a layer's alpha into the soft
// shape of a shadow or glow, and the stipple filter, which keeps every other covered pixel in a
// checkerboard. Masks made here have row bytes equal to their width; their pixels come from the
// foundation's allocator and belong to the caller (ZRGMaskFreePixels).
#pragma once
#include <cstdint>

enum ZRGMaskFormat : uint8_t {
    kZRGMaskFormatMono = 0,  // 1 bit a pixel
    kZRGMaskFormatA8 = 1,    // one alpha byte a pixel
};

// Device-pixel bounds; right and bottom are exclusive.
struct ZRGMaskBounds {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct ZRGMask {
    uint8_t* pixels;  // null for a mask that has bounds only
    ZRGMaskBounds bounds;
    uint32_t rowBytes;
    ZRGMaskFormat format;
};

// Frees a made mask's pixels and leaves it without any.
void ZRGMaskFreePixels(ZRGMask* mask);

// Grows source (8-bit alpha) solid by spread × size in each direction and blurs it over the rest
// of the size (each radius rounded up to whole pixels). The output's bounds are the source's grown
// by the whole size, rounded up, on every side; a source without pixels gives bounds alone. False,
// with out-of-memory pending and *out untouched, when the output cannot be allocated.
bool ZRGMaskSpreadAndBlur(const ZRGMask& source, float sizeX, float sizeY, float spread, ZRGMask* out);

// Sets output pixels within the ellipse of semi-axes radiusX and radiusY (each at most 254) around
// any non-zero source pixel to 255, others to 0: a hard-edged grow. When one radius is 0 the
// shape grows along the other axis only. The output holds (width + 2 radiusX) × (height + 2
// radiusY) pixels in rows of that width. False, with out-of-memory pending, when the working
// buffer cannot be allocated.
bool ZRGMaskDilate(const uint8_t* source, uint32_t sourceRowBytes, uint8_t* output, uint32_t radiusX, uint32_t radiusY,
                   uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight);

// One running-sum box pass over each of height rows of width pixels: output pixel k of a row is
// the sum of source pixels k − (left + right) … k, those outside the row counting 0, times
// 2^24 ÷ (left + right + 1), shifted down 24 bits; rows are padded so that they hold
// width + 2 × max(left, right) pixels. With transpose, output pixel k of row y is stored at
// k × height + y. Returns the output row length.
uint32_t ZRGMaskBoxBlurPass(const uint8_t* source, uint32_t sourceRowBytes, uint8_t* destination, uint32_t leftRadius,
                            uint32_t rightRadius, uint32_t width, uint32_t height, bool transpose);

// The stipple filter: an 8-bit alpha mask of the source's bounds in which the pixel at column j
// and row i from the bounds' top-left is 255 where the source's is non-zero and i + j is odd, 0
// elsewhere. A source without pixels gives bounds alone. False when the source is not 8-bit alpha
// or has no area (nothing pending), and with out-of-memory pending when allocation fails.
bool ZRGStippleMaskFilterApply(const ZRGMask& source, ZRGMask* out);
