// Immutable, reference-counted images and the raster descriptors that carry pixel buffers across
// the layer. An image's pixels stay at one address for its whole life, so a pixel pointer read from
// it is good while a reference is held. Counts change atomically: images may be retained and
// released on any thread; everything else happens on the main thread.
#pragma once
#include <cstdint>

extern "C" {

enum ZRGRasterFormat : uint32_t {
    kZRGRasterFormatOpaque = 0,           // 32-bit pixels whose alpha byte is ignored
    kZRGRasterFormatPremultiplied = 1,    // 32-bit premultiplied pixels
    kZRGRasterFormatUnpremultiplied = 2,  // 32-bit straight alpha; accepted on creation, never reported
    kZRGRasterFormatAlpha = 3,            // 8-bit alpha only
};

// A pixel buffer the raster does not own: rows stride bytes apart, the top row first.
struct ZRGRaster {
    ZRGRasterFormat format;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    void* pixels;
};

using ZRGImageRef = struct ZRGImageRecord*;

// Each creator hands the caller an image with one reference; false, with out-of-memory pending
// and *out untouched, when memory runs out.

// Takes over the raster's buffer (stride x height bytes from ZRMemoryNew), which the image frees
// with ZRMemoryDelete. Unpremultiplied pixels are premultiplied in place. On failure the buffer
// stays the caller's.
bool ZRGImageCreateWithRaster(const ZRGRaster* raster, ZRGImageRef* out);
// Uses the raster's buffer in place: the caller keeps it alive, and the image shows what the
// caller writes there. Unpremultiplied pixels cannot be used in place and are copied instead.
bool ZRGImageCreateWithRasterNoCopy(const ZRGRaster* raster, ZRGImageRef* out);
// Copies the pixels into rows exactly width x bytes-per-pixel long, premultiplying straight alpha.
// A row longer than a 32-bit stride can hold fails as memory running out, as does straight alpha
// given to ZRGImageCreateWithRasterNoCopy, which is copied the same way.
bool ZRGImageCreateWithRasterMutableCopy(const ZRGRaster* raster, ZRGImageRef* out);

// Null passes through.
ZRGImageRef ZRGImageRetain(ZRGImageRef image);
// Null is ignored; the last release frees the pixels the image owns.
void ZRGImageRelease(ZRGImageRef image);

bool ZRGImageIsValid(ZRGImageRef image);
// The image must not be null.
uint32_t ZRGImageGetWidth(ZRGImageRef image);
uint32_t ZRGImageGetHeight(ZRGImageRef image);
// Describes the image's own pixels, which stay the image's: format 0, 1 or 3 (never 2). False for
// a null or invalid image.
bool ZRGImageGetRaster(ZRGImageRef image, ZRGRaster* out);
// The stored (premultiplied) 32-bit word, or the alpha byte of an alpha-only image. False outside
// the image or for a null or invalid one.
bool ZRGImageGetPixel(ZRGImageRef image, uint32_t x, uint32_t y, uint32_t* out);
// True for an image made from opaque pixels.
bool ZRGImageIsOpaque(ZRGImageRef image);
// True when some pixel is neither transparent nor opaque; an alpha-only image always answers true.
bool ZRGImageHasPartialTransparency(ZRGImageRef image);
}
