// The bucket's flood fill: the 4-connected region of pixels exactly equal to a key, marked in an
// 8-bit mask. There is no colour tolerance, so a neighbour that differs by one step in one channel
// bounds the region.
#pragma once

#include <cstdint>

struct ZRImageBitmap;

// Sets to 255 the mask bytes (rows maskStride bytes apart, as large as the bitmap) of the region of
// pixels equal to key that holds (x, y). Nothing happens when the seed lies outside the bitmap or
// its pixel differs from key. The whole region is always marked, however ragged; false only when
// memory for the pending spans runs out (out-of-memory pending; the mask then holds part of it).
bool ZRPaintFillSpans(const ZRImageBitmap* bitmap, uint32_t key, uint8_t* mask, uint32_t maskStride, int32_t x,
                      int32_t y);
