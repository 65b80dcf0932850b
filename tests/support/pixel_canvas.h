// A small canvas of 32-bit pixels with an engine drawing context on it, drawn without
// antialiasing, for tests that draw and read the pixels back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/graphics_context.h"

class PixelCanvas {
public:
    PixelCanvas(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_pixels(width * height, 0)
    {
        m_context.reset(ZRGraphicsContext::CreateWithPixels(width, height, width * 4, m_pixels.data(), true));
        m_context->SetQuality(0);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    ZRGraphicsContext& operator*() { return *m_context; }
    ZRGraphicsContext* operator->() { return m_context.get(); }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }
    // The pixel as stored, alpha in the top byte; its colour as 0xRRGGBB; whether anything is there.
    uint32_t Pixel(int32_t x, int32_t y) const { return m_pixels[size_t(y) * m_width + size_t(x)]; }
    uint32_t At(int32_t x, int32_t y) const { return Pixel(x, y) & 0xFFFFFF; }
    bool Set(int32_t x, int32_t y) const { return Pixel(x, y) != 0; }

private:
    uint32_t m_width;
    uint32_t m_height;
    std::vector<uint32_t> m_pixels;
    std::unique_ptr<ZRGraphicsContext> m_context;
};
