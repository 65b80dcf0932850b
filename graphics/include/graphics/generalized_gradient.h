// The engine's classic gradients (linear, radial, conical, diamond, spiral, xy and sqrtxy, with
// repeat, mirror and wrap), computed by our own span shader in 16-bit fixed point, optionally with
// 2 × 2 supersampling. A shader is made for one draw from a gradient and the device matrix; the
// drawing code then asks it for horizontal spans of premultiplied pixels. Gradient space is fixed
// point: 65535 stands for 1.0, and the ramp is its unit interval. The arithmetic is integer and
// wraps at 32 bits exactly as written, so a gradient draws the same pixels everywhere.
#pragma once
#include <cstdint>

enum ZRGGeneralizedGradientType : uint8_t {
    kZRGGeneralizedGradientLinear = 0,
    kZRGGeneralizedGradientRadial = 1,
    kZRGGeneralizedGradientConical = 2,
    kZRGGeneralizedGradientDiamond = 3,
    kZRGGeneralizedGradientSpiral = 4,
    kZRGGeneralizedGradientXY = 5,
    kZRGGeneralizedGradientSqrtXY = 6,
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct ZRGGeneralizedGradientMatrix {
    float a, b, c, d, tx, ty;
};

struct ZRGGeneralizedGradientStop {
    float offset;     // 0 to 1
    uint32_t colour;  // 0xAARRGGBB, not premultiplied
};

// What a shader draws. Offsets outside 0 to 1 are held to it, and one below its predecessor is
// raised to it; a ramp without stops draws nothing (transparent pixels).
struct ZRGGeneralizedGradient {
    ZRGGeneralizedGradientType type;
    const ZRGGeneralizedGradientStop* stops;
    uint32_t stopCount;
    bool mirror;
    bool wrap;
    uint32_t repeat;                         // 0 and 1: no repetition
    ZRGGeneralizedGradientMatrix transform;  // gradient space to user space
    uint8_t filter;                          // not 0: 2 × 2 supersampling
};

struct ZRGGeneralizedGradientShader;

// Makes a shader for one draw under device (user space to device pixels); the gradient's stops
// are copied. False, with out-of-memory pending, when memory is short. The caller destroys it.
bool ZRGGeneralizedGradientShaderCreate(const ZRGGeneralizedGradient& gradient,
                                        const ZRGGeneralizedGradientMatrix& device, ZRGGeneralizedGradientShader** out);

// Fills count premultiplied pixels for the device pixels (x … x + count − 1, y). Rows are cheapest
// in increasing order. False, with out-of-memory pending and the pixels cleared to 0, when the
// supersampling buffer cannot grow.
bool ZRGGeneralizedGradientShaderShadeSpan(ZRGGeneralizedGradientShader* shader, int32_t x, int32_t y, uint32_t count,
                                           uint32_t* pixels);

void ZRGGeneralizedGradientShaderDestroy(ZRGGeneralizedGradientShader* shader);
