// The per-pixel combiners behind the engine's 50 inks: each draws a block of source pixels onto a
// block of destination pixels with one ink at one opacity. Pixels are premultiplied 0xAARRGGBB
// words in native byte order; every combiner works in exact 8-bit integer arithmetic, so the same
// inputs give the same bytes on every machine.
#pragma once
#include <cstdint>

// The engine's ink codes, in the order of its ink names ("clear" 0 ... "blendExclusion" 49).
enum ZRInk : uint8_t {
    kZRInkClear = 0,
    kZRInkSrcAnd = 1,
    kZRInkSrcAndReverse = 2,
    kZRInkSrcCopy = 3,
    kZRInkNotSrcAnd = 4,
    kZRInkNoop = 5,
    kZRInkSrcXor = 6,
    kZRInkSrcOr = 7,
    kZRInkNotSrcAndReverse = 8,
    kZRInkNotSrcXor = 9,
    kZRInkReverse = 10,
    kZRInkSrcOrReverse = 11,
    kZRInkNotSrcCopy = 12,
    kZRInkNotSrcOr = 13,
    kZRInkNotSrcOrReverse = 14,
    kZRInkSet = 15,
    kZRInkSrcBic = 16,
    kZRInkNotSrcBic = 17,
    kZRInkBlend = 18,
    kZRInkAddPin = 19,
    kZRInkAddOver = 20,
    kZRInkSubPin = 21,
    kZRInkTransparent = 22,
    kZRInkAddMax = 23,
    kZRInkSubOver = 24,
    kZRInkAdMin = 25,
    kZRInkBlendClear = 26,
    kZRInkBlendSrc = 27,
    kZRInkBlendDst = 28,
    kZRInkBlendSrcOver = 29,
    kZRInkBlendDstOver = 30,
    kZRInkBlendSrcIn = 31,
    kZRInkBlendDstIn = 32,
    kZRInkBlendSrcOut = 33,
    kZRInkBlendDstOut = 34,
    kZRInkBlendSrcAtop = 35,
    kZRInkBlendDstAtop = 36,
    kZRInkBlendXor = 37,
    kZRInkBlendPlus = 38,
    kZRInkBlendMultiply = 39,
    kZRInkBlendScreen = 40,
    kZRInkBlendOverlay = 41,
    kZRInkBlendDarken = 42,
    kZRInkBlendLighten = 43,
    kZRInkBlendDodge = 44,
    kZRInkBlendBurn = 45,
    kZRInkBlendHardLight = 46,
    kZRInkBlendSoftLight = 47,
    kZRInkBlendDifference = 48,
    kZRInkBlendExclusion = 49,
};

constexpr uint32_t kZRInkCount = 50;

// Draws height rows of width source pixels onto the destination, row by row from the top, changing
// destination pixels in place. Strides are in bytes and whole pixels (multiples of 4, which the
// combiners assert). Opacity 0 leaves the destination untouched.
using ZRSurfaceCombiner = void (*)(uint32_t* destination, int32_t destinationStride, const uint32_t* source,
                                   uint32_t sourceStride, uint32_t width, uint32_t height, uint8_t opacity);

// One combiner per ink code; callers index it with codes below kZRInkCount only.
extern const ZRSurfaceCombiner ZRSurfaceCombiners[kZRInkCount];

// Draws source pixels whose colour is not premultiplied over premultiplied destination pixels
// (the image paint tools' blit); pixels of alpha 0 are skipped.
void ZRSurfaceCombineStraightOver(uint32_t* destination, int32_t destinationStride, const uint32_t* source,
                                  uint32_t sourceStride, uint32_t width, uint32_t height, uint8_t opacity);
