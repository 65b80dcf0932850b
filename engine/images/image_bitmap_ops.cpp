// Whole-bitmap and area operations. Premultiplication works on red and blue (and green) in one
// 32-bit multiply with the rounding constant of ZRImagePixelDivide255Pair, so no division is used;
// only unpremultiplying divides.
#include "images/image_bitmap_ops.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_masks.h"
#include "images/image_bitmap.h"
#include "objects/rectangle.h"

namespace {

// The rectangle cut to the bitmap: x, y, width and height, the size 0 when nothing is left.
struct Span {
    // Unsigned, because Clip has already cut away anything left of or above the bitmap.
    uint32_t x, y, width, height;
};

// Works in 64 bits so that the sum of a 32-bit position and size cannot wrap. For a bitmap 100
// wide, x -10 and width 50 give left 0 and right 40, so the span is 40 wide.
Span Clip(const ZRImageBitmap* bitmap, int64_t x, int64_t y, int64_t width, int64_t height)
{
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + width, bitmap->width);
    const int64_t bottom = std::min<int64_t>(y + height, bitmap->height);
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top)};
}

// Divides each colour channel by alpha, rounding down: channel 64 at alpha 128 gives 64 * 255 /
// 128 = 127. Alpha 0 would divide by zero and has no colour to recover, so it gives 0; alpha 255
// needs no change.
uint32_t Unpremultiplied(uint32_t pixel, bool saturate)
{
    const uint32_t alpha = pixel >> 24;
    if (alpha == 0)
        return 0;
    if (alpha == 255)
        return pixel;
    uint32_t result = pixel & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t channel = (pixel >> shift) & 0xFF;
        // A channel above its alpha is not valid premultiplied data. For channel 200 at alpha 100
        // the quotient is 510: with saturate the result is 255, without it the low byte, 254, is
        // kept so that it cannot spill into the next channel.
        const uint32_t value = saturate && channel > alpha ? 255 : (channel * 255 / alpha) & 0xFF;
        result |= value << shift;
    }
    return result;
}

// If neither bitmap has a mask, copying between them cannot bring one in, so the scan of the whole
// destination is skipped.
void RecomputeIfMasked(ZRImageBitmap* destination, const ZRImageBitmap* source)
{
    if (destination->hasMask || source->hasMask)
        ZRImageBitmapCheckTransparency(destination);
}

}  // namespace

void ZRImageBitmapClear(ZRImageBitmap* bitmap)
{
    // Goes row by row over width * 4 bytes, so any padding between the rows stays as it was.
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::memset(ZRImageBitmapRow(bitmap, y), 0, size_t(bitmap->width) * 4);
    bitmap->hasMask = true;
}

void ZRImageBitmapClearRect(ZRImageBitmap* bitmap, const ZRRectangle& rect)
{
    const Span span = Clip(bitmap, rect.x, rect.y, rect.width, rect.height);
    for (uint32_t y = 0; y < span.height; ++y)
        std::memset(ZRImageBitmapRow(bitmap, span.y + y) + span.x, 0, size_t(span.width) * 4);
    bitmap->hasMask = true;
}

void ZRImageBitmapFill(ZRImageBitmap* bitmap, uint32_t pixel)
{
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::fill(ZRImageBitmapRow(bitmap, y), ZRImageBitmapRow(bitmap, y) + bitmap->width, pixel);
}

// Takes signed coordinates so that negative ones can be refused before the casts. The 0 returned
// for a missing bitmap or an outside position looks the same as a fully clear pixel.
uint32_t ZRImageBitmapGetPixel(const ZRImageBitmap* bitmap, int32_t x, int32_t y)
{
    if (bitmap == nullptr || x < 0 || y < 0 || uint32_t(x) >= bitmap->width || uint32_t(y) >= bitmap->height)
        return 0;
    return ZRImageBitmapRow(bitmap, uint32_t(y))[x];
}

// Unlike ZRImageBitmapGetPixel this checks nothing: the bitmap must exist and the position must
// lie inside it. The mask flags are not updated.
void ZRImageBitmapSetPixel(ZRImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t pixel)
{
    ZRImageBitmapRow(bitmap, y)[x] = pixel;
}

bool ZRImageBitmapHasMask(const ZRImageBitmap* bitmap)
{
    return bitmap != nullptr && bitmap->hasMask;
}

// The result is hasMask, not success. With a null bitmap outHasAlpha is left unwritten, so a
// caller that reads it after false must have set it first.
bool ZRImageBitmapGetTransparency(const ZRImageBitmap* bitmap, bool* outHasAlpha)
{
    if (bitmap == nullptr)
        return false;
    *outHasAlpha = bitmap->hasAlpha;
    return bitmap->hasMask;
}

// Strides count bytes while width counts pixels, so rows of different padding can be mixed: width
// 3 copies 12 bytes even where the stride is 16. The two areas must not overlap, as memcpy
// requires.
void ZRImageCopyPixelRows(void* destination, uint32_t destinationStride, const void* source, uint32_t sourceStride,
                          uint32_t width, uint32_t rows)
{
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(destination) + size_t(y) * destinationStride,
                    static_cast<const uint8_t*>(source) + size_t(y) * sourceStride, size_t(width) * 4);
}

void ZRImageBitmapCopyArea(const ZRImageBitmap* source, ZRImageBitmap* destination, int32_t sx, int32_t sy,
                           int32_t dx, int32_t dy, int32_t width, int32_t height)
{
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
    dx = std::max(dx, 0);
    dy = std::max(dy, 0);
    // The extent is the least of the request and what remains on each side. Width 50 with 20
    // columns left in the source and 15 in the destination copies 15. A start beyond an edge gives
    // a negative number here, which the test below turns away.
    const int64_t w = std::min<int64_t>({width, int64_t(source->width) - sx, int64_t(destination->width) - dx});
    const int64_t h = std::min<int64_t>({height, int64_t(source->height) - sy, int64_t(destination->height) - dy});
    if (w > 0 && h > 0)
        ZRImageCopyPixelRows(ZRImageBitmapRow(destination, uint32_t(dy)) + dx, destination->stride,
                             ZRImageBitmapRow(source, uint32_t(sy)) + sx, source->stride, uint32_t(w), uint32_t(h));
    RecomputeIfMasked(destination, source);
}

void ZRImageBitmapBlit(ZRImageBitmap* destination, const ZRImageBitmap* source, const ZRPoint& point,
                       const ZRRectangle& sourceRect)
{
    const Span from = Clip(source, sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height);
    // The size already cut to the source is what gets cut to the destination, so the final extent
    // fits both.
    const Span to = Clip(destination, point.x, point.y, from.width, from.height);
    if (from.width == 0 || from.height == 0 || to.width == 0 || to.height == 0)
        return;
    ZRImageCopyPixelRows(ZRImageBitmapRow(destination, to.y) + to.x, destination->stride,
                         ZRImageBitmapRow(source, from.y) + from.x, source->stride, to.width, to.height);
    RecomputeIfMasked(destination, source);
}

// Does no clipping: the rectangle must lie inside the bitmap, and the buffer must have room for
// rows of bufferStride bytes.
void ZRImageBitmapReadRect(const ZRImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t width, uint32_t rows,
                           void* buffer, uint32_t bufferStride)
{
    ZRImageCopyPixelRows(buffer, bufferStride, ZRImageBitmapRow(bitmap, y) + x, bitmap->stride, width, rows);
}

void ZRImageBitmapWriteRect(ZRImageBitmap* bitmap, const ZRRectangle& rect, const void* buffer,
                            uint32_t bufferStride)
{
    ZRImageCopyPixelRows(ZRImageBitmapRow(bitmap, uint32_t(rect.y)) + rect.x, bitmap->stride, buffer, bufferStride,
                         rect.width, rect.height);
    // The buffer may hold any alpha values, so the flags are worked out again whatever they were
    // before.
    ZRImageBitmapCheckTransparency(bitmap);
}

// Nothing in the bitmap records that this has run, so the caller must keep track; a second run
// would darken translucent pixels again.
void ZRImageBitmapPremultiply(ZRImageBitmap* bitmap)
{
    if (!bitmap->hasMask)
        return;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = ZRImagePixelPremultiply(row[x]);
    }
}

// The buffer stands for the whole requested rectangle, including parts outside the bitmap. Those
// parts are not written, so the caller must have prepared them.
void ZRImageBitmapPremultiplyRectInto(const ZRImageBitmap* bitmap, int32_t x, int32_t y, int32_t width,
                                      int32_t height, void* buffer, uint32_t bufferStride)
{
    const Span span = Clip(bitmap, x, y, width, height);
    if (span.width == 0 || span.height == 0)
        return;
    // Moves to where the clipped span starts within the request. With x -2 the span starts at 0,
    // and 0 - (-2) gives 2 pixels, or 8 bytes; the unsigned subtraction wraps round to that same
    // value.
    auto* out = static_cast<uint8_t*>(buffer) + size_t(span.y - y) * bufferStride + size_t(span.x - x) * 4;
    for (uint32_t row = 0; row < span.height; ++row) {
        const uint32_t* in = ZRImageBitmapRow(bitmap, span.y + row) + span.x;
        auto* target = reinterpret_cast<uint32_t*>(out + size_t(row) * bufferStride);
        for (uint32_t i = 0; i < span.width; ++i)
            target[i] = ZRImagePixelPremultiply(in[i]);
    }
}

void ZRImageBitmapUnpremultiply(ZRImageBitmap* bitmap)
{
    if (!bitmap->hasMask)
        return;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = Unpremultiplied(row[x], false);
    }
}

void ZRImageBitmapUnpremultiplySaturate(ZRImageBitmap* bitmap)
{
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = Unpremultiplied(row[x], true);
    }
}

// Restores the premultiplied rule that no channel exceeds its alpha: 0x80FF4000 becomes
// 0x80804000, red cut to 0x80 and green left alone.
void ZRImageBitmapClampToAlpha(ZRImageBitmap* bitmap)
{
    if (!bitmap->hasMask)
        return;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            const uint32_t alpha = row[x] >> 24;
            if (alpha == 0) {
                row[x] = 0;
                continue;
            }
            uint32_t pixel = row[x] & 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8)
                pixel |= std::min((row[x] >> shift) & 0xFF, alpha) << shift;
            row[x] = pixel;
        }
    }
}

void ZRImageBitmapAlphaToMonoMask(const ZRImageBitmap* bitmap, uint8_t* mask, uint32_t maskStride, uint8_t threshold)
{
    ZRImageAlphaToMonoMask(bitmap->pixels, bitmap->stride, mask, maskStride, bitmap->width, bitmap->height, threshold);
}

void ZRImageBitmapSetAlphaFromMonoMask(ZRImageBitmap* bitmap, const uint8_t* mask, uint32_t maskStride)
{
    bool clear = false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        const uint8_t* bits = mask + size_t(y) * maskStride;
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x 10 reads byte 1 with 0x80 >> 2,
            // which is 0x20.
            if ((bits[x >> 3] & (0x80 >> (x & 7))) != 0) {
                row[x] |= 0xFF000000;
            } else {
                // Only the alpha goes; the colour bits stay under the cleared pixel.
                row[x] &= 0x00FFFFFF;
                clear = true;
            }
        }
    }
    bitmap->hasMask = clear;
    // Each alpha is now either 0 or 255, so there is no partial transparency, and a mask exists
    // only if some bit was clear.
    bitmap->hasAlpha = false;
}
