// Conversions between pixels and 1-bit or 8-bit masks. The 1-bit readers never touch a mask byte
// beyond the last one a row's pixels need, so a mask exactly as long as its bits is safe to read.
#include "graphics/pixel_masks.h"

#include <type_traits>

namespace {

template <typename T>
T* AdvanceBytes(T* row, uint32_t stride)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(row) + stride);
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
        pixels = AdvanceBytes(pixels, rowStride);
        mask += maskStride;
    }
}

void ZRImageAlphaToMonoMask(const uint32_t* pixels, uint32_t pixelStride, uint8_t* mask, uint32_t maskStride,
                            uint32_t width, uint32_t height, uint8_t threshold)
{
    if (width == 0)
        return;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = mask;
        uint32_t bits = 0, count = 0;
        for (uint32_t x = 0; x < width; ++x) {
            bits = (bits << 1) | ((pixels[x] >> 24) > threshold ? 1 : 0);
            if (++count == 8) {
                *out++ = static_cast<uint8_t>(bits);
                bits = count = 0;
            }
        }
        if (count > 0)
            *out = static_cast<uint8_t>(bits << (8 - count));
        pixels = AdvanceBytes(pixels, pixelStride);
        mask += maskStride;
    }
}

void ZRImageExtractAlpha(const uint32_t* pixels, uint32_t pixelStride, uint8_t* alpha, uint32_t alphaStride,
                         uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            alpha[x] = static_cast<uint8_t>(pixels[x] >> 24);
        pixels = AdvanceBytes(pixels, pixelStride);
        alpha += alphaStride;
    }
}
