// Where the generalized gradient shader plugs into the paints. The shader itself (fixed point, the
// seven kinds, supersampling) lives with the layer's own pixel pipelines; until it is registered,
// paints that need it cannot be applied.
#pragma once
#include <cstdint>

#include "graphics/paint.h"

struct ZRGGeneralizedGradient {
    ZRGGradientType type;
    const float* offsets;
    const uint32_t* colours;  // 0xAARRGGBB, not premultiplied
    uint32_t count;
    bool mirror;
    bool wrap;
    uint32_t repeatCount;
    ZRGAffineTransform transform;  // gradient space onto user space
    ZRGImageFilter filter;
};

// Fills width x height premultiplied pixels (rows stride bytes apart) for the device pixels from
// (left, top) on; deviceTransform maps user space onto device space. False when memory is short.
using ZRGGeneralizedGradientRenderer = bool (*)(const ZRGGeneralizedGradient* gradient,
                                                ZRGAffineTransform deviceTransform, int32_t left, int32_t top,
                                                uint32_t width, uint32_t height, uint32_t* pixels, uint32_t stride);

void ZRGSetGeneralizedGradientRenderer(ZRGGeneralizedGradientRenderer renderer);
