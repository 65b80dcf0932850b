// Reducing 32-bit bitmaps to few colours: the web palette, median-cut palettes, the nearest-colour
// search, Floyd-Steinberg error diffusion with serpentine rows, and the flattening or dithering of
// alpha. Palettes hold 16-bit channels whose high byte is the 8-bit value; distances use high bytes.
#pragma once

#include <cstdint>

struct ZRImageBitmap;
struct ZRImageIndexedBitmap;
struct ZRImagePaletteEntry;

// What an export asks for: type 0 no palette, 1 the standard (web) palette, 2 an optimized palette
// of count colours, 3 the count colours given.
struct ZRImagePaletteSpec {
    uint32_t type;
    const ZRImagePaletteEntry* colors;
    uint32_t count;
};

// Fills palette (216 entries) with the web palette and returns 216.
uint32_t ZRImageWebPalette(ZRImagePaletteEntry* palette);
// The index of the palette entry nearest to the colour word (lowest index on ties); 0 when count is 0.
uint32_t ZRImagePaletteClosest(uint32_t color, const ZRImagePaletteEntry* palette, uint32_t count);
// Fills palette (n entries) by median cut over the pixels that are not fully transparent; entries
// beyond the colours found are black.
bool ZRImageBitmapMedianCut(const ZRImageBitmap* bitmap, uint32_t n, ZRImagePaletteEntry* palette);
// Composites partly transparent pixels over black; fully transparent pixels stay (as 0) when
// keepTransparency is set, else become opaque black.
void ZRImageBitmapFlattenAlpha(ZRImageBitmap* bitmap, bool keepTransparency);
// Reduces alpha to 0 or 255 by error diffusion, keeping the colours.
bool ZRImageBitmapDitherAlpha(ZRImageBitmap* bitmap);
// Maps every pixel to an entry of the palette (at most 256 entries); with transparent set, fully
// transparent pixels take an appended transparent entry. False, nothing pending, when that entry
// does not fit; out-of-memory pending when memory runs out.
bool ZRImageBitmapQuantizeToPalette(const ZRImageBitmap* bitmap, const ZRImagePaletteEntry* palette,
                                    uint32_t count, bool dither, bool transparent,
                                    ZRImageIndexedBitmap** outIndexed);
// An export's palette reduction: alpha flattened, a slot kept for transparency when asked, the
// palette the request asks for at the bit depth its count needs. False, nothing pending, for type 0 and
// unknown types.
bool ZRImageBitmapQuantize(const ZRImageBitmap* bitmap, const ZRImagePaletteSpec& request, bool dither,
                           bool keepTransparency, ZRImageIndexedBitmap** outIndexed);
// The exact conversion when possible, else the bitmap quantised onto the first 255 entries of the
// screen's system palette with a transparent entry for fully transparent pixels.
bool ZRImageBitmapToIndexed(const ZRImageBitmap* bitmap, bool dither, ZRImageIndexedBitmap** outIndexed);
