// Headerless pixel writers: four bytes per pixel in one of four channel orders, or palette indices
// packed at the fewest bits per index that the palette needs.
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "storage/io_handle.h"

// Writes rows from the top with no padding between them. If a write fails, earlier rows are
// already in the stream and outByteCount is left alone.
bool ZRImageBitmapEncodeAsRaw(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t formatCode,
                              uint32_t* outByteCount)
{
    // Bit positions of the channels to write, first byte first, for codes 18 to 21.
    static constexpr uint8_t kOrders[4][4] = {
        {24, 16, 8, 0},  // argb
        {24, 0, 8, 16},  // abgr
        {16, 8, 0, 24},  // rgba
        {0, 8, 16, 24},  // bgra
    };
    if (formatCode < 18 || formatCode > 21)
        return false;
    // Code 20 selects {16, 8, 0, 24}, so the pixel 0x80FF0000 is written as FF 00 00 80. Shifting
    // the value makes the result independent of the machine's byte order.
    const uint8_t* order = kOrders[formatCode - 18];
    ZRImageScratch<uint8_t> row;
    if (!row.Allocate(uint64_t(bitmap->width) * 4))
        return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* pixels = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            for (int i = 0; i < 4; ++i)
                row[size_t(x) * 4 + i] = uint8_t(pixels[x] >> order[i]);
        if (ZRIOWriteBytes(row.Get(), uint64_t(bitmap->width) * 4, stream) != kZRIOStatusNormal)
            return false;
    }
    *outByteCount = bitmap->width * 4 * bitmap->height;
    return true;
}

bool ZRImageIndexedBitmapEncodeAsPackedIndex(const ZRImageIndexedBitmap* bitmap, ZRIOHandle* stream,
                                             uint32_t* outByteCount)
{
    // Doubling gives 1, 2, 4 or 8 bits for up to 256 colours, so an index never crosses a byte
    // boundary. Five colours need 4 bits: 2 and 4 are too few values, 16 is enough.
    uint32_t bits = 1;
    while ((1u << bits) < bitmap->paletteCount)
        bits *= 2;
    // Rounded up to whole bytes: 5 pixels of 2 bits are 10 bits, stored in 2 bytes.
    const uint64_t rowBytes = (uint64_t(bits) * bitmap->width + 7) / 8;
    ZRImageScratch<uint8_t> row;
    if (!row.Allocate(rowBytes))
        return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* indices = bitmap->data + size_t(y) * bitmap->stride;
        // The indices are ORed in, so bits of the previous row must be cleared first.
        for (uint64_t i = 0; i < rowBytes; ++i)
            row[i] = 0;
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            const uint64_t bit = uint64_t(x) * bits;
            // The leftmost pixel takes the highest bits. With 2 bits, pixel 1 starts at bit 2 and
            // is shifted left by 8 - 2 - 2 = 4.
            row[bit / 8] |= uint8_t(indices[x] << (8 - bits - bit % 8));
        }
        if (ZRIOWriteBytes(row.Get(), rowBytes, stream) != kZRIOStatusNormal)
            return false;
    }
    *outByteCount = uint32_t(rowBytes * bitmap->height);
    return true;
}

bool ZRImageBitmapEncodeAsPackedIndex(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount)
{
    ZRImageIndexedBitmap* indexed;
    // There is no fallback here: a bitmap that has no exact palette form is refused before a byte
    // is written.
    if (!ZRImageBitmapToIndexedExact(bitmap, &indexed))
        return false;
    const bool written = ZRImageIndexedBitmapEncodeAsPackedIndex(indexed, stream, outByteCount);
    ZRImageIndexedBitmapFree(indexed);
    return written;
}
