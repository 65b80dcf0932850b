// Cursors made from images: the paint tools' brush, eraser and spray shapes kept as images with hot
// spots, and the bitmaps that platform cursors are made from, fitted to what the screen's cursors
// can show. A screen without cursors (headless) makes none, and the shapes are kept as data alone.
#pragma once
#include <cstdint>

#include "graphics/image.h"

struct ZRImageBitmap;

struct ZRImageToolCursor {
    ZRGImageRef image;  // one reference, or null
    int16_t xHot;
    int16_t yHot;
};

extern ZRImageToolCursor ZRbrushcursor;
extern ZRImageToolCursor ZRspraycursor;
extern ZRImageToolCursor ZRerasercursor;

// What the screen's cursors can show.
struct ZRImageCursorCapabilities {
    uint32_t largestSize;  // pixels on the longer side
    bool alpha;            // partial transparency
    bool color;            // more than two colours
    bool blackAndWhite;    // two-colour cursors are always black and white
};

// Clears the three shapes (at start-up), and releases their images (at shutdown).
void ZRImageCursorsInitialize();
void ZRImageCursorsFinalize();
// The shape of the brush (tool 2), eraser (7) or spray (25); null for any other tool.
const ZRImageToolCursor* ZRImageGetToolCursor(uint32_t tool);
// The bitmap a cursor is made from: the image's pixels scaled down to the largest size with the hot
// spot (integer division), alpha reduced to on and off without alpha cursors, and two colours
// without colour cursors. The caller frees *outBitmap. False with out-of-memory pending.
bool ZRImageFitCursorBitmap(const ZRImageBitmap* bitmap, int16_t xHot, int16_t yHot,
                            const ZRImageCursorCapabilities& capabilities, ZRImageBitmap** outBitmap, int16_t* outXHot,
                            int16_t* outYHot);
