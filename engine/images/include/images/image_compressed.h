// Stored image data: the record an image keeps its contents in (the bytes of a GIF, JPEG or PNG
// file, a compiled drawing, or the engine's own run-length planes), the turning of a bitmap into
// such a record by the paintcompression setting, the run-length coder, and the export dispatch from
// a format code and an optional palette to the format writers.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRIOHandle;
struct ZRImageBitmap;
struct ZRImageFrame;
struct ZRImageIndexedBitmap;
struct ZRImageMetadata;
struct ZRImagePaletteEntry;
struct ZRImagePaletteSpec;

enum ZRImageCompression : uint32_t {
    kZRImageCompressionRLE = 0,
    kZRImageCompressionGIF = 0x20000,
    kZRImageCompressionJPEG = 0x40000,
    kZRImageCompressionPNG = 0x60000,
    kZRImageCompressionDrawing = 0x400000,
};

// Allocated zero-filled and owned by one holder. Run-length records hold planeCount plane slots
// (some may be empty), colorCount of them in use.
struct ZRImageCompressedBitmap {
    uint32_t compression;
    uint8_t* data;
    uint32_t dataSize;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    ZRImagePaletteEntry* colors;
    uint32_t colorCount;
    uint8_t* mask;
    uint32_t maskSize;
    uint8_t** planes;
    uint32_t* planeSizes;
    uint32_t planeCount;
};

bool ZRImageCompressedBitmapCreate(uint32_t compression, ZRImageCompressedBitmap** outRecord);
// A deep copy; false with out-of-memory pending and nothing made.
bool ZRImageCompressedBitmapCopy(const ZRImageCompressedBitmap* record, ZRImageCompressedBitmap** outCopy);
// Frees the record and everything it holds; null is ignored.
void ZRImageCompressedBitmapFree(ZRImageCompressedBitmap* record);

// The bitmap as stored data by the paintcompression setting: run-length planes when the setting
// says so and no pixel is partly transparent, else the bytes of a GIF, JPEG or PNG file.
bool ZRImageBitmapCompress(const ZRImageBitmap* bitmap, bool dither, ZRImageCompressedBitmap** outRecord);
// The bitmap as the bytes of a PNG file.
bool ZRImageBitmapEncodePNG(const ZRImageBitmap* bitmap, ZRDataRef* outData);
// Writes the bitmap in the export format code (4 GIF, 5 JPEG, 7 PNG, 18 to 21 raw, 26 packed
// indices, 27 BMP, anything else PPM), reduced to the palette when one is given, and its mask as
// PBM to maskStream when one is given. False, nothing pending, when a writer fails.
bool ZRImageBitmapExport(const ZRImageBitmap* bitmap, uint32_t format, const ZRImagePaletteSpec* palette, bool dither,
                         const ZRImageMetadata* metadata, ZRIOHandle* stream, ZRIOHandle* maskStream);
// Whether the export code writes raw pixels (17 to 21 and 26).
bool ZRImageExportFormatIsRaw(uint32_t format);
// The export's metadata from a script's array: the density when the array's "density" element is a
// number, else no density. Always true.
bool ZRImageMetadataFromArray(ZRExecContext& context, ZRArrayRef array, ZRImageMetadata* outMetadata);
// The colours of the lines of text (names or "r,g,b"), as the screen reads colours. *outColors is
// foundation memory the caller frees. False, nothing pending, for empty text or a line that is no
// colour.
bool ZRImageParseColorList(ZRStringRef text, ZRImagePaletteEntry** outColors, uint32_t* outCount);

// --- Run-length planes

// The bitmap as run-length data: indices or colour planes when its colours fit a palette exactly,
// else pixel words with a one-bit mask of the pixels that are not fully transparent.
bool ZRImageBitmapCompressRLE(const ZRImageBitmap* bitmap, ZRImageCompressedBitmap** outRecord);
bool ZRImageIndexedBitmapCompressRLE(const ZRImageIndexedBitmap* bitmap, ZRImageCompressedBitmap** outRecord);
// Decodes a run-length record into outFrame->bitmap. False, nothing pending, for damaged data.
bool ZRImageCompressedBitmapDecodeRLE(const ZRImageCompressedBitmap* record, ZRImageFrame* outFrame);
// Sets the pixels whose bit is set in the plane (rows of rowBytes, most significant bit first) to color.
void ZRImageBitmapPaintPlane(ZRImageBitmap* bitmap, const uint8_t* plane, uint32_t rowBytes, uint32_t color);
// Bytes of one plane row for a width: whole bytes padded to a multiple of 4.
inline uint32_t ZRImagePlaneRowBytes(uint32_t width)
{
    return ((width + 7) / 8 + 3) & ~3u;
}
// The run-length coding of bytes (units of one byte) and of pixel words (units of four bytes, big-
// endian). *outBytes is foundation memory the caller frees.
bool ZRImageRLEEncodeBytes(const uint8_t* input, uint32_t length, uint8_t** outBytes, uint32_t* outLength);
bool ZRImageRLEEncodeWords(const uint32_t* input, uint32_t count, uint8_t** outBytes, uint32_t* outLength);
// Decodes into output; false when a count overruns the output or a unit is missing from the input.
// *outWritten says how much of the output was filled.
bool ZRImageRLEDecodeBytes(const uint8_t* input, uint32_t length, uint8_t* output, uint32_t capacity,
                           uint32_t* outWritten);
bool ZRImageRLEDecodeWords(const uint8_t* input, uint32_t length, uint32_t* output, uint32_t capacity,
                           uint32_t* outWritten);
