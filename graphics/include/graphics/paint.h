// Paints: what colour a fill or stroke puts where (a solid colour, a repeating image, a gradient),
// the gradient ramps they share, and the layer's compositing modes. Paints are reference counted
// (not atomically: one thread at a time) and never change after creation. Colours are 0xAARRGGBB
// words, not premultiplied. A gradient's geometry lives in gradient space, placed by its transform.
#pragma once
#include <cstdint>

#include "graphics/geometry.h"
#include "graphics/image.h"

extern "C" {

using ZRGPaintRef = struct ZRGPaintRecord*;

enum ZRGGradientSpread : uint32_t {
    kZRGGradientSpreadPad = 0,  // the end colours continue
    kZRGGradientSpreadReflect = 1,
    kZRGGradientSpreadRepeat = 2,
};

enum ZRGGradientType : uint32_t {
    kZRGGradientTypeLinear = 0,
    kZRGGradientTypeRadial = 1,
    kZRGGradientTypeConical = 2,  // an angular sweep around the centre
    kZRGGradientTypeDiamond = 3,
    kZRGGradientTypeSpiral = 4,
    kZRGGradientTypeXY = 5,
    kZRGGradientTypeSqrtXY = 6,
};

enum ZRGImageFilter : uint32_t {
    kZRGImageFilterNone = 0,
    kZRGImageFilterLow = 1,
    kZRGImageFilterMedium = 2,
    kZRGImageFilterHigh = 3,
};

enum ZRGPaintStyle : uint32_t {
    kZRGPaintStyleNormal = 0,
    kZRGPaintStyleStippled = 1,  // every other pixel of a drawn shape, in a checkerboard
};

// The compositing modes; 28 and above (the engine's legacy inks) draw as source over.
enum ZRGBlendMode : uint32_t {
    kZRGBlendModeClear = 0,
    kZRGBlendModeCopy = 1,  // draws like source over
    kZRGBlendModeSourceOver = 2,
    kZRGBlendModeSourceIn = 3,
    kZRGBlendModeSourceOut = 4,
    kZRGBlendModeSourceAtop = 5,
    kZRGBlendModeDestinationOver = 6,
    kZRGBlendModeDestinationIn = 7,
    kZRGBlendModeDestinationOut = 8,
    kZRGBlendModeDestinationAtop = 9,
    kZRGBlendModeXor = 10,
    kZRGBlendModePlusDarker = 11,  // draws like plus lighter
    kZRGBlendModePlusLighter = 12,
    kZRGBlendModeMultiply = 13,
    kZRGBlendModeScreen = 14,
    kZRGBlendModeOverlay = 15,
    kZRGBlendModeDarken = 16,
    kZRGBlendModeLighten = 17,
    kZRGBlendModeColorDodge = 18,
    kZRGBlendModeColorBurn = 19,
    kZRGBlendModeSoftLight = 20,
    kZRGBlendModeHardLight = 21,
    kZRGBlendModeDifference = 22,
    kZRGBlendModeExclusion = 23,
    kZRGBlendModeHue = 24,
    kZRGBlendModeSaturation = 25,
    kZRGBlendModeColor = 26,
    kZRGBlendModeLuminosity = 27,
};

// Each creator gives the caller one reference; false, with out-of-memory pending and nothing
// stored, when memory runs out.

// Stores null.
bool ZRGPaintCreateWithNone(ZRGPaintRef* out);
// Components 0..1, each packed as the integer part of min(component x 255, 255), negatives as 0.
bool ZRGPaintCreateWithSolidColor(float red, float green, float blue, float alpha, ZRGPaintRef* out);
// The image repeated in both directions, placed by the transform; retains the image.
bool ZRGPaintCreateWithPattern(ZRGImageRef image, ZRGAffineTransform transform, ZRGImageFilter filter,
                               ZRGPaintRef* out);
// A gradient of the engine's kinds: linear, radial and conical unfiltered ones over a unit
// geometry (repeats and mirroring expanded into the ramp), the rest through the generalized
// gradient shader. Stops are count offsets (0..1, non-decreasing) and colours.
bool ZRGPaintCreateWithGradient(ZRGGradientType type, const float* offsets, const uint32_t* colours, uint32_t count,
                                bool mirror, bool wrap, uint32_t repeatCount, ZRGAffineTransform transform,
                                ZRGImageFilter filter, ZRGPaintRef* out);
// Null passes through.
ZRGPaintRef ZRGPaintRetain(ZRGPaintRef paint);
// Null is ignored.
void ZRGPaintRelease(ZRGPaintRef paint);

// A ramp of stops that gradients share (released with ZRGPaintRelease); both arrays are copied.
bool ZRGGradientRampCreate(const float* offsets, const uint32_t* colours, uint32_t count, ZRGPaintRef* out);
// Colours as four components each (red, green, blue, alpha, 0..1), packed as the solid colour's.
bool ZRGGradientRampCreateWithRGBA(const float* offsets, const float* colours, uint32_t count, ZRGPaintRef* out);
// The gradients below retain the ramp.
bool ZRGLinearGradientPaintCreate(ZRGPoint start, ZRGPoint end, ZRGPaintRef ramp, ZRGGradientSpread spread,
                                  ZRGAffineTransform transform, ZRGPaintRef* out);
bool ZRGRadialGradientPaintCreate(ZRGPoint centre, float radius, ZRGPaintRef ramp, ZRGGradientSpread spread,
                                  ZRGAffineTransform transform, ZRGPaintRef* out);
// Starts at the focal circle and ends at the outer circle (centre, radius), as SVG's focal point.
bool ZRGFocalGradientPaintCreate(ZRGPoint centre, float radius, ZRGPoint focalPoint, float focalRadius,
                                 ZRGPaintRef ramp, ZRGGradientSpread spread, ZRGAffineTransform transform,
                                 ZRGPaintRef* out);
}
