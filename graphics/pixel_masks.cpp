// Conversions between pixels and 1-bit or 8-bit masks. The 1-bit readers never touch a mask byte
// beyond the last one a row's pixels need, so a mask exactly as long as its bits is safe to read.
// The readers take pixel rows at any byte stride (a bitmap's rows need not start on a word), so
// they load each pixel with memcpy rather than through a word pointer.
#include "graphics/pixel_masks.h"

#include <cstring>

namespace {

uint32_t AlphaOf(const uint8_t* row, uint32_t x)
{
    uint32_t pixel;
    std::memcpy(&pixel, row + size_t{x} * 4, 4);
    return pixel >> 24;
}

}  // namespace

void ZRImageApplyMonoMask(uint32_t* pixels, uint32_t pixelStride, const uint8_t* mask, uint32_t maskStride,
                          uint32_t firstBit, uint32_t width, uint32_t height)
{
    uint32_t rowStride = pixelStride & ~3u;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* bytes = mask;
        uint32_t byte = width > 0 ? *bytes : 0;
        uint32_t bit = 7 - (firstBit & 7);
        for (uint32_t x = 0; x < width; ++x) {
            pixels[x] = (byte >> bit) & 1 ? pixels[x] | 0xFF000000 : 0;
            if (bit > 0) {
                --bit;
            } else {
                bit = 7;
                if (x + 1 < width)
                    byte = *++bytes;
            }
        }
        pixels = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + rowStride);
        mask += maskStride;
    }
}

void ZRImageAlphaToMonoMask(const uint32_t* pixels, uint32_t pixelStride, uint8_t* mask, uint32_t maskStride,
                            uint32_t width, uint32_t height, uint8_t threshold)
{
    if (width == 0)
        return;
    const auto* row = reinterpret_cast<const uint8_t*>(pixels);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = mask;
        uint32_t bits = 0, count = 0;
        for (uint32_t x = 0; x < width; ++x) {
            bits = (bits << 1) | (AlphaOf(row, x) > threshold ? 1 : 0);
            if (++count == 8) {
                *out++ = static_cast<uint8_t>(bits);
                bits = count = 0;
            }
        }
        if (count > 0)
            *out = static_cast<uint8_t>(bits << (8 - count));
        row += pixelStride;
        mask += maskStride;
    }
}

void ZRImageExtractAlpha(const uint32_t* pixels, uint32_t pixelStride, uint8_t* alpha, uint32_t alphaStride,
                         uint32_t width, uint32_t height)
{
    const auto* row = reinterpret_cast<const uint8_t*>(pixels);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            alpha[x] = static_cast<uint8_t>(AlphaOf(row, x));
        row += pixelStride;
        alpha += alphaStride;
    }
}
