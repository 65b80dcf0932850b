// Colours as the layer stores them: 32-bit words 0xAARRGGBB in native byte order (blue, green, red,
// alpha in memory), premultiplied unless a raster format says otherwise. Every 8-bit product in
// the layer divides by 255 the same way, so that premultiplying, blending and compositing agree
// to the last bit.
#pragma once
#include <cstdint>

// x / 255 rounded to nearest, for x up to 255 * 255.
constexpr uint32_t ZRGPixelDiv255(uint32_t x)
{
    uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

constexpr uint32_t ZRGPixelPack(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

constexpr uint32_t ZRGPixelAlpha(uint32_t pixel)
{
    return pixel >> 24;
}

constexpr uint32_t ZRGPixelRed(uint32_t pixel)
{
    return (pixel >> 16) & 0xFF;
}

constexpr uint32_t ZRGPixelGreen(uint32_t pixel)
{
    return (pixel >> 8) & 0xFF;
}

constexpr uint32_t ZRGPixelBlue(uint32_t pixel)
{
    return pixel & 0xFF;
}

// Each colour channel times alpha / 255; alpha stays.
constexpr uint32_t ZRGPixelPremultiply(uint32_t pixel)
{
    uint32_t alpha = ZRGPixelAlpha(pixel);
    if (alpha == 255)
        return pixel;
    return ZRGPixelPack(alpha, ZRGPixelDiv255(ZRGPixelRed(pixel) * alpha), ZRGPixelDiv255(ZRGPixelGreen(pixel) * alpha),
                        ZRGPixelDiv255(ZRGPixelBlue(pixel) * alpha));
}
