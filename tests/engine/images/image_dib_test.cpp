// Clipboard DIBs: the version-5 header, the rows bottom-up with each pixel word as it was, and the
// DIB of the first frame of PNG, GIF and JPEG bytes; bytes that do not decode give none.
#include <gtest/gtest.h>

#include "foundation/data.h"
#include "gif_test_support.h"
#include "image_test_support.h"
#include "images/image_codecs.h"
#include "images/image_dib.h"
#include "support/allocation_faults.h"

using namespace image_test;

namespace {

// Builds the value from single bytes, so neither the host's byte order nor the alignment of the
// address matters: 01 00 20 00 reads as 0x00200001. The casts come before the shifts because a
// byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t Read32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// A failed creation is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value; the test then goes on with whatever the holder has.
ZRAutoRef<ZRDataRef> DataOf(const Bytes& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    return data;
}

// The pixel words of a DIB's rows from the top row of the picture down.
std::vector<uint32_t> TopDownPixels(ZRDataRef dib, uint32_t width, uint32_t height)
{
    const uint8_t* pixels = ZRDataGetBytePtr(dib) + kZRImageClipboardDIBHeaderSize;
    std::vector<uint32_t> words;
    // Row 0 in memory is the bottom of the picture, so the walk starts at height - 1. The test and
    // decrement in one step let an unsigned y stop after row 0 without wrapping. Rows follow each
    // other without padding, as 32-bit pixels already end on a 4-byte border.
    for (uint32_t y = height; y-- > 0;)
        for (uint32_t x = 0; x < width; ++x)
            words.push_back(Read32(pixels + (size_t(y) * width + x) * 4));
    return words;
}

}  // namespace

TEST(ClipboardDIB, HeaderThenRowsFromTheLast)
{
    Bitmap bitmap = MakeBitmap(2, 2, {0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC});
    ZRAutoRef<ZRDataRef> dib;
    ASSERT_TRUE(ZRImageBitmapCopyAsClipboardDIB(bitmap.get(), dib.Out()));
    // 124 bytes of header and 2 x 2 pixels of 4 bytes.
    ASSERT_EQ(ZRDataGetLength(dib.Get()), 124u + 16u);
    const uint8_t* bytes = ZRDataGetBytePtr(dib.Get());
    struct Field {
        uint32_t offset;
        uint32_t value;
    };
    // Offsets and values are little-endian words. The word at 12 packs two 16-bit fields: low half
    // 1, high half 0x20 = 32. The height at 8 is positive, which in a DIB means rows from the
    // bottom up. The words from 40 to 52 are the red, green, blue and alpha masks, and they match
    // pixels written as 0xAARRGGBB.
    static constexpr Field kFields[] = {
        {0, 124},       {4, 2},       {8, 2},     {12, 0x00200001},  // planes 1, 32 bits
        {16, 0},        {20, 0},      {24, 0},    {28, 0},          {32, 0},          {36, 0},
        {40, 0xFF0000}, {44, 0xFF00}, {48, 0xFF}, {52, 0xFF000000}, {56, 0x57696E20},
    };
    for (const Field& field : kFields) {
        SCOPED_TRACE(testing::Message() << "offset " << field.offset);
        EXPECT_EQ(Read32(bytes + field.offset), field.value);
    }
    // The table covers the first 15 words, this loop the remaining 16: together 31 words, the
    // whole 124-byte header.
    for (uint32_t offset = 60; offset < 124; offset += 4)
        EXPECT_EQ(Read32(bytes + offset), 0u) << "offset " << offset;
    // The first row stored is the bitmap's second; alpha stays straight.
    const std::vector<uint32_t> stored = {Read32(bytes + 124), Read32(bytes + 128), Read32(bytes + 132),
                                          Read32(bytes + 136)};
    // Premultiplying would show here: 0x00778899 would turn into 0 and the channels of 0x80445566
    // would be halved.
    EXPECT_EQ(stored, (std::vector<uint32_t>{0x00778899, 0xFFAABBCC, 0xFF112233, 0x80445566}));
}

TEST(ClipboardDIB, RowsKeepTheirWidthWhateverTheStride)
{
    // A 3-pixel-wide copy of a wider bitmap: rows of its own stride, DIB rows of the width.
    Bitmap wide = MakeBitmap(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    // A plain copy of the struct with nothing but the width changed, so its rows still lie four
    // pixels apart. It is not held by an owner of its own; the wide bitmap must outlive it.
    ZRImageBitmap narrow = *wide;
    narrow.width = 3;
    ZRAutoRef<ZRDataRef> dib;
    ASSERT_TRUE(ZRImageBitmapCopyAsClipboardDIB(&narrow, dib.Out()));
    ASSERT_EQ(ZRDataGetLength(dib.Get()), 124u + 24u);
    // Reading on by width instead of stride would start the second row with 4, the pixel outside
    // the narrow picture.
    EXPECT_EQ(TopDownPixels(dib.Get(), 3, 2), (std::vector<uint32_t>{1, 2, 3, 5, 6, 7}));
}

TEST(ClipboardDIB, PicturesGiveTheirFirstFrame)
{
    Bitmap one = MakeBitmap(1, 1, {0xFF336699});
    Bitmap two = MakeBitmap(2, 1, {0xFFFF0000, 0x800000FF});
    Bitmap grey = MakeBitmap(8, 8, std::vector<uint32_t>(64, 0xFF808080));
    struct Case {
        const char* label;
        Bytes bytes;
        uint32_t width, height;
        std::vector<uint32_t> pixels;
        // How far NearPixel lets a pixel stray: 0 for PNG and GIF, which are lossless here, 3 for
        // JPEG, whose loss an even grey keeps small.
        int tolerance;
    };
    // Both GIF frames cover the whole canvas, so taking the last frame or a blend of the two could
    // not give red.
    const Case kCases[] = {
        {"1 x 1 PNG",
         Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(one.get(), nullptr, s, n); }),
         1,
         1,
         {0xFF336699},
         0},
        {"PNG with a half-transparent pixel",
         Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(two.get(), nullptr, s, n); }),
         2,
         1,
         {0xFFFF0000, 0x800000FF},
         0},
        {"JPEG",
         Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(grey.get(), nullptr, s, n); }), 8, 8,
         std::vector<uint32_t>(64, 0xFF808080), 3},
        {"GIF of two frames, red then green",
         WriteWithGiflib(2, 1,
                         {{0, 0, 2, 1, DISPOSAL_UNSPECIFIED, 10, NO_TRANSPARENT_COLOR, {1, 1}},
                          {0, 0, 2, 1, DISPOSAL_UNSPECIFIED, 10, NO_TRANSPARENT_COLOR, {2, 2}}}),
         2,
         1,
         {kRed, kRed},
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRAutoRef<ZRDataRef> dib;
        // The holder made by DataOf is gone once this statement ends; the DIB is read after that
        // and must stand without it.
        ASSERT_TRUE(ZRImageDataCopyAsClipboardDIB(DataOf(c.bytes).Get(), dib.Out()));
        ASSERT_EQ(ZRDataGetLength(dib.Get()), 124 + c.width * c.height * 4);
        EXPECT_EQ(Read32(ZRDataGetBytePtr(dib.Get()) + 4), c.width);
        EXPECT_EQ(Read32(ZRDataGetBytePtr(dib.Get()) + 8), c.height);
        const std::vector<uint32_t> pixels = TopDownPixels(dib.Get(), c.width, c.height);
        // The length asserted above keeps TopDownPixels within the data and makes both pixel lists
        // equally long.
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_TRUE(NearPixel(pixels[i], c.pixels[i], c.tolerance)) << i << ": " << std::hex << pixels[i];
    }
}

TEST(ClipboardDIB, BytesThatDoNotDecodeGiveNone)
{
    // From no bytes at all to a right signature with nothing decodable after it. The PNG case
    // gives its length, 8 signature bytes and 4 of text, so the string does not depend on finding
    // a terminator.
    const Bytes kCases[] = {
        {},
        BytesOf("not a picture"),
        BytesOf(std::string("\x89PNG\r\n\x1a\nrest", 12)),
        BytesOf("GIF89a"),
        BytesOf("\xFF\xD8\xFF\xE0 truncated"),
    };
    for (const Bytes& bytes : kCases) {
        SCOPED_TRACE(std::string(bytes.begin(), bytes.end()));
        ZRAutoRef<ZRDataRef> dib;
        EXPECT_FALSE(ZRImageDataCopyAsClipboardDIB(DataOf(bytes).Get(), dib.Out()));
        EXPECT_TRUE(ZRErrorIsPending());
        // Without the reset, an error left by one case would satisfy the check for a pending error
        // in the next.
        ZRErrorReset();
        EXPECT_EQ(dib.Get(), nullptr);
    }
}

TEST(ClipboardDIB, FailsCleanlyWhenMemoryRunsOut)
{
    Bitmap bitmap = MakeBitmap(3, 2, {1, 2, 3, 4, 5, 6});
    const Bytes png =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(bitmap.get(), nullptr, s, n); });
    ZRAutoRef<ZRDataRef> data = DataOf(png);
    // The bitmap, the PNG and its data are made outside the attempts, so the failures strike the
    // conversion itself. The holder lives inside the lambda: each attempt starts with an empty one
    // and releases what it got.
    ExpectCleanAllocationFailures(
        [&] {
            ZRAutoRef<ZRDataRef> dib;
            return ZRImageBitmapCopyAsClipboardDIB(bitmap.get(), dib.Out());
        },
        [] {});
    // The same for the longer path, which decodes the PNG before it builds the DIB.
    ExpectCleanAllocationFailures(
        [&] {
            ZRAutoRef<ZRDataRef> dib;
            return ZRImageDataCopyAsClipboardDIB(data.Get(), dib.Out());
        },
        [] {});
}
