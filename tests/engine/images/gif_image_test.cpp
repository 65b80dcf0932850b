// GIF through giflib: animations written by giflib's own encoder, composited by our reader, and
// our writer read back.
#include <gif_lib.h>

#include <gtest/gtest.h>

#include "gif_test_support.h"
#include "image_test_support.h"
#include "images/image_codecs.h"
#include "images/image_quantize.h"
#include "runtime/ui_context.h"

using namespace image_test;

// Each expected list is the full 2 by 1 canvas as shown at that frame, not just the frame's own
// rectangle. A frame's disposal takes effect after it is shown, so it is visible only in the next
// frame's pixels.
TEST(GIFImage, ComposesFramesByDisposal)
{
    constexpr int kNone = NO_TRANSPARENT_COLOR;
    struct Case { const char* label; std::vector<GifFrame> frames; std::vector<std::vector<uint32_t>> pixels; };
    // Rows give left, top, width, height, disposal, delay, transparent index and colour indices,
    // where 1 is red, 2 green and 3 blue. In the background case the green pixel is shown, then
    // cleared by disposal 2, so the last, wholly transparent frame shows red and nothing. With
    // disposal 0 the pixel under a transparent one reads as 0, whereas disposal 1 lets the red
    // through. In the last case the third frame reaches past the canvas and is not drawn, so its
    // disposal 3 must not bring back the blue or anything older.
    const Case kCases[] = {
        {"one image without a control block", {{0, 0, 2, 1, 0, 0, kNone, {1, 2}, false}}, {{kRed, kGreen}}},
        {"transparency and untouched canvas", {{0, 0, 1, 1, 0, 0, 1, {1}}}, {{0, 0}}},
        {"left in place shows through", {{0, 0, 2, 1, 1, 0, kNone, {1, 2}}, {0, 0, 2, 1, 0, 0, 3, {3, 2}}},
         {{kRed, kGreen}, {kRed, kGreen}}},
        {"no disposal clears transparent pixels", {{0, 0, 2, 1, 0, 0, kNone, {1, 2}}, {0, 0, 2, 1, 0, 0, 3, {3, 2}}},
         {{kRed, kGreen}, {0, kGreen}}},
        {"background disposal keeps the overlay",
         {{0, 0, 2, 1, 1, 0, kNone, {1, 1}}, {1, 0, 1, 1, 2, 0, kNone, {2}}, {0, 0, 2, 1, 0, 0, 3, {3, 3}}},
         {{kRed, kRed}, {kRed, kGreen}, {kRed, 0}}},
        {"restore previous",
         {{0, 0, 2, 1, 1, 0, kNone, {1, 1}}, {0, 0, 1, 1, 3, 0, kNone, {2}}, {1, 0, 1, 1, 0, 0, kNone, {3}}},
         {{kRed, kRed}, {kGreen, kRed}, {kRed, kBlue}}},
        {"frames outside the canvas are not drawn", {{0, 0, 1, 1, 1, 0, kNone, {1}}, {1, 0, 2, 1, 0, 0, kNone, {2, 2}}},
         {{kRed, 0}, {kRed, 0}}},
        {"restoring after a frame outside the canvas puts back nothing",
         {{0, 0, 2, 1, 1, 0, kNone, {1, 2}},
          {0, 0, 1, 1, 3, 0, kNone, {3}},
          {1, 0, 2, 1, 3, 0, kNone, {1, 1}},
          {0, 0, 2, 1, 0, 0, 0, {0, 0}}},
         {{kRed, kGreen}, {kBlue, kGreen}, {kRed, kGreen}, {kRed, kGreen}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Decoded decoded = Decode(WriteWithGiflib(2, 1, c.frames));
        EXPECT_EQ(decoded.format, kZRImageFormatGIF);
        ASSERT_TRUE(decoded.frames);
        ASSERT_EQ(decoded.bitmaps.size(), c.pixels.size());
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(Pixels(decoded.bitmaps[i].get()), c.pixels[i]) << "frame " << i;
    }
}

TEST(GIFImage, FrameCountNeedsEveryFrameAndDelaysAreMilliseconds)
{
    std::vector<GifFrame> frames;
    // A GIF counts delays in hundredths of a second, so 7 must come back as 70 milliseconds. The
    // indices cycle through 0 to 3, which makes frame 3 blue.
    for (int i = 0; i < 10; ++i)
        frames.push_back({0, 0, 1, 1, 0, 7, NO_TRANSPARENT_COLOR, {uint8_t(i % 4)}});
    const Bytes bytes = WriteWithGiflib(1, 1, frames);
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRImageLoader* loader;
    ASSERT_TRUE(ZRImageLoaderCreate(stream, &loader));
    uint32_t width, height;
    ASSERT_TRUE(loader->GetGeometry(&width, &height));
    uint32_t count = 0;
    // The count is asked for before any frames are fetched, so the loader has to find all ten by
    // itself.
    ASSERT_TRUE(loader->GetFrameCount(&count));
    EXPECT_EQ(count, 10u);
    ZRImageFrame* decoded;
    ASSERT_TRUE(loader->GetFrames(&decoded, &count));
    EXPECT_EQ(decoded[9].duration, 70u);
    EXPECT_EQ(Pixels(decoded[3].bitmap)[0], kBlue);
    // The frames' pixels are read before the loader is freed, and the stream goes after the loader
    // that reads from it.
    ZRImageLoaderFree(loader);
    ZRIOHandleRelease(&stream);
}

TEST(GIFImage, DamagedFilesFailCleanly)
{
    std::vector<GifFrame> frames = {{0, 0, 2, 1, 0, 0, NO_TRANSPARENT_COLOR, {1, 2}}};
    const Bytes good = WriteWithGiflib(2, 1, frames);
    // The cuts start right after the six-byte signature and stop at least two bytes short of the
    // full length. A file that lacks only its final trailer byte is therefore not among those that
    // must fail.
    for (size_t cut = 6; cut + 1 < good.size(); cut += 3) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + cut)).frames);
    }
    // A logical screen no bitmap may have.
    Bytes huge = good;
    // Bytes 6 to 9 are the screen's width and height, so both become 65535. This must fail at the
    // header already, not only when frames are decoded.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_FALSE(Decode(huge).header);
}

TEST(GIFImage, AFileWithoutAnyColourMapReadsAsTransparentBlack)
{
    std::vector<GifFrame> frames = {{0, 0, 2, 1, 0, 0, NO_TRANSPARENT_COLOR, {1, 2}}};
    Bytes bytes = WriteWithGiflib(2, 1, frames);
    // The screen descriptor's flag byte says a global map of four entries follows it; the frame
    // has no map of its own. Taking the map out leaves indices that nothing gives a colour.
    ASSERT_EQ(bytes[10] & 0x87, 0x81);
    // Bit 0x80 announces the global map and the low three bits give its size, so both are cleared
    // together. The map itself starts at byte 13, after the signature and the 7-byte screen
    // descriptor, and takes 4 * 3 bytes; leaving it in would put colour bytes where the next block
    // is expected.
    bytes[10] = uint8_t(bytes[10] & ~0x87);
    bytes.erase(bytes.begin() + 13, bytes.begin() + 13 + 4 * 3);
    const Decoded decoded = Decode(bytes);
    ASSERT_TRUE(decoded.frames);
    ASSERT_EQ(decoded.bitmaps.size(), 1u);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), (std::vector<uint32_t>{0, 0}));
}

TEST(GIFImage, WriterTableAndTransparency)
{
    ZRImageIndexedBitmap* indexed;
    ASSERT_TRUE(ZRImageIndexedBitmapCreate(3, 1, &indexed));
    Indexed owned(indexed);
    indexed->palette[0] = {0xFFFF, 0, 0};
    indexed->palette[1] = {0, 0xFFFF, 0};
    indexed->palette[2] = {0, 0, 0xFFFF};
    indexed->paletteCount = 3;
    // The indices run backwards through the palette, so the pixels come out blue, green, red only
    // if each index is looked up in the table.
    indexed->data[0] = 2;
    indexed->data[1] = 1;
    indexed->data[2] = 0;
    const Bytes plain =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageIndexedBitmapEncodeAsGIF(indexed, s, n); });
    // The screen descriptor's packed byte: a global table of 2^(1+1) entries, the last one black.
    EXPECT_EQ(plain[10] & 7, 1);
    // Three colours do not fill a table, whose size is a power of two, so a fourth entry is
    // written. It sits after the three real ones, at bytes 22 to 24.
    EXPECT_EQ(Bytes(plain.begin() + 13 + 9, plain.begin() + 13 + 12), (Bytes{0, 0, 0}));
    const Decoded decoded = Decode(plain);
    ASSERT_TRUE(decoded.frames);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), (std::vector<uint32_t>{kBlue, kGreen, kRed}));
    EXPECT_EQ(plain[13 + 12], 0x2C);  // no extension before the image

    indexed->transparentIndex = 1;
    const Bytes transparent =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageIndexedBitmapEncodeAsGIF(indexed, s, n); });
    // One control extension, right after the colour table and before the image descriptor.
    const size_t afterTable = 13 + 12;
    // The control extension takes eight bytes: introducer 0x21, label 0xF9, a size byte, four
    // bytes of data and a terminator. The image descriptor's 0x2C therefore follows at afterTable
    // + 8.
    EXPECT_EQ(transparent[afterTable], 0x21);
    EXPECT_EQ(transparent[afterTable + 1], 0xF9);
    EXPECT_EQ(transparent[afterTable + 8], 0x2C);
    const Decoded withHole = Decode(transparent);
    ASSERT_TRUE(withHole.frames);
    // Index 1 was green and now reads as a clear pixel. A GIF pixel is either there or not, so the
    // bitmap reports a mask and no alpha.
    EXPECT_EQ(Pixels(withHole.bitmaps[0].get()), (std::vector<uint32_t>{kBlue, 0, kRed}));
    EXPECT_TRUE(withHole.bitmaps[0]->hasMask);
    EXPECT_FALSE(withHole.bitmaps[0]->hasAlpha);
}

TEST(GIFImage, ManyColoursGoThroughTheSystemPalette)
{
    ZRUIContext screen;
    ZRscreen = &screen;
    std::vector<uint32_t> pixels;
    // The product wraps at 32 bits and the shift leaves 24, so the colour cannot disturb the alpha
    // byte: i = 1 gives 0x9E3779. The pixels have far more colours than the 256 a GIF table can
    // hold, and pixel 5 alone is clear.
    for (uint32_t i = 0; i < 1024; ++i)
        pixels.push_back(i == 5 ? 0 : 0xFF000000 | (i * 2654435761u >> 8));
    Bitmap bitmap = MakeBitmap(32, 32, pixels);
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        const Bytes bytes =
            Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsGIF(bitmap.get(), s, dither, n); });
        const Decoded decoded = Decode(bytes);
        ASSERT_TRUE(decoded.frames);
        // The other colours are only approximated by the palette, so just the clear pixel is
        // compared exactly. It has to stay clear with dithering too.
        EXPECT_EQ(Pixels(decoded.bitmaps[0].get())[5], 0u);
        EXPECT_TRUE(decoded.bitmaps[0]->hasMask);
    }
    ZRscreen = nullptr;
}

// As with a refused BMP, the call returns false and the count keeps the value it had before.
TEST(GIFImage, WriterReportsARefusingStream)
{
    Bitmap bitmap = MakeBitmap(2, 1, {kRed, kGreen});
    ZRIOHandle* stream = RefusingStream::Create();
    uint32_t count = 3;
    EXPECT_FALSE(ZRImageBitmapEncodeAsGIF(bitmap.get(), stream, false, &count));
    EXPECT_EQ(count, 3u);
    ZRIOHandleRelease(&stream);
}
