// Operations on whole 32-bit bitmaps and their areas: clearing and filling, pixel access with and
// without bounds, area copies with clipping, row copies to and from caller buffers, the
// premultiplication family and one-bit masks. Area copies work on whole pixels and recompute the
// destination's transparency flags whenever either side has a mask.
#pragma once

#include <cstdint>

struct ZRImageBitmap;
struct ZRPoint;
struct ZRRectangle;

// Every byte 0; hasMask becomes true.
void ZRImageBitmapClear(ZRImageBitmap* bitmap);
// The rectangle's pixels (clipped to the bitmap) become 0; hasMask becomes true.
void ZRImageBitmapClearRect(ZRImageBitmap* bitmap, const ZRRectangle& rect);
// Every pixel becomes pixel; the flags stay.
void ZRImageBitmapFill(ZRImageBitmap* bitmap, uint32_t pixel);
// The pixel at (x, y); 0 for a null bitmap or a point outside it.
uint32_t ZRImageBitmapGetPixel(const ZRImageBitmap* bitmap, int32_t x, int32_t y);
// Stores without a test: the caller stays inside.
void ZRImageBitmapSetPixel(ZRImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t pixel);
bool ZRImageBitmapHasMask(const ZRImageBitmap* bitmap);
// hasMask, with hasAlpha in *outHasAlpha; false and nothing stored for null.
bool ZRImageBitmapGetTransparency(const ZRImageBitmap* bitmap, bool* outHasAlpha);

// Copies width x height pixels from (sx, sy) to (dx, dy). A negative coordinate is raised to 0
// without shifting the other side; the size is cut to what both bitmaps hold.
void ZRImageBitmapCopyArea(const ZRImageBitmap* source, ZRImageBitmap* destination, int32_t sx, int32_t sy,
                           int32_t dx, int32_t dy, int32_t width, int32_t height);
// Copies the source rectangle, clipped to the source, to the point, clipped to the destination.
void ZRImageBitmapBlit(ZRImageBitmap* destination, const ZRImageBitmap* source, const ZRPoint& point,
                       const ZRRectangle& sourceRect);
// Plain row copies; no clipping.
void ZRImageCopyPixelRows(void* destination, uint32_t destinationStride, const void* source, uint32_t sourceStride,
                          uint32_t width, uint32_t rows);
void ZRImageBitmapReadRect(const ZRImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t width, uint32_t rows,
                           void* buffer, uint32_t bufferStride);
// Copies the buffer into the rectangle, then recomputes the flags.
void ZRImageBitmapWriteRect(ZRImageBitmap* bitmap, const ZRRectangle& rect, const void* buffer,
                            uint32_t bufferStride);

// Multiplies the colour channels by alpha in place (alpha 0 gives 0); nothing without a mask.
void ZRImageBitmapPremultiply(ZRImageBitmap* bitmap);
// The rectangle (clipped to the bitmap) premultiplied into the buffer, offset by the clipped amount.
void ZRImageBitmapPremultiplyRectInto(const ZRImageBitmap* bitmap, int32_t x, int32_t y, int32_t width,
                                      int32_t height, void* buffer, uint32_t bufferStride);
// Divides the colour channels by alpha (c x 255 / a, kept to its channel); nothing without a mask.
void ZRImageBitmapUnpremultiply(ZRImageBitmap* bitmap);
// As above for every pixel, a channel above its alpha becoming 255.
void ZRImageBitmapUnpremultiplySaturate(ZRImageBitmap* bitmap);
// Lowers each colour channel above its alpha to the alpha; nothing without a mask.
void ZRImageBitmapClampToAlpha(ZRImageBitmap* bitmap);

// A one-bit mask of the pixels whose alpha is above threshold.
void ZRImageBitmapAlphaToMonoMask(const ZRImageBitmap* bitmap, uint8_t* mask, uint32_t maskStride, uint8_t threshold);
// A set bit makes the pixel's alpha 255, a clear bit makes it 0 and keeps the colour.
void ZRImageBitmapSetAlphaFromMonoMask(ZRImageBitmap* bitmap, const uint8_t* mask, uint32_t maskStride);
