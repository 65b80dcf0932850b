// Fill patterns: a reference-counted tie of an image's pixels (a rep, or fixed pixels), a transform
// from pattern pixels to user space and a resampling filter. For any device transform a pattern
// gives a graphics image sharp at that scale: a rep pattern locks its frame at the density the
// device needs, and renders it once per frame scale when its transform rotates or skews.
#pragma once

#include <cstdint>

#include "graphics/context.h"

class ZRImageRep;

struct ZRPattern;

// Fixed pixels: a copy of the raster's, drawn at scale. False with out-of-memory pending.
bool ZRPatternCreate(const ZRGRaster& raster, float scale, ZRGImageFilter filter, ZRPattern** outPattern);
// The rep (retained) drawn through transform.
bool ZRPatternCreateWithRep(ZRImageRep* rep, ZRGAffineTransform transform, ZRGImageFilter filter,
                            ZRPattern** outPattern);
// Null passes through; the last release frees the images and the rep's reference.
ZRPattern* ZRPatternRetain(ZRPattern* pattern);
void ZRPatternRelease(ZRPattern* pattern);
// True only for fixed pixels without alpha.
bool ZRPatternIsOpaque(ZRPattern* pattern);
// The rep (borrowed), null for fixed pixels and for none.
ZRImageRep* ZRPatternGetSource(ZRPattern* pattern);
// The identity for none.
ZRGAffineTransform ZRPatternGetTransform(ZRPattern* pattern);
// The bounding box of the pattern's image under its transform, rounded up; false for none or when
// the rep's size cannot be had.
bool ZRPatternGetSize(ZRPattern* pattern, uint32_t* outWidth, uint32_t* outHeight);
bool ZRPatternGetFilter(ZRPattern* pattern, ZRGImageFilter* outFilter);
// The image (one reference) to draw under the device transform and the transform to draw it with.
// False for none or when the frame cannot be had.
bool ZRPatternLockForTransform(ZRPattern* pattern, ZRGAffineTransform device, ZRGImageRef* outImage,
                               ZRGAffineTransform* outTransform);
void ZRPatternUnlock(ZRPattern* pattern, ZRGImageRef image);
