// Whole-bitmap transforms: scaling with three filters (nearest pixel, bilinear, separable cubic
// spline), the three flips, and rotation by any angle in degrees (exact quarter turns, then a
// nearest or bilinear rotation of what remains). The nearest and bilinear filters and the rotations
// step in fixed point; the spline works in double precision.
#pragma once

#include <cstdint>

#include "graphics/paint.h"

struct ZRImageBitmap;
struct ZRImageFrame;

enum ZRImageScaleKind : uint32_t {
    kZRImageScaleNearest = 0,
    kZRImageScaleBilinear = 1,
    kZRImageScaleSpline = 2,
    kZRImageScaleNearestToo = 3,
};

// A new width x height bitmap in outFrame->bitmap (duration 0, scales 1); a width or height of 0
// gives an empty bitmap. False with out-of-memory pending when memory runs out.
bool ZRImageBitmapScale(const ZRImageBitmap* bitmap, uint32_t width, uint32_t height, uint32_t kind,
                        ZRImageFrame* outFrame);
// Mirrors the bitmap in place; null and no flags do nothing.
void ZRImageBitmapFlip(ZRImageBitmap* bitmap, bool horizontally, bool vertically);
// A new bitmap of the picture turned by angle degrees (counter-clockwise on screen); pixels the
// picture does not cover take background.
bool ZRImageBitmapRotate(const ZRImageBitmap* bitmap, double angle, bool smooth, uint32_t background,
                         ZRImageBitmap** outBitmap);
// The graphics layer's filter for an image's resize quality ("normal" 0, "good" 1, "best" 2).
ZRGImageFilter ZRImageResizeQualityToFilter(uint32_t quality);
// The size of a width x height picture turned by whole degrees.
void ZRImageRotatedSize(uint32_t width, uint32_t height, int32_t degrees, uint32_t* outWidth, uint32_t* outHeight);
