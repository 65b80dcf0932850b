// Device-independent bitmaps made from the engine's bitmaps: the form with a version-5 header that
// goes beside PNG, GIF and JPEG data on the clipboard, so that programs which read only bitmaps
// still get the picture. Every number is little-endian.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRImageBitmap;

// The size of the version-5 header that starts a clipboard DIB.
constexpr uint32_t kZRImageClipboardDIBHeaderSize = 124;

// The bitmap as a clipboard DIB: the 124-byte header (32 bits a pixel, no compression, the masks of
// 0xAARRGGBB words, the Windows colour space), then the rows from the last to the first, each
// pixel word as the bitmap holds it (straight alpha). *out holds a reference the caller releases;
// false with out-of-memory pending.
bool ZRImageBitmapCopyAsClipboardDIB(const ZRImageBitmap* bitmap, ZRDataRef* out);
// The clipboard DIB of the first frame of image file bytes (PNG, GIF, JPEG or any format the
// loaders read). False, with an error pending, when the bytes do not decode or memory runs out.
bool ZRImageDataCopyAsClipboardDIB(ZRDataRef image, ZRDataRef* out);
