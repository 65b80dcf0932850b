// Windows bitmap files: the loader (core and info headers, colour tables, uncompressed rows of 1 to
// 32 bits, run-length 4 and 8 bits, bit-field masks) and the uncompressed writer. Every field is
// little-endian. Pixels the data never sets are transparent black, and the pixel data is read from
// where the file header says it starts.
#include <cstring>

#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "storage/io_handle.h"

namespace {

// Bytes are combined one at a time, so the result depends neither on the host's byte order nor on
// alignment.
uint32_t Little16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Little32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLittle16(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void PutLittle32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// These are the numbers stored in the file, and the header word is compared with them directly.
enum Compression : uint32_t { kNone = 0, kRunLength8 = 1, kRunLength4 = 2, kBitFields = 3 };

// Splits a channel mask into a shift and the largest value the channel can hold. Mask 0x7C00 gives
// shift 10 and maximum 31, so a pixel of 0x4000 holds 16 and scales to 16 * 255 / 31 = 131.
struct MaskShift {
    uint32_t mask, shift, maximum;

    explicit MaskShift(uint32_t m) : mask(m), shift(0), maximum(1)
    {
        // An empty mask keeps maximum 1, which avoids a division by zero and makes the component
        // 0. It would also never end the loop below.
        if (m == 0)
            return;
        while (((m >> shift) & 1) == 0)
            ++shift;
        maximum = m >> shift;
    }
    // Scaled from the mask's whole width: a channel of more than eight bits keeps its high bits.
    uint32_t Component(uint32_t value) const { return uint32_t(uint64_t((value & mask) >> shift) * 255 / maximum); }
};

// LoadHeader fills the fields and leaves the stream just after the headers and masks. LoadFrames
// goes on from that position with the colour table and the pixels, so it must come second and the
// stream must not be moved in between.
class BMPLoader final : public ZRImageLoader {
public:
    explicit BMPLoader(ZRIOHandle* stream) : ZRImageLoader(stream) {}

    ZRImageFileFormat GetFormat() override { return kZRImageFormatBMP; }

protected:
    bool LoadHeader(Header* header) override;
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    bool ReadBitmapHeader();
    bool DecodeRows(ZRImageBitmap* bitmap, const uint32_t* table, uint32_t tableCount);
    bool DecodeRunLength(ZRImageBitmap* bitmap, const uint32_t* table, uint32_t tableCount);
    // Rows are normally stored from the bottom up: in a bitmap of height 3, file row 0 is image
    // row 2. The row must be below the height, or the subtraction wraps.
    uint32_t TargetRow(uint32_t row) const { return m_topDown ? row : Height() - 1 - row; }

    // Where the file header begins in the stream. The data offset counts from here, so a bitmap
    // need not start at position 0.
    uint64_t m_start = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_dataOffset = 0;
    uint32_t m_headerSize = 0;
    uint32_t m_bits = 0;
    uint32_t m_compression = 0;
    uint32_t m_colorsUsed = 0;
    uint32_t m_masks[4] = {};  // red, green, blue, alpha
    bool m_topDown = false;
    bool m_core = false;
};

// The header's own size word selects its layout. That word is already consumed when the fields are
// read, so every offset into the buffer is 4 less than the offset in the header.
bool BMPLoader::ReadBitmapHeader()
{
    uint8_t b[120];
    if (ZRIORead(b, 4, Stream()) != kZRIOStatusNormal)
        return false;
    m_headerSize = Little32(b);
    // Wider than the stored fields, so that negating a height of -2147483648 and multiplying the
    // two sizes cannot overflow.
    int64_t width, height;
    uint32_t planes;
    // The core header has unsigned 16-bit sizes and neither compression nor a colour count, so it
    // is always bottom-up and its table is full length.
    if (m_headerSize == 12) {
        if (ZRIORead(b, 8, Stream()) != kZRIOStatusNormal)
            return false;
        width = Little16(b);
        height = Little16(b + 2);
        planes = Little16(b + 4);
        m_bits = Little16(b + 6);
        m_compression = kNone;
        m_core = true;
    } else if (m_headerSize == 40 || m_headerSize == 52 || m_headerSize == 56 || m_headerSize == 108 ||
               m_headerSize == 124) {
        // Reads 36, 48 or 52 bytes, up to the last mask the header size has room for. The
        // remainder of the two longest headers, 52 or 68 bytes, is skipped further down.
        const uint32_t fields = m_headerSize > 55 ? 52 : m_headerSize - 4;
        if (ZRIORead(b, fields, Stream()) != kZRIOStatusNormal)
            return false;
        width = int32_t(Little32(b));
        height = int32_t(Little32(b + 4));
        planes = Little16(b + 8);
        m_bits = Little16(b + 10);
        m_compression = Little32(b + 12);
        m_colorsUsed = Little32(b + 28);
        if (m_headerSize > 51)
            for (int i = 0; i < 3; ++i)
                m_masks[i] = Little32(b + 36 + 4 * i);
        if (m_headerSize > 55)
            m_masks[3] = Little32(b + 48);
        if (m_headerSize > 107 && ZRIOSeekRelative(Stream(), m_headerSize - 56) != kZRIOStatusNormal)
            return false;
        // A negative height marks rows stored from the top down; its magnitude is the real height.
        if (height < 0) {
            m_topDown = true;
            height = -height;
        }
    } else {
        return false;
    }
    // A bitmap without pixels is refused too: its rows would be walked for nothing.
    if (planes != 1 || width <= 0 || height == 0 || uint64_t(width) * uint64_t(height) > kZRImageMaxPixels)
        return false;
    m_width = uint32_t(width);
    m_height = uint32_t(height);
    return true;
}

bool BMPLoader::LoadHeader(Header* header)
{
    m_start = ZRIOTell(Stream());
    uint8_t file[14];
    if (ZRIORead(file, sizeof file, Stream()) != kZRIOStatusNormal)
        return false;
    m_dataOffset = Little32(file + 10);
    if (!ReadBitmapHeader() || m_compression > kBitFields)
        return false;
    // With the 40-byte header the three colour masks follow it as separate words, and they must be
    // consumed here or they would be read as colours or pixels. Longer headers have already
    // supplied them.
    if (m_compression == kBitFields && m_headerSize == 40) {
        uint8_t masks[12];
        if (ZRIORead(masks, sizeof masks, Stream()) != kZRIOStatusNormal)
            return false;
        for (int i = 0; i < 3; ++i)
            m_masks[i] = Little32(masks + 4 * i);
    } else if (m_compression == kNone && m_bits == 16) {
        // Plain 16-bit pixels have five bits per channel, so they are given those masks and
        // decoded by the bit-field path.
        m_compression = kBitFields;
        m_masks[0] = 0x7C00;
        m_masks[1] = 0x03E0;
        m_masks[2] = 0x001F;
    }
    // Depths the decoders below cannot read are refused here rather than misread.
    const uint32_t bits = m_bits;
    bool readable;
    switch (m_compression) {
    case kNone:
        readable = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
        break;
    case kRunLength8:
        readable = bits == 8;
        break;
    case kRunLength4:
        readable = bits == 4;
        break;
    default:
        readable = bits == 8 || bits == 16 || bits == 24 || bits == 32;
        break;
    }
    if (!readable)
        return false;
    header->width = m_width;
    header->height = m_height;
    header->hotSpotX = int32_t(Little16(file + 6));
    header->hotSpotY = int32_t(Little16(file + 8));
    return true;
}

bool BMPLoader::DecodeRows(ZRImageBitmap* bitmap, const uint32_t* table, uint32_t tableCount)
{
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits; (120 + 31)
    // / 8 is 18, and clearing the low two bits gives 16.
    const uint64_t rowBytes = ((uint64_t(m_bits) * Width() + 31) / 8) & ~uint64_t(3);
    ZRImageScratch<uint8_t> row;
    if (!row.Allocate(rowBytes))
        return false;
    MaskShift red(m_masks[0]), green(m_masks[1]), blue(m_masks[2]), alpha(m_masks[3]);
    const uint32_t bytesPerPixel = m_bits / 8;
    for (uint32_t y = 0; y < Height(); ++y) {
        if (ZRIORead(row.Get(), rowBytes, Stream()) != kZRIOStatusNormal)
            return false;
        uint32_t* out = ZRImageBitmapRow(bitmap, TargetRow(y));
        const uint8_t* p = row.Get();
        if (m_compression == kBitFields) {
            for (uint32_t x = 0; x < Width(); ++x, p += bytesPerPixel) {
                uint32_t value = 0;
                for (uint32_t i = 0; i < bytesPerPixel; ++i)
                    value |= uint32_t(p[i]) << (8 * i);
                // Without an alpha mask the pixel is opaque; scaling an empty mask would have made
                // it invisible.
                const uint32_t a = m_masks[3] != 0 ? alpha.Component(value) : 255;
                out[x] = a << 24 | red.Component(value) << 16 | green.Component(value) << 8 | blue.Component(value);
            }
        } else if (m_bits <= 8) {
            for (uint32_t x = 0; x < Width(); ++x) {
                const uint64_t bit = uint64_t(x) * m_bits;
                // Pixels are packed from the high bits down. At 4 bits, pixel 2 starts at bit 8
                // and takes the high half of byte 1, and pixel 3 the low half. An index beyond the
                // table leaves the pixel as it was cleared.
                const uint32_t index = (p[bit / 8] >> (8 - m_bits - bit % 8)) & ((1u << m_bits) - 1);
                if (index < tableCount)
                    out[x] = table[index];
            }
        } else {
            // Bytes are in blue, green, red order. At 32 bits the fourth byte is stepped over and
            // not used as alpha.
            for (uint32_t x = 0; x < Width(); ++x, p += bytesPerPixel)
                out[x] = 0xFF000000 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    // Alpha read from the file may be anything, so the bitmap is examined once all its rows are in
    // place.
    if (m_compression == kBitFields && m_masks[3] != 0)
        ZRImageBitmapCheckTransparency(bitmap);
    return true;
}

// Decodes byte pairs until the end marker 0, 1. Data that runs out before the marker is a failure,
// even if all pixels have been set.
bool BMPLoader::DecodeRunLength(ZRImageBitmap* bitmap, const uint32_t* table, uint32_t tableCount)
{
    const bool four = m_compression == kRunLength4;
    uint64_t x = 0, row = 0;
    // The position advances even when the pixel is not stored, so a run past the right edge is cut
    // off rather than wrapped to the next row. All drawing goes through these bounds checks, since
    // runs and jumps may lead anywhere.
    const auto put = [&](uint32_t index) {
        if (index < tableCount && x < Width() && row < Height())
            ZRImageBitmapRow(bitmap, TargetRow(uint32_t(row)))[x] = table[index];
        ++x;
    };
    for (;;) {
        uint8_t pair[2];
        if (ZRIORead(pair, 2, Stream()) != kZRIOStatusNormal)
            return false;
        const uint32_t n = pair[0], c = pair[1];
        if (n > 0) {
            // At 4 bits the two halves of the byte alternate, high half first: the pair 05 12
            // gives 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < n; ++i)
                put(four ? ((i & 1) == 0 ? c >> 4 : c & 15) : c);
            continue;
        }
        if (c == 0) {
            x = 0;
            ++row;
        } else if (c == 1) {
            return true;
        } else if (c == 2) {
            uint8_t delta[2];
            if (ZRIORead(delta, 2, Stream()) != kZRIOStatusNormal)
                return false;
            // Moves right and down without drawing; the pixels passed over stay transparent.
            x += delta[0];
            row += delta[1];
        } else {
            // Literal pixels are padded to an even number of bytes: five take 4 bytes at 4 bits
            // and 6 bytes at 8 bits. The largest count, 255, needs 256 bytes, exactly the size of
            // the buffer.
            const uint32_t bytes = four ? (((c + 1) / 2 + 1) & ~1u) : ((c + 1) & ~1u);
            uint8_t run[256];
            if (ZRIORead(run, bytes, Stream()) != kZRIOStatusNormal)
                return false;
            for (uint32_t i = 0; i < c; ++i)
                put(four ? ((i & 1) == 0 ? run[i / 2] >> 4 : run[i / 2] & 15) : run[i]);
        }
    }
}

bool BMPLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    uint32_t table[256] = {};
    uint32_t tableCount = 0;
    if (m_bits <= 8) {
        // A colour count of zero means the full table for the depth, such as 16 entries at 4 bits.
        const uint32_t count = m_colorsUsed != 0 ? m_colorsUsed : 1u << m_bits;
        if (count > 65536)
            return false;
        const uint32_t entryBytes = m_core ? 3 : 4;
        // Entries past 256 are still read, to move the stream beyond them, but not kept.
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t entry[4];
            if (ZRIORead(entry, entryBytes, Stream()) != kZRIOStatusNormal)
                return false;
            if (i < 256)
                table[i] = 0xFF000000 | uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
        }
        // The decoders check every index against this, so a short table cannot lend colours it
        // does not have.
        tableCount = count < 256 ? count : 256;
    }
    // A file that leaves a gap before its pixels says so in its data offset.
    const uint64_t data = m_start + m_dataOffset;
    // Only a forward seek is made. When the offset is not ahead of the current position, the
    // pixels are read from directly after the table.
    if (data > ZRIOTell(Stream()) && ZRIOSeekAbsolute(Stream(), int64_t(data)) != kZRIOStatusNormal)
        return false;
    const bool runLength = m_compression == kRunLength8 || m_compression == kRunLength4;
    const uint64_t rowBytes = ((uint64_t(m_bits) * Width() + 31) / 8) & ~uint64_t(3);
    // Checked before the bitmap is allocated, so a short file with huge dimensions fails early.
    // Run-length data has no size that could be predicted from the dimensions.
    if (!runLength && !ZRImageStreamHolds(Stream(), rowBytes * Height()))
        return false;
    ZRImageBitmap* bitmap;
    // It must start out cleared, because both decoders can leave pixels unset.
    if (!ZRImageBitmapCreateCleared(Width(), Height(), &bitmap))
        return false;
    const bool decoded = m_compression == kRunLength8 || m_compression == kRunLength4
                             ? DecodeRunLength(bitmap, table, tableCount)
                             : DecodeRows(bitmap, table, tableCount);
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    // Once appended, the bitmap belongs to the frame array; until then every failure has to free
    // it here.
    if (!decoded || !ZRImageFrameArrayAppend(&frames, &count, bitmap, 0)) {
        ZRImageBitmapFree(bitmap);
        return false;
    }
    *outFrames = frames;
    *outCount = count;
    return true;
}

}  // namespace

bool ZRBMPImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<BMPLoader>(stream, outLoader);
}

// Writes a palette file when the colours can be indexed exactly and a 24-bit one otherwise. The
// byte count is set only on success, and a failed write may leave part of the file in the stream.
bool ZRImageBitmapEncodeAsBMP(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount)
{
    ZRImageIndexedBitmap* indexed = nullptr;
    uint32_t bits = 24, colors = 0;
    // Failure has two meanings: with no error pending the image simply does not fit a palette and
    // is written at 24 bits, while a pending error ends the call.
    if (ZRImageBitmapToIndexedExact(bitmap, &indexed)) {
        colors = indexed->paletteCount;
        bits = 1;
        // Finds the smallest depth that holds the colours, going 1, 2, 4, 8. Depth 2 is then
        // raised to 4, so 3 colours give 4 bits and 17 give 8.
        while ((1u << bits) < colors)
            bits *= 2;
        if (bits == 2)
            bits = 4;
    } else if (ZRErrorIsPending()) {
        return false;
    }
    const uint64_t rowBytes = ((uint64_t(bitmap->width) * bits + 31) / 8) & ~uint64_t(3);
    // The 54 bytes are the 14-byte file header and the 40-byte info header; each palette entry
    // adds 4.
    const uint64_t fileSize = 54 + 4 * uint64_t(colors) + rowBytes * bitmap->height;
    ZRImageScratch<uint8_t> row;
    if (fileSize > UINT32_MAX || bitmap->width > INT32_MAX || bitmap->height > INT32_MAX || !row.Allocate(rowBytes)) {
        ZRImageIndexedBitmapFree(indexed);
        return false;
    }
    // Fields not written below stay zero, among them the compression word, which means
    // uncompressed.
    uint8_t header[54] = {'B', 'M'};
    PutLittle32(header + 2, uint32_t(fileSize));
    PutLittle32(header + 10, 54 + 4 * colors);
    PutLittle32(header + 14, 40);
    PutLittle32(header + 18, bitmap->width);
    PutLittle32(header + 22, bitmap->height);
    PutLittle16(header + 26, 1);
    PutLittle16(header + 28, bits);
    PutLittle32(header + 34, uint32_t(rowBytes * bitmap->height));
    PutLittle32(header + 46, colors);
    bool ok = ZRIOWriteBytes(header, sizeof header, stream) == kZRIOStatusNormal;
    for (uint32_t i = 0; ok && i < colors; ++i) {
        const ZRImagePaletteEntry& entry = indexed->palette[i];
        const uint8_t quad[4] = {uint8_t(entry.blue >> 8), uint8_t(entry.green >> 8), uint8_t(entry.red >> 8), 0};
        ok = ZRIOWriteBytes(quad, 4, stream) == kZRIOStatusNormal;
    }
    // The height was stored as positive, so rows go out from the last to the first. After a failed
    // write the test of ok stops the loop.
    for (uint32_t y = bitmap->height; ok && y-- > 0;) {
        // Indices are combined into the row with OR, so bits of the row before must be gone; this
        // also zeroes the padding.
        std::memset(row.Get(), 0, size_t(rowBytes));
        if (indexed != nullptr) {
            const uint8_t* indices = indexed->data + size_t(y) * indexed->stride;
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                const uint64_t bit = uint64_t(x) * bits;
                // Mirrors the loader's packing: at 4 bits, index 0 is shifted by 4 and index 1 by
                // 0.
                row[bit / 8] |= uint8_t(indices[x] << (8 - bits - bit % 8));
            }
        } else {
            const uint32_t* pixels = ZRImageBitmapRow(bitmap, y);
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                // Stores blue, green and red; the alpha byte is dropped.
                row[x * 3] = uint8_t(pixels[x]);
                row[x * 3 + 1] = uint8_t(pixels[x] >> 8);
                row[x * 3 + 2] = uint8_t(pixels[x] >> 16);
            }
        }
        ok = ZRIOWriteBytes(row.Get(), rowBytes, stream) == kZRIOStatusNormal;
    }
    ZRImageIndexedBitmapFree(indexed);
    if (ok)
        *outByteCount = uint32_t(fileSize);
    return ok;
}
