/*
 * Checks BMP reading against files assembled byte by byte, and BMP writing by looking at the
 * encoded bytes and decoding them again. BMPFile describes a file and its Build method lays it
 * out, so that one table row can state a layout, its palette or masks and its raw pixel data. The
 * reading tests pass those bytes to Decode and compare ARGB pixels, alpha or hot spot, or expect
 * no frames for a damaged file. The writing tests start from a bitmap instead and go through
 * Encode, either to memory or to a stream that refuses.
 */
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_codecs.h"

using namespace image_test;

namespace {

// The cases fill this by position, so the order of the fields matters: inserting or moving one
// changes the meaning of every row below. The defaults describe a single uncompressed 24-bit
// pixel, still without its data.
struct BMPFile {
    int32_t width = 1;
    int32_t height = 1;
    uint32_t bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint16_t hotX = 0, hotY = 0;
    std::vector<uint32_t> table;  // 0x00RRGGBB
    std::vector<uint32_t> masks;  // after a 40-byte header
    uint32_t gap = 0;             // bytes between the table and the pixels
    Bytes data;

    // Writes the fields as they stand and checks nothing, which is what lets a case describe a
    // contradictory file. The order is headers, masks, colour table, gap, pixels.
    Bytes Build() const
    {
        Bytes bytes = {'B', 'M'};
        // The 54 bytes are the 14-byte file header and the 40-byte info header. One table entry
        // and a gap of 3 give 54 + 4 + 3 = 61.
        const uint32_t offset = 54 + uint32_t(masks.size()) * 4 + uint32_t(table.size()) * 4 + gap;
        PutLittle32(&bytes, offset + uint32_t(data.size()));
        PutLittle16(&bytes, hotX);
        PutLittle16(&bytes, hotY);
        PutLittle32(&bytes, offset);
        PutLittle32(&bytes, 40);
        PutLittle32(&bytes, uint32_t(width));
        // A negative height keeps its two's complement bits through the cast; that is how a file
        // says its rows run from the top down.
        PutLittle32(&bytes, uint32_t(height));
        PutLittle16(&bytes, 1);
        PutLittle16(&bytes, bits);
        PutLittle32(&bytes, compression);
        PutLittle32(&bytes, uint32_t(data.size()));
        PutLittle32(&bytes, 0);
        PutLittle32(&bytes, 0);
        PutLittle32(&bytes, colorsUsed);
        PutLittle32(&bytes, 0);
        for (uint32_t mask : masks)
            PutLittle32(&bytes, mask);
        for (uint32_t color : table)
            PutLittle32(&bytes, color);
        // The filler is not zero so that a reader ignoring the data offset is caught: it would
        // take 0xEE as an index beyond the one-entry table instead of index 0.
        bytes.insert(bytes.end(), gap, 0xEE);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }
};

}  // namespace

// Expected pixels are ARGB from the top left, while the files store blue first and normally the
// bottom row first. In the first case bytes 1, 2, 3 are therefore the third pixel, 0xFF030201, and
// each 6-byte row is padded to 8.
TEST(BMPImage, ReadsTheUsualLayouts)
{
    struct Case { const char* name; BMPFile file; std::vector<uint32_t> pixels; };
    // In the run-length 8 case, 3 1 paints three pixels of index 1 on the bottom row and 0 0 ends
    // it; 0 3 introduces three literal indices 0 1 1 and a padding byte, and 0 1 ends the image.
    // In the run-length 4 case, 0 2 2 0 moves two pixels right, and the skipped pixels stay clear.
    // For ten-bit channels, half scale is 512 * 255 / 1023, rounded down to 127, or 0x7F.
    const Case kCases[] = {
        {"24 bits, bottom-up", {2, 2, 24, 0, 0, 0, 0, {}, {}, 0, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"top-down", {1, -2, 24, 0, 0, 0, 0, {}, {}, 0, {1, 2, 3, 0, 4, 5, 6, 0}}, {0xFF030201, 0xFF060504}},
        {"16 bits are 5-5-5", {1, 1, 16, 0, 0, 0, 0, {}, {}, 0, {0xFF, 0x7F, 0, 0}}, {0xFFFFFFFF}},
        {"32 bits ignore the fourth byte", {1, 1, 32, 0, 0, 0, 0, {}, {}, 0, {1, 2, 3, 0x00}}, {0xFF030201}},
        {"bit fields with alpha", {1, 1, 32, 3, 0, 0, 0, {}, {0xFF0000, 0xFF00, 0xFF}, 0, {1, 2, 3, 0x40}},
         {0xFF030201}},
        // Ten bits a channel: full scale is white, half scale mid grey, not their low bytes scaled.
        {"bit fields wider than a byte",
         {2, 1, 32, 3, 0, 0, 0, {}, {0x3FF00000, 0xFFC00, 0x3FF}, 0, {0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0x02, 0x08, 0x20}},
         {0xFFFFFFFF, 0xFF7F7F7F}},
        {"1 bit with a table", {3, 1, 1, 0, 2, 0, 0, {0x000000, 0xFF0000}, {}, 0, {0xA0, 0, 0, 0}},
         {0xFFFF0000, 0xFF000000, 0xFFFF0000}},
        {"indices beyond the table stay clear", {2, 1, 4, 0, 1, 0, 0, {0x123456}, {}, 0, {0x01, 0, 0, 0}},
         {0xFF123456, 0x00000000}},
        {"the data offset is honoured", {1, 1, 8, 0, 1, 0, 0, {0x0000FF}, {}, 3, {0, 0, 0, 0}}, {0xFF0000FF}},
        {"run-length 8", {3, 2, 8, 1, 2, 0, 0, {0xFF0000, 0x00FF00}, {}, 0, {3, 1, 0, 0, 0, 3, 0, 1, 1, 0, 0, 1}},
         {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00}},
        {"run-length 4 with a delta",
         {4, 1, 4, 2, 2, 0, 0, {0xFF0000, 0x00FF00}, {}, 0, {1, 0x10, 0, 2, 2, 0, 1, 0x10, 0, 1}},
         {0xFF00FF00, 0, 0, 0xFF00FF00}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(c.file.Build());
        EXPECT_EQ(decoded.format, kZRImageFormatBMP);
        ASSERT_TRUE(decoded.frames);
        EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), c.pixels);
    }
}

// The 40-byte header has no place for an alpha mask, so Build's header is patched into a 56-byte
// one: the size at byte 14, the pixel offset at byte 10 (54 + 16 = 70), then four masks. The
// fourth byte of each pixel now counts as alpha, and the colour bytes come through unscaled.
TEST(BMPImage, BitFieldsWithAnAlphaMaskSetTheFlags)
{
    BMPFile file = {2, 1, 32, 3, 0, 0, 0, {}, {}, 0, {}};
    file.data = {1, 2, 3, 0x40, 4, 5, 6, 0xFF};
    Bytes bytes = file.Build();
    // A 56-byte header holds the alpha mask.
    Bytes header56(bytes.begin(), bytes.begin() + 54);
    header56[14] = 56;
    header56[10] = 54 + 16;
    for (uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u})
        PutLittle32(&header56, mask);
    header56.insert(header56.end(), file.data.begin(), file.data.end());
    const Decoded decoded = Decode(header56);
    ASSERT_TRUE(decoded.frames);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), (std::vector<uint32_t>{0x40030201, 0xFF060504}));
    EXPECT_TRUE(decoded.bitmaps[0]->hasAlpha);
}

TEST(BMPImage, HotSpotComesFromTheReservedFields)
{
    BMPFile file;
    file.hotX = 5;
    file.hotY = 7;
    file.data = {1, 2, 3, 0};
    const Decoded decoded = Decode(file.Build());
    EXPECT_EQ(decoded.hotSpotX, 5);
    EXPECT_EQ(decoded.hotSpotY, 7);
}

// Each row breaks one thing. Short rows supplies 3 bytes where 4 rows of 12 are needed; the
// run-length case fills its row but lacks the 0 1 end marker; INT32_MIN is a height whose
// magnitude does not fit in an int32_t.
TEST(BMPImage, DamagedFilesAreRefused)
{
    struct Case { const char* name; BMPFile file; size_t cut; };
    const Case kCases[] = {
        {"short rows", {4, 4, 24, 0, 0, 0, 0, {}, {}, 0, {1, 2, 3}}, 0},
        {"run-length without an end", {2, 1, 8, 1, 1, 0, 0, {0}, {}, 0, {2, 0}}, 0},
        {"unknown compression", {1, 1, 24, 4, 0, 0, 0, {}, {}, 0, {1, 2, 3, 0}}, 0},
        {"negative width", {-1, 1, 24, 0, 0, 0, 0, {}, {}, 0, {1, 2, 3, 0}}, 0},
        {"rows without pixels", {0, INT32_MIN, 24, 0, 0, 0, 0, {}, {}, 0, {}}, 0},
        {"huge claimed size", {100000, 100000, 24, 0, 0, 0, 0, {}, {}, 0, {1, 2, 3, 0}}, 0},
        {"colour count beyond any table", {1, 1, 8, 0, 100000, 0, 0, {}, {}, 0, {0, 0, 0, 0}}, 0},
        {"truncated header", {1, 1, 24, 0, 0, 0, 0, {}, {}, 0, {1, 2, 3, 0}}, 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.file.Build();
        // A cut of 0 leaves the file whole; otherwise it is the length kept, here 30 bytes, which
        // ends inside the info header.
        if (c.cut != 0)
            bytes.resize(c.cut);
        EXPECT_FALSE(Decode(bytes).frames);
    }
}

TEST(BMPImage, WriterChoosesTheDepthByColours)
{
    struct Case { std::vector<uint32_t> pixels; uint32_t bits; uint32_t offset; };
    const uint32_t a = 0xFF000000, b = 0xFFFFFFFF, c = 0xFF336699;
    std::vector<uint32_t> many;
    // The colours differ for each i, because i * 7 stays below 2100 and never reaches the alpha
    // byte. That makes 300 colours, more than an 8-bit table can hold.
    for (uint32_t i = 0; i < 300; ++i)
        many.push_back(0xFF000000 | i * 7);
    // The offsets show that the table holds just the colours used: 54 + 2 * 4 = 62 and 54 + 3 * 4
    // = 66, although four bits could index sixteen. At 24 bits there is no table.
    const Case kCases[] = {
        {{a, b, a}, 1, 62},
        {{a, b, c}, 4, 66},
        {many, 24, 54},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.bits);
        Bitmap bitmap = MakeBitmap(uint32_t(k.pixels.size()), 1, k.pixels);
        const Bytes bytes =
            Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsBMP(bitmap.get(), s, n); });
        EXPECT_EQ(bytes[28], k.bits);
        EXPECT_EQ(bytes[10], k.offset & 0xFF);
        // Rows are padded to whole groups of four bytes: 3 pixels at 4 bits are 12 bits, so 4
        // bytes, and 300 pixels at 24 bits are exactly 900.
        const uint32_t rowBytes = ((uint32_t(k.pixels.size()) * k.bits + 31) / 8) & ~3u;
        EXPECT_EQ(bytes.size(), k.offset + rowBytes);
        const Decoded decoded = Decode(bytes);
        ASSERT_TRUE(decoded.frames);
        EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), k.pixels);
    }
}

// The count starts at a value the writer would not produce by chance, to show that a failed write
// leaves it alone.
TEST(BMPImage, WriterReportsARefusingStream)
{
    Bitmap bitmap = MakeBitmap(1, 1, {0xFF000000});
    ZRIOHandle* stream = RefusingStream::Create();
    uint32_t count = 5;
    EXPECT_FALSE(ZRImageBitmapEncodeAsBMP(bitmap.get(), stream, &count));
    EXPECT_EQ(count, 5u);
    ZRIOHandleRelease(&stream);
}
