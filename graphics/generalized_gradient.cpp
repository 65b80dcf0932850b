// The generalized gradient shader. Set-up turns the gradient-to-device matrix into six fixed-point
// coefficients of the inverse mapping (device pixel to gradient point, 65535 to the unit); a span
// then walks its pixels adding the per-pixel steps. Each pixel's gradient point gives a base value
// by kind, which repeat, mirror and wrap spread into a ramp position, which the stop table turns
// into a colour. All coordinate arithmetic wraps at 32 bits (done in unsigned words, so that it is
// defined); square roots and arc tangents are doubles rounded to nearest, ties to even.
#include "graphics/generalized_gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"

namespace {

struct Stop {
    int32_t position;  // offset × 65535, truncated
    uint32_t colour;
    uint32_t scale;  // 0xFF000000 ÷ the width of the segment that starts here: its fraction in bits 24 to 31
};

inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t Subtract(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t Multiply(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int32_t Divide(int32_t a, int32_t b)
{
    return b == -1 ? Subtract(0, a) : a / b;  // INT32_MIN ÷ −1 wraps as the rest does
}

inline int32_t LowWord(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int32_t Truncate(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int64_t RoundToEven(double v)
{
    return static_cast<int64_t>(std::nearbyint(v));
}

// rint(atan2(gy, gx) × 256): the angle in 1/256 radians, −804 to 804.
inline int32_t Angle(int32_t gx, int32_t gy)
{
    return static_cast<int32_t>(RoundToEven(std::atan2(double(gy), double(gx)) * 256));
}

inline double SquaredLength(int32_t gx, int32_t gy)
{
    return double(gx) * double(gx) + double(gy) * double(gy);
}

inline int64_t Magnitude(int32_t v)
{
    return v < 0 ? -int64_t(v) : int64_t(v);
}

template <ZRGGeneralizedGradientType Type>
inline int32_t BaseValue(int32_t gx, int32_t gy, bool wrap)
{
    if constexpr (Type == kZRGGeneralizedGradientLinear) {
        return gx;
    } else if constexpr (Type == kZRGGeneralizedGradientRadial) {
        double squared = SquaredLength(gx, gy);
        if (!wrap && squared > 4294836225.0)
            return 65536;
        return LowWord(RoundToEven(std::sqrt(squared)));
    } else if constexpr (Type == kZRGGeneralizedGradientConical) {
        int32_t r = Angle(gx, gy);
        if (r < 0)
            r += 1608;
        return (r * 10433) >> 8;
    } else if constexpr (Type == kZRGGeneralizedGradientDiamond) {
        return LowWord(std::max(Magnitude(gx), Magnitude(gy)));
    } else if constexpr (Type == kZRGGeneralizedGradientSpiral) {
        int32_t r = Angle(gx, gy);
        int64_t s = r <= 0 ? r : r - 1608;
        return LowWord((RoundToEven(std::sqrt(SquaredLength(gx, gy))) - ((s * 10433) >> 8)) % 65535);
    } else if constexpr (Type == kZRGGeneralizedGradientXY) {
        return LowWord(int64_t(uint64_t(Magnitude(gx)) * uint64_t(Magnitude(gy)) / 65535));
    } else {
        return LowWord(RoundToEven(std::sqrt(double(Magnitude(gx)) * double(Magnitude(gy)))));
    }
}

inline int32_t Fold(int32_t v)
{
    return v & 0x10000 ? 65535 - (v & 0xFFFF) : v & 0x1FFFF;
}

constexpr uint32_t kLanes = 0x00FF00FF;

// (v + (v >> 8)) >> 8 in both 16-bit lanes of a word; every lane value is below 65280 + 256, so
// the lanes never carry into each other.
inline uint32_t RoundLanes(uint32_t v)
{
    return ((v + ((v >> 8) & kLanes)) >> 8) & kLanes;
}

inline uint32_t Premultiply(uint32_t colour)
{
    uint32_t a = colour >> 24;
    uint32_t rb = RoundLanes((colour & kLanes) * a + 0x00800080);
    uint32_t g = RoundLanes(((colour >> 8) & 0xFF) * a + 0x80);
    return (a << 24) | rb | (g << 8);
}

// this × (255 − f) + next × f, rounded, for all four channels.
inline uint32_t Mix(uint32_t from, uint32_t to, uint32_t f)
{
    uint32_t rest = 255 - f;
    uint32_t rb = RoundLanes((to & kLanes) * f + (from & kLanes) * rest + 0x00800080);
    uint32_t ag = RoundLanes(((to >> 8) & kLanes) * f + ((from >> 8) & kLanes) * rest + 0x00800080);
    return rb | (ag << 8);
}

}  // namespace

struct ZRGGeneralizedGradientShader {
    Stop* stops;  // null for a ramp without stops
    uint32_t count;
    int32_t gxPerX, gxPerY, gxRow, gyPerX, gyPerY, gyRow;
    ZRGGeneralizedGradientType type;
    bool mirror, wrap, supersample;
    uint32_t repeat;
    int32_t lastY;
    uint32_t* samples;
    size_t sampleCapacity;

    int32_t Spread(int32_t t0) const
    {
        const uint32_t n = repeat;
        if (mirror && wrap)
            return Fold(n > 1 ? Multiply(t0, int32_t(n)) : t0);
        if (mirror) {
            // The spiral's value stays below 65535, so the first test never holds for it.
            if (t0 >= 65535)
                return n & 1 ? t0 : -t0;
            if (n < 2 || t0 < 1)
                return t0;
            return Fold(Multiply(t0, int32_t(n)));
        }
        int32_t t1 = wrap ? t0 & 0xFFFF : t0;
        if (n > 1 && t1 > 0 && t1 < 65535)
            return Multiply(t1, int32_t(n)) & 0xFFFF;
        return t1;
    }

    // The colour (not premultiplied) at ramp position t; segment is where the last pixel's walk
    // ended, and the walk starts from it.
    uint32_t ColourAt(int32_t t, uint32_t* segment) const
    {
        if (t <= stops[0].position)
            return stops[0].colour;
        if (t >= stops[count - 1].position)
            return stops[count - 1].colour;
        uint32_t i = *segment;
        while (i > 0 && t < stops[i].position)
            --i;
        while (i + 1 < count - 1 && t > stops[i + 1].position)
            ++i;
        *segment = i;
        uint32_t f = (static_cast<uint32_t>(t - stops[i].position) * stops[i].scale) >> 24;
        return Mix(stops[i].colour, stops[i + 1].colour, f);
    }

    template <ZRGGeneralizedGradientType Type>
    void ShadeRun(int32_t gx, int32_t gy, int32_t gxStep, int32_t gyStep, uint32_t count, uint32_t* out) const
    {
        uint32_t segment = 0;
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = ColourAt(Spread(BaseValue<Type>(gx, gy, wrap)), &segment);
            gx = Add(gx, gxStep);
            gy = Add(gy, gyStep);
        }
    }

    template <ZRGGeneralizedGradientType Type>
    bool Shade(int32_t x, uint32_t count, uint32_t* pixels)
    {
        if (!supersample) {
            ShadeRun<Type>(Add(Multiply(x, gxPerX), gxRow), Add(Multiply(x, gyPerX), gyRow), gxPerX, gyPerX, count,
                           pixels);
            for (uint32_t i = 0; i < count; ++i)
                pixels[i] = Premultiply(pixels[i]);
            return true;
        }
        const size_t columns = size_t(count) * 2;
        if (sampleCapacity < 2 * columns) {
            uint32_t* grown;
            if (!ZRMemoryReallocate(samples, 2 * columns * sizeof(uint32_t), reinterpret_cast<void**>(&grown)))
                return false;
            samples = grown;
            sampleCapacity = 2 * columns;
        }
        // Samples sit half a pixel apart from a quarter pixel in, on two sub-rows.
        const int32_t gxHalfX = gxPerX / 2, gyHalfX = gyPerX / 2, gxHalfY = gxPerY / 2, gyHalfY = gyPerY / 2;
        const int32_t firstColumn = Multiply(x, 2);
        for (int subRow = 0; subRow < 2; ++subRow) {
            int32_t gx = Add(Multiply(firstColumn, gxHalfX), Add(gxRow, subRow ? gxHalfY : 0));
            int32_t gy = Add(Multiply(firstColumn, gyHalfX), Add(gyRow, subRow ? gyHalfY : 0));
            ShadeRun<Type>(gx, gy, gxHalfX, gyHalfX, uint32_t(columns), samples + subRow * columns);
        }
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t four[] = {samples[2 * j], samples[2 * j + 1], samples[columns + 2 * j],
                                     samples[columns + 2 * j + 1]};
            uint32_t average = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t sample : four)
                    sum += (sample >> shift) & 0xFF;
                average |= (sum / 4) << shift;
            }
            pixels[j] = Premultiply(average);
        }
        return true;
    }
};

bool ZRGGeneralizedGradientShaderCreate(const ZRGGeneralizedGradient& gradient,
                                        const ZRGGeneralizedGradientMatrix& device, ZRGGeneralizedGradientShader** out)
{
    ZRGGeneralizedGradientShader* shader;
    if (!ZRMemoryNew(&shader))
        return false;
    if (gradient.stopCount > 0) {
        if (!ZRMemoryAllocate(sizeof(Stop) * gradient.stopCount, reinterpret_cast<void**>(&shader->stops))) {
            ZRMemoryDelete(shader);
            return false;
        }
        float previous = 0;
        for (uint32_t i = 0; i < gradient.stopCount; ++i) {
            // The walk over the stops needs offsets in 0 … 1 and in order.
            float offset = gradient.stops[i].offset;
            offset = offset >= previous ? std::min(offset, 1.0f) : previous;
            previous = offset;
            shader->stops[i].position = static_cast<int32_t>(offset * 65535);
            shader->stops[i].colour = gradient.stops[i].colour;
        }
        for (uint32_t i = 0; i < gradient.stopCount; ++i) {
            uint32_t width =
                i + 1 < gradient.stopCount ? uint32_t(shader->stops[i + 1].position - shader->stops[i].position) : 0;
            shader->stops[i].scale = width == 0 ? 0xFF00 : 0xFF000000u / width;
        }
        shader->count = gradient.stopCount;
    }

    // M maps gradient space to device pixels: the device matrix after the gradient's own.
    const ZRGGeneralizedGradientMatrix& g = gradient.transform;
    const int32_t a = Truncate(device.a * g.a + device.c * g.b), b = Truncate(device.b * g.a + device.d * g.b);
    const int32_t c = Truncate(device.a * g.c + device.c * g.d), d = Truncate(device.b * g.c + device.d * g.d);
    const int32_t tx = Truncate(device.a * g.tx + device.c * g.ty + device.tx);
    const int32_t ty = Truncate(device.b * g.tx + device.d * g.ty + device.ty);
    const int32_t determinant = Subtract(Multiply(a, d), Multiply(b, c));
    if (determinant != 0) {
        shader->gxPerX = Divide(Multiply(65535, d), determinant);
        shader->gxPerY = Divide(Multiply(-65535, c), determinant);
        shader->gxRow = LowWord(65535 * int64_t(Subtract(Multiply(c, ty), Multiply(d, tx))) / determinant);
        shader->gyPerX = Divide(Multiply(-65535, b), determinant);
        shader->gyPerY = Divide(Multiply(65535, a), determinant);
        shader->gyRow = LowWord(65535 * int64_t(Subtract(Multiply(b, tx), Multiply(a, ty))) / determinant);
    }
    // Sample at pixel centres, or a quarter pixel in when four samples share a pixel.
    shader->supersample = gradient.filter != 0;
    const int shift = shader->supersample ? 2 : 1;
    shader->gxRow = Add(shader->gxRow, Add(shader->gxPerX, shader->gxPerY) >> shift);
    shader->gyRow = Add(shader->gyRow, Add(shader->gyPerX, shader->gyPerY) >> shift);

    shader->type = gradient.type;
    shader->mirror = gradient.mirror;
    shader->wrap = gradient.wrap;
    shader->repeat = gradient.repeat;
    *out = shader;
    return true;
}

bool ZRGGeneralizedGradientShaderShadeSpan(ZRGGeneralizedGradientShader* shader, int32_t x, int32_t y, uint32_t count,
                                           uint32_t* pixels)
{
    const int32_t rows = Subtract(y, shader->lastY);
    shader->gxRow = Add(shader->gxRow, Multiply(shader->gxPerY, rows));
    shader->gyRow = Add(shader->gyRow, Multiply(shader->gyPerY, rows));
    shader->lastY = y;
    std::memset(pixels, 0, size_t(count) * sizeof(uint32_t));
    if (!shader->stops)
        return true;
    switch (shader->type) {
    case kZRGGeneralizedGradientLinear:
        return shader->Shade<kZRGGeneralizedGradientLinear>(x, count, pixels);
    case kZRGGeneralizedGradientRadial:
        return shader->Shade<kZRGGeneralizedGradientRadial>(x, count, pixels);
    case kZRGGeneralizedGradientConical:
        return shader->Shade<kZRGGeneralizedGradientConical>(x, count, pixels);
    case kZRGGeneralizedGradientDiamond:
        return shader->Shade<kZRGGeneralizedGradientDiamond>(x, count, pixels);
    case kZRGGeneralizedGradientSpiral:
        return shader->Shade<kZRGGeneralizedGradientSpiral>(x, count, pixels);
    case kZRGGeneralizedGradientXY:
        return shader->Shade<kZRGGeneralizedGradientXY>(x, count, pixels);
    case kZRGGeneralizedGradientSqrtXY:
        return shader->Shade<kZRGGeneralizedGradientSqrtXY>(x, count, pixels);
    }
    return true;
}

void ZRGGeneralizedGradientShaderDestroy(ZRGGeneralizedGradientShader* shader)
{
    if (!shader)
        return;
    ZRMemoryDeallocate(shader->stops);
    ZRMemoryDeallocate(shader->samples);
    ZRMemoryDelete(shader);
}
