// Spread, blur and stipple of 8-bit alpha masks. The blur is three box passes per axis whose
// radii add up to the blur radius (close to a Gaussian); the last pass of each axis writes its
// output transposed, so the vertical passes run over rows as the horizontal ones do. Sizes are
// worked out in 64 bits: effect sizes come from scripts, and an effect too large to hold fails as
// memory running out rather than wrapping.
#include "graphics/mask_blur.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"

namespace {

constexpr uint32_t kMaxDilation = 254;
// Four times the engine's largest effect, a blur across a whole screen. The masks grow by twice the
// radius each way, so a larger cap (a scaled canvas asks for any size) costs gigabytes.
constexpr uint32_t kMaxBlurRadius = 1024;

uint32_t DilationRadius(float size, float spread)
{
    float radius = std::floor(size * spread);
    if (!(radius > 0))
        return 0;
    return radius >= kMaxDilation ? kMaxDilation : static_cast<uint32_t>(radius);
}

uint32_t BlurRadius(float size, uint32_t dilation)
{
    float radius = std::ceil(size - static_cast<float>(dilation));
    if (!(radius > 0))
        return 0;
    return radius >= kMaxBlurRadius ? kMaxBlurRadius : static_cast<uint32_t>(radius);
}

// Three pass radii adding up to radius.
struct PassRadii {
    uint32_t first, second, third;
};

PassRadii SplitRadius(uint32_t radius)
{
    uint32_t first = (radius + 2) / 3;
    uint32_t second = (radius - first + 1) / 2;
    return {first, second, radius - first - second};
}

bool AllocatePixels(uint64_t count, uint8_t** out)
{
    if (count > SIZE_MAX)
        return ZRErrorThrowOutOfMemory();
    return ZRMemoryAllocate(static_cast<size_t>(count), reinterpret_cast<void**>(out));
}

bool FitsBounds(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

void ZRGMaskFreePixels(ZRGMask* mask)
{
    ZRMemoryDeallocate(mask->pixels);
    mask->pixels = nullptr;
}

bool ZRGMaskDilate(const uint8_t* source, uint32_t sourceRowBytes, uint8_t* output, uint32_t radiusX, uint32_t radiusY,
                   uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight)
{
    assert(radiusX <= kMaxDilation && radiusY <= kMaxDilation);
    const uint32_t a = radiusX, b = radiusY;
    const size_t outputWidth = size_t(width) + 2 * a, outputHeight = size_t(height) + 2 * b;
    uint8_t* distances;
    if (!AllocatePixels(uint64_t(outputWidth) * outputHeight, &distances))
        return false;
    std::memset(distances, 255, outputWidth * outputHeight);

    // Per row, the distance of each output column to the nearest covered source pixel of that row.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source + size_t(y) * sourceRowBytes;
        uint8_t* distance = distances + (size_t(y) + b) * outputWidth;
        int64_t last = -1;
        for (size_t c = 0; c < outputWidth; ++c) {
            if (c >= a && c - a < width && row[c - a] != 0)
                last = int64_t(c);
            if (last >= 0)
                distance[c] = static_cast<uint8_t>(std::min<int64_t>(255, int64_t(c) - last));
        }
        last = -1;
        for (size_t c = outputWidth; c-- > 0;) {
            if (c >= a && c - a < width && row[c - a] != 0)
                last = int64_t(c);
            if (last >= 0)
                distance[c] = std::min(distance[c], static_cast<uint8_t>(std::min<int64_t>(255, last - int64_t(c))));
        }
    }

    // A pixel is covered when some covered source pixel lies strictly inside the ellipse around it.
    // With a radius of 0 the ellipse flattens into a segment along the other axis (both 0: the
    // pixel itself), which is what the shape tends to as that radius shrinks. The ellipse test
    // becomes, for each row distance k, the largest column distance inside it; each distance row
    // then marks the output rows k above and below it, a whole row at a time.
    const uint32_t reach = std::max<uint32_t>(b, 1);
    int32_t widest[kMaxDilation + 1];  // per row distance, the largest column distance inside; -1 none
    for (uint32_t k = 0; k < reach; ++k) {
        widest[k] = -1;
        if (a > 0 && b > 0) {
            const uint64_t limit = uint64_t(a) * a * b * b, rows = uint64_t(k) * k * a * a;
            for (uint32_t d = 0; d < 255 && rows + uint64_t(d) * d * b * b < limit; ++d)
                widest[k] = int32_t(d);
        } else {
            widest[k] = a > 0 ? int32_t(std::min<uint32_t>(a - 1, 254)) : 0;
        }
    }
    std::memset(output, 0, outputWidth * outputHeight);
    for (uint32_t y = 0; y < height; ++y) {
        const size_t from = size_t(y) + b;
        const uint8_t* distance = distances + from * outputWidth;
        for (uint32_t k = 0; k < reach; ++k) {
            if (widest[k] < 0)
                continue;
            const uint8_t limit = static_cast<uint8_t>(widest[k]);
            for (int side = 0; side < (k == 0 ? 1 : 2); ++side) {
                if (side == 0 ? from + k >= outputHeight : from < k)
                    continue;
                uint8_t* row = output + (side == 0 ? from + k : from - k) * outputWidth;
                for (size_t c = 0; c < outputWidth; ++c)
                    row[c] |= distance[c] <= limit ? 255 : 0;
            }
        }
    }
    ZRMemoryDeallocate(distances);
    *outWidth = static_cast<uint32_t>(outputWidth);
    *outHeight = static_cast<uint32_t>(outputHeight);
    return true;
}

namespace {

// The rows of one box pass. The running sum goes through four stretches per row (the window
// filling, full, past the row's end, emptying), so that no pixel tests where it stands.
template <bool kTranspose>
void BoxBlurRows(const uint8_t* source, uint32_t sourceRowBytes, uint8_t* destination, uint32_t diameter,
                 uint32_t leading, uint32_t outputWidth, uint32_t width, uint32_t height)
{
    const uint64_t scale = (uint64_t(1) << 24) / (uint64_t(diameter) + 1);
    const uint32_t filled = std::min(width, diameter), sums = width + diameter;
    const size_t step = kTranspose ? height : 1;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source + size_t(y) * sourceRowBytes;
        uint8_t* out = kTranspose ? destination + y : destination + size_t(y) * outputWidth;
        for (uint32_t k = 0; k < leading; ++k, out += step)
            *out = 0;
        uint64_t sum = 0;
        uint32_t i = 0;
        for (; i < filled; ++i, out += step) {
            sum += row[i];
            *out = static_cast<uint8_t>((sum * scale) >> 24);
        }
        for (; i < width; ++i, out += step) {
            sum += row[i];
            *out = static_cast<uint8_t>((sum * scale) >> 24);
            sum -= row[i - diameter];
        }
        for (; i < diameter; ++i, out += step)
            *out = static_cast<uint8_t>((sum * scale) >> 24);
        for (; i < sums; ++i, out += step) {
            *out = static_cast<uint8_t>((sum * scale) >> 24);
            sum -= row[i - diameter];
        }
        for (uint32_t k = leading + sums; k < outputWidth; ++k, out += step)
            *out = 0;
    }
}

}  // namespace

uint32_t ZRGMaskBoxBlurPass(const uint8_t* source, uint32_t sourceRowBytes, uint8_t* destination, uint32_t leftRadius,
                            uint32_t rightRadius, uint32_t width, uint32_t height, bool transpose)
{
    const uint32_t diameter = leftRadius + rightRadius;
    const uint32_t outputWidth = width + 2 * std::max(leftRadius, rightRadius);
    const uint32_t leading = rightRadius > leftRadius ? rightRadius - leftRadius : 0;
    if (transpose)
        BoxBlurRows<true>(source, sourceRowBytes, destination, diameter, leading, outputWidth, width, height);
    else
        BoxBlurRows<false>(source, sourceRowBytes, destination, diameter, leading, outputWidth, width, height);
    return outputWidth;
}

bool ZRGMaskSpreadAndBlur(const ZRGMask& source, float sizeX, float sizeY, float spread, ZRGMask* out)
{
    assert(source.bounds.right >= source.bounds.left && source.bounds.bottom >= source.bounds.top);
    const uint32_t dx = DilationRadius(sizeX, spread), dy = DilationRadius(sizeY, spread);
    const uint32_t rx = BlurRadius(sizeX, dx), ry = BlurRadius(sizeY, dy);
    const ZRGMaskBounds& from = source.bounds;
    const int64_t left = int64_t(from.left) - dx - rx, right = int64_t(from.right) + dx + rx;
    const int64_t top = int64_t(from.top) - dy - ry, bottom = int64_t(from.bottom) + dy + ry;
    if (!FitsBounds(left) || !FitsBounds(right) || !FitsBounds(top) || !FitsBounds(bottom) ||
        right - left > INT32_MAX || bottom - top > INT32_MAX)
        return ZRErrorThrowOutOfMemory();
    const uint32_t outputWidth = static_cast<uint32_t>(right - left),
                   outputHeight = static_cast<uint32_t>(bottom - top);
    ZRGMask made = {
        nullptr, {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)}, outputWidth, kZRGMaskFormatA8};
    if (!source.pixels) {
        *out = made;
        return true;
    }

    uint8_t *first, *second;
    const uint64_t count = uint64_t(outputWidth) * outputHeight;
    if (!AllocatePixels(count, &first))
        return false;
    if (!AllocatePixels(count, &second)) {
        ZRMemoryDeallocate(first);
        return false;
    }
    const uint8_t* blurFrom = source.pixels;
    uint32_t blurStride = source.rowBytes;
    uint32_t width = static_cast<uint32_t>(from.right - from.left),
             height = static_cast<uint32_t>(from.bottom - from.top);
    if (dx != 0 || dy != 0) {
        if (!ZRGMaskDilate(source.pixels, source.rowBytes, first, dx, dy, width, height, &width, &height)) {
            ZRMemoryDeallocate(first);
            ZRMemoryDeallocate(second);
            return false;
        }
        blurFrom = first;
        blurStride = width;
    }

    PassRadii across = SplitRadius(rx), down = SplitRadius(ry);
    width = ZRGMaskBoxBlurPass(blurFrom, blurStride, second, across.first, across.first, width, height, false);
    width = ZRGMaskBoxBlurPass(second, width, first, across.second, across.second, width, height, false);
    width = ZRGMaskBoxBlurPass(first, width, second, across.third, across.third, width, height, true);
    // second now holds the image turned on its side: width rows of height pixels.
    height = ZRGMaskBoxBlurPass(second, height, first, down.first, down.first, height, width, false);
    height = ZRGMaskBoxBlurPass(first, height, second, down.second, down.second, height, width, false);
    ZRGMaskBoxBlurPass(second, height, first, down.third, down.third, height, width, true);
    ZRMemoryDeallocate(second);

    made.pixels = first;
    *out = made;
    return true;
}

bool ZRGStippleMaskFilterApply(const ZRGMask& source, ZRGMask* out)
{
    if (source.format != kZRGMaskFormatA8)
        return false;
    const ZRGMaskBounds& bounds = source.bounds;
    const uint32_t width = static_cast<uint32_t>(int64_t(bounds.right) - bounds.left);
    const uint32_t height = static_cast<uint32_t>(int64_t(bounds.bottom) - bounds.top);
    ZRGMask made = {nullptr, bounds, width, kZRGMaskFormatA8};
    if (!source.pixels) {
        *out = made;
        return true;
    }
    if (width == 0 || height == 0)
        return false;
    if (!AllocatePixels(uint64_t(width) * height, &made.pixels))
        return false;
    for (uint32_t i = 0; i < height; ++i) {
        const uint8_t* row = source.pixels + size_t(i) * source.rowBytes;
        uint8_t* stippled = made.pixels + size_t(i) * width;
        for (uint32_t j = 0; j < width; ++j)
            stippled[j] = row[j] != 0 && ((i + j) & 1) ? 255 : 0;
    }
    *out = made;
    return true;
}
