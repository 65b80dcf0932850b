// X window dumps (file version 7): a header of 25 big-endian words, the window name, a colour map
// of up to 256 entries and the pixel rows. Unrecognised data is tried here too and refused by the
// version check. Rows too short for their pixels are refused, colour indices beyond the map read as
// black, and the rows are read only when the stream holds them.
#include <cstring>

#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "objects/bit_mask.h"
#include "storage/io_handle.h"

namespace {

// The values are word positions in the file, so their order must not change. The three masks have
// to stay adjacent, as LoadFrames reaches them by adding 0 to 2 to kRedMask. Words 20 to 24 are
// read but have no name here.
enum Field : uint32_t {
    kHeaderSize, kFileVersion, kPixmapFormat, kPixmapDepth, kPixmapWidth, kPixmapHeight, kXOffset, kByteOrder,
    kBitmapUnit, kBitmapBitOrder, kBitmapPad, kBitsPerPixel, kBytesPerLine, kVisualClass, kRedMask, kGreenMask,
    kBlueMask, kBitsPerRGB, kColorMapEntries, kColorCount, kFieldCount = 25,
};

// Builds the value byte by byte, so it works on machines of either byte order: 00 00 00 07 gives
// 7.
uint32_t Big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class XWDLoader final : public ZRImageLoader {
public:
    explicit XWDLoader(ZRIOHandle* stream) : ZRImageLoader(stream) {}

    ZRImageFileFormat GetFormat() override { return kZRImageFormatXWD; }

protected:
    bool LoadHeader(Header* header) override;
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    // Filled by LoadHeader and consulted again by LoadFrames, which takes the row size, depth and
    // masks from it.
    uint32_t m_fields[kFieldCount] = {};
};

bool XWDLoader::LoadHeader(Header* header)
{
    uint8_t bytes[kFieldCount * 4];
    if (ZRIORead(bytes, sizeof bytes, Stream()) != kZRIOStatusNormal)
        return false;
    for (uint32_t i = 0; i < kFieldCount; ++i)
        m_fields[i] = Big32(bytes + i * 4);
    // The header size counts the 25 words and the name. A size below 100 wraps to a very large
    // number, so 96 gives 4294967292, and the limit of 256 then refuses it.
    const uint32_t nameLength = m_fields[kHeaderSize] - 100;
    // Holding the colour count to 256 here keeps the map in LoadFrames from being written past its
    // end.
    if (m_fields[kFileVersion] != 7 || m_fields[kColorCount] > 256 || nameLength > 256)
        return false;
    // One byte more than the longest name accepted, for the terminator added below.
    char name[257];
    if (ZRIORead(name, nameLength, Stream()) != kZRIOStatusNormal)
        return false;
    name[nameLength] = '\0';
    // A dump without pixels is refused too: its rows would be walked for nothing.
    const uint32_t width = m_fields[kPixmapWidth], height = m_fields[kPixmapHeight];
    if (width == 0 || height == 0 || uint64_t(width) * height > kZRImageMaxPixels)
        return false;
    if (!ZRStringCreateWithCString(name, header->name.Out()))
        return false;
    header->width = width;
    header->height = height;
    return true;
}

bool XWDLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    uint32_t map[256] = {};
    for (uint32_t i = 0; i < m_fields[kColorCount]; ++i) {
        // Each entry has 12 bytes with 16-bit big-endian red, green and blue at offsets 4, 6 and
        // 8; taking those bytes keeps the high half. Entries are stored by their place in the
        // file.
        uint8_t entry[12];
        if (ZRIORead(entry, sizeof entry, Stream()) != kZRIOStatusNormal)
            return false;
        map[i] = 0xFF000000 | uint32_t(entry[4]) << 16 | uint32_t(entry[6]) << 8 | entry[8];
    }
    const uint32_t bits = m_fields[kBitsPerPixel], width = Width(), height = Height();
    // The fewest bytes a row can have: for 10 pixels, 2 at one bit and 5 at four bits. Depths not
    // listed count four bytes per pixel, matching the default case of the pixel switch, which
    // reads up to the fourth byte.
    const uint64_t needed = bits == 1 ? (uint64_t(width) + 7) / 8
                            : bits == 4 ? (uint64_t(width) + 1) / 2
                            : bits == 8 ? width
                            : bits == 16 ? uint64_t(width) * 2
                                         : uint64_t(width) * 4;
    const uint64_t bytesPerLine = m_fields[kBytesPerLine];
    // From here on, each offset computed within a row stays inside that row.
    if (bytesPerLine < needed)
        return false;
    uint64_t size = uint64_t(height) * bytesPerLine;
    if (bits == 1) {
        // A plane per bit of depth is stored. Without planes, or with so many that the size
        // passes 64 bits, there would be no bytes under the rows read below.
        const uint64_t planes = m_fields[kPixmapDepth] == 24 ? 32 : m_fields[kPixmapDepth];
        if (planes == 0 || size > UINT64_MAX / planes)
            return false;
        size *= planes;
    }
    const uint64_t position = ZRIOTell(Stream()), length = ZRIOGetLength(Stream());
    // Compared before the allocation, so the header's numbers alone cannot reserve more memory
    // than the stream can fill.
    if (size > (length > position ? length - position : 0))
        return false;
    ZRImageScratch<uint8_t> data;
    if (!data.Allocate(size) || ZRIORead(data.Get(), size, Stream()) != kZRIOStatusNormal)
        return false;
    uint32_t shift[3] = {}, width3[3] = {};
    for (int c = 0; c < 3; ++c) {
        ZRMaskGetShiftAndBits(m_fields[kRedMask + c], &shift[c], &width3[c]);
        // Held to 8 so that the left shift by 8 - width3 below cannot become negative and wrap.
        if (width3[c] > 8)
            width3[c] = 8;
    }
    ZRImageBitmap* bitmap;
    if (!ZRImageBitmapCreate(width, height, &bitmap))
        return false;
    bitmap->hasMask = false;
    bitmap->hasAlpha = false;
    // Walks height rows from the start of the data, so for one-bit images with several planes the
    // pixels come from the first plane.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data.Get() + y * bytesPerLine;
        uint32_t* out = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t pixel;
            switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit of its byte.
                pixel = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 0xFFFFFFFF : 0xFF000000;
                break;
            case 4:
                // Even pixels take the low half of the byte: 0x21 gives index 1 and then 2. The OR
                // makes map slots that were never filled, still 0, opaque black.
                pixel = map[(x % 2 == 0 ? row[x / 2] : row[x / 2] >> 4) & 15] | 0xFF000000;
                break;
            case 8:
                pixel = map[row[x]] | 0xFF000000;
                break;
            case 16: {
                // The low byte comes first in the row.
                const uint32_t value = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
                pixel = 0xFF000000;
                for (int c = 0; c < 3; ++c) {
                    // Moves the masked bits down and then up to the top of a byte. With a red mask
                    // of 0xF800 the shift is 11 and the width 5, so full red becomes 31 << 3 =
                    // 248. A shift of 32 or more would be undefined in C++, so such a channel
                    // reads as 0.
                    const uint32_t component =
                        shift[c] >= 32 ? 0 : ((value & m_fields[kRedMask + c]) >> shift[c]) << (8 - width3[c]);
                    // Red, green and blue go to bits 16, 8 and 0 as c runs from 0 to 2.
                    pixel |= (component & 0xFF) << (16 - 8 * c);
                }
                break;
            }
            case 32:
                // Here red is the first byte of the pixel, while the default case finds red in the
                // fourth byte and blue in the second.
                pixel = 0xFF000000 | uint32_t(row[x * 4]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4 + 2];
                break;
            default:
                pixel = 0xFF000000 | uint32_t(row[x * 4 + 3]) << 16 | uint32_t(row[x * 4 + 2]) << 8 | row[x * 4 + 1];
                break;
            }
            out[x] = pixel;
        }
    }
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    // On success the frame array owns the bitmap; on failure it is still owned here and must be
    // freed.
    if (!ZRImageFrameArrayAppend(&frames, &count, bitmap, 0)) {
        ZRImageBitmapFree(bitmap);
        return false;
    }
    *outFrames = frames;
    *outCount = count;
    return true;
}

}  // namespace

bool ZRXWDImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<XWDLoader>(stream, outLoader);
}
