// The image file formats' loaders and writers. Each Create makes the loader of one format over a
// borrowed stream (false only when memory runs out). Each writer encodes a bitmap onto a stream
// and on success stores the number of bytes it wrote; it fails with false, nothing pending and the
// count untouched when the stream refuses a write, with out-of-memory pending when memory runs out.
#pragma once

#include <cstdint>

class ZRIOHandle;
class ZRImageLoader;
struct ZRImageBitmap;
struct ZRImageIndexedBitmap;
struct ZRImageMetadata;

bool ZRPNGImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
bool ZRGIFImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
bool ZRJPEGImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
bool ZRBMPImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
bool ZRNetPBMImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
bool ZRXBMImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
bool ZRXPMImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
bool ZRXWDImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);

// PNG: a palette file when the colours fit one exactly, else 8-bit RGB (no mask) or RGBA. The
// metadata (or null) gives the pHYs density.
bool ZRImageBitmapEncodeAsPNG(const ZRImageBitmap* bitmap, const ZRImageMetadata* metadata, ZRIOHandle* stream,
                              uint32_t* outByteCount);
bool ZRImageIndexedBitmapEncodeAsPNG(const ZRImageIndexedBitmap* bitmap, const ZRImageMetadata* metadata,
                                     ZRIOHandle* stream, uint32_t* outByteCount);

// GIF: one image; a bitmap whose colours do not fit a palette is quantised onto the system palette.
bool ZRImageBitmapEncodeAsGIF(const ZRImageBitmap* bitmap, ZRIOHandle* stream, bool dither, uint32_t* outByteCount);
bool ZRImageIndexedBitmapEncodeAsGIF(const ZRImageIndexedBitmap* bitmap, ZRIOHandle* stream,
                                     uint32_t* outByteCount);

// JPEG: baseline at the jpegquality setting; alpha is dropped.
bool ZRImageBitmapEncodeAsJPEG(const ZRImageBitmap* bitmap, const ZRImageMetadata* metadata, ZRIOHandle* stream,
                               uint32_t* outByteCount);

// BMP: uncompressed, indexed (1, 4 or 8 bits) when the colours fit a palette exactly, else 24 bits.
bool ZRImageBitmapEncodeAsBMP(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount);

// netpbm: the colours as a binary pixmap (P6), the transparency as a binary bitmap (P4, a bit set
// where alpha is above 0).
bool ZRImageBitmapEncodeAsPPM(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount);
bool ZRImageBitmapEncodeAsPBM(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount);
// Decodes a netpbm stream (no sniffing) into a bitmap, the mask that may accompany an imported image.
bool ZRImageDecodeMaskStream(ZRIOHandle* stream, ZRImageBitmap** outBitmap);
// Makes every pixel of bitmap whose pixel in the netpbm mask read from stream is not white
// transparent (alpha 0), and recomputes its transparency flags. False, bitmap unchanged, when the
// mask cannot be read (out-of-memory may be pending) or differs from the bitmap in size.
bool ZRImageBitmapApplyMaskStream(ZRImageBitmap* bitmap, ZRIOHandle* stream);
// Expands count packed samples of bits (1, 2 or 4) each into one byte each, working from the last
// sample so that output may start at the packed input's address.
void ZRUnpackSamples(uint8_t* output, const uint8_t* packed, uint32_t count, uint32_t bits, bool mostSignificantFirst);

// Raw pixel words with no header, in the channel order of the export format code: 18 argb,
// 19 abgr, 20 rgba, 21 bgra.
bool ZRImageBitmapEncodeAsRaw(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t formatCode,
                              uint32_t* outByteCount);
// Packed palette indices (1, 2, 4 or 8 bits, rows padded to whole bytes) with no header or
// palette; a bitmap whose colours do not fit a palette exactly fails, nothing pending.
bool ZRImageBitmapEncodeAsPackedIndex(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount);
bool ZRImageIndexedBitmapEncodeAsPackedIndex(const ZRImageIndexedBitmap* bitmap, ZRIOHandle* stream,
                                             uint32_t* outByteCount);
