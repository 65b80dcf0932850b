// Bitmaps handed to and from the graphics layer: raster descriptions that share a bitmap's pixels,
// images made from a copy of them or adopting them, and the screen's colour transforms.
#pragma once

#include "graphics/image.h"

struct ZRColorTransform;
struct ZRImageBitmap;
struct ZRImageFrame;

// Describes the bitmap's pixels (shared, not copied): opaque without a mask, else premultiplied or
// straight as the caller says the pixels are.
void ZRImageBitmapGetRaster(const ZRImageBitmap* bitmap, bool premultiplied, ZRGRaster* outRaster);
// Fills a bitmap record that shares the raster's pixels; both flags say whether the raster has alpha.
void ZRImageBitmapFromRaster(const ZRGRaster& raster, ZRImageBitmap* outBitmap);
// A new graphics image of a copy of the pixels.
bool ZRImageBitmapCopyToGImage(const ZRImageBitmap* bitmap, bool premultiplied, ZRGImageRef* outImage);
// A new graphics image that adopts the frame's pixel buffer; the bitmap record is freed and the
// frame's bitmap cleared. On failure the frame and its bitmap stay as they were.
bool ZRImageBitmapMoveToGImage(ZRImageFrame* frame, bool premultiplied, ZRGImageRef* outImage);
// Passes every pixel through a colour transform the screen made; false when nothing was done.
bool ZRImageBitmapApplyColorTransform(ZRImageBitmap* bitmap, ZRColorTransform* transform);
