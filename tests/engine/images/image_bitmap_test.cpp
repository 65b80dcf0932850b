/*
 * Tests the basic bitmap type: its transparency flags, copying, premultiplying a single pixel, the
 * lossless conversion to a palette and back, and the recognition of image data by its first bytes.
 * Creation functions hand back raw pointers, which the tests wrap at once in owning types, so a
 * failed check does not leak. A conversion that does not apply returns false with no error
 * pending, while a size beyond the bound does leave an error, which the test must reset.
 */
#include "images/image_bitmap.h"

#include <gtest/gtest.h>

#include "foundation/data.h"
#include "foundation/value.h"
#include "image_test_support.h"

using namespace image_test;

TEST(ImageBitmap, TransparencyFlagsFollowThePixels)
{
    struct Case { std::vector<uint32_t> pixels; bool mask; bool alpha; };
    // The mask flag means some pixel is not fully opaque; the alpha flag means some alpha lies
    // strictly between 0 and 255. The last two cases hold a partial and a fully transparent pixel
    // in both orders, so neither may hide the other.
    const Case kCases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0xFF000000, 0x00FFFFFF}, true, false},
        {{0x00000000, 0x80FF0000}, true, true},
        {{0x80FF0000, 0x00000000}, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixels[0] << " " << c.pixels[1]);
        Bitmap bitmap = MakeBitmap(2, 1, c.pixels);
        EXPECT_EQ(bitmap->hasMask, c.mask);
        EXPECT_EQ(bitmap->hasAlpha, c.alpha);
    }
    // Rows wider than a vector, with the telling pixel anywhere: the flags do not depend on where.
    struct Placed {
        uint32_t width, height, at, pixel;
        bool mask;
        bool alpha;
    };
    // Positions are chosen at the edges. In 37 x 3, index 36 ends the first row, 74 starts the
    // third and 110 is the last pixel of all. Alphas 0x01 and 0xFE are the partial values closest
    // to transparent and opaque.
    const Placed kPlaced[] = {
        {37, 3, 0, 0xFF123456, false, false}, {37, 3, 110, 0x00123456, true, false},
        {37, 3, 36, 0x01123456, true, true},  {37, 3, 74, 0xFE123456, true, true},
        {1, 5, 4, 0x7F000000, true, true},    {64, 1, 63, 0x00000000, true, false},
    };
    for (const Placed& c : kPlaced) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.at << " " << std::hex << c.pixel);
        std::vector<uint32_t> pixels(size_t(c.width) * c.height, 0xFFABCDEF);
        pixels[c.at] = c.pixel;
        Bitmap bitmap = MakeBitmap(c.width, c.height, pixels);
        EXPECT_EQ(bitmap->hasMask, c.mask);
        EXPECT_EQ(bitmap->hasAlpha, c.alpha);
    }
    // Fully transparent pixels in an early row and partial alpha in a later one give both flags.
    std::vector<uint32_t> pixels(9, 0xFF000000);
    pixels[1] = 0;
    pixels[8] = 0x80000000;
    Bitmap bitmap = MakeBitmap(3, 3, pixels);
    EXPECT_TRUE(bitmap->hasMask);
    EXPECT_TRUE(bitmap->hasAlpha);
}

TEST(ImageBitmap, SetAlphaKeepsColoursAndSetsFlags)
{
    struct Case { uint8_t alpha; bool mask; bool partial; };
    static constexpr Case kCases[] = {{255, false, false}, {0, true, false}, {128, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.alpha));
        // The starting alpha of 0x80 sets both flags, so setting 255 has to clear both and setting
        // 0 has to clear hasAlpha.
        Bitmap bitmap = MakeBitmap(1, 1, {0x80123456});
        ZRImageBitmapSetAlpha(bitmap.get(), c.alpha);
        EXPECT_EQ(Pixels(bitmap.get())[0], uint32_t(c.alpha) << 24 | 0x123456);
        EXPECT_EQ(bitmap->hasMask, c.mask);
        EXPECT_EQ(bitmap->hasAlpha, c.partial);
    }
}

TEST(ImageBitmap, PremultiplyRoundsAndDropsTransparentColour)
{
    struct Case { uint32_t pixel; uint32_t expected; };
    // Results are rounded to the nearest value: 128 * 254 / 255 = 127.5 less a little gives 0x7F,
    // and 64 * 127 / 255 = 31.9 gives 0x20. Alpha 0 clears the colour too.
    static constexpr Case kCases[] = {
        {0x80FF0000, 0x80800000}, {0x00FFFFFF, 0}, {0xFF123456, 0xFF123456}, {0x01FFFFFF, 0x01010101},
        {0xFE808080, 0xFE7F7F7F}, {0x7F404040, 0x7F202020},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
        EXPECT_EQ(ZRImagePixelPremultiply(c.pixel), c.expected);
    }
    // Against the exact rounded x * a / 255 for every channel value and alpha, 0 and 255 included,
    // with the three channels different so that none leaks into another.
    const auto scaled = [](uint32_t v, uint32_t a) { return (v * a + 127) / 255; };
    // Adding 127 before dividing by 255 rounds to nearest, and no exact half can occur because 255
    // is odd. For v 128 and a 254 this is 32639 / 255, which gives 127.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t v = 0; v < 256; ++v) {
            const uint32_t g = 255 - v, b = v ^ 0x5A;
            const uint32_t p = ZRImagePixelPremultiply(a << 24 | v << 16 | g << 8 | b);
            ASSERT_EQ(p, a << 24 | scaled(v, a) << 16 | scaled(g, a) << 8 | scaled(b, a)) << a << " " << v;
        }
}

TEST(ImageBitmap, CopyRectRecomputesFlagsOfMaskedSources)
{
    Bitmap bitmap = MakeBitmap(3, 1, {0xFF000001, 0x80000002, 0x00000003});
    ZRImageBitmap* copy;
    // The source has a mask, but the one pixel copied is opaque, so the flags must come from the
    // copied pixels and not from the source.
    ASSERT_TRUE(ZRImageBitmapCopyRect(bitmap.get(), 0, 0, 1, 1, &copy));
    Bitmap owned(copy);
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>{0xFF000001});
    EXPECT_FALSE(copy->hasMask);
    ASSERT_TRUE(ZRImageBitmapCopyRect(bitmap.get(), 1, 0, 2, 1, &copy));
    // Until this line owned still holds the first copy, although copy already points to the
    // second. The reset frees the first and takes over the second.
    owned.reset(copy);
    EXPECT_EQ(Pixels(copy), (std::vector<uint32_t>{0x80000002, 0x00000003}));
    EXPECT_TRUE(copy->hasAlpha);
}

namespace {

// From i = 255 the product passes 24 bits, but the carry falls into the alpha byte, which is
// already full. Index 256 gives 0xFF020300, still unlike the other colours, so a count of 257
// really holds 257 colours.
std::vector<uint32_t> DistinctOpaque(uint32_t count)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < count; ++i)
        pixels.push_back(0xFF000000 | i * 0x010203);
    return pixels;
}

}  // namespace

TEST(ImageBitmap, ExactConversionHoldsAtMost256Entries)
{
    struct Case { uint32_t colors; uint32_t transparent; bool converts; uint32_t entries; };
    // Transparency takes one palette entry however many pixels use it. So 255 colours with three
    // transparent pixels fill 256 entries, while 256 colours with one transparent pixel would need
    // 257 and are refused.
    static constexpr Case kCases[] = {
        {256, 0, true, 256}, {256, 1, false, 0}, {255, 3, true, 256}, {257, 0, false, 0}, {1, 0, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.colors << " colours, " << c.transparent << " transparent");
        std::vector<uint32_t> pixels = DistinctOpaque(c.colors);
        // Inserting at position 1 puts the first transparent pixel right after the first colour,
        // which is why its palette index is expected to be 1.
        for (uint32_t i = 0; i < c.transparent; ++i)
            pixels.insert(pixels.begin() + 1, 0x00FFFFFF);
        Bitmap bitmap = MakeBitmap(uint32_t(pixels.size()), 1, pixels);
        ZRImageIndexedBitmap* indexed = nullptr;
        EXPECT_EQ(ZRImageBitmapToIndexedExact(bitmap.get(), &indexed), c.converts);
        // Too many colours is an ordinary answer and not an error, so that callers can go on to
        // another method.
        EXPECT_FALSE(ZRErrorIsPending());
        if (!c.converts)
            continue;
        Indexed owned(indexed);
        EXPECT_EQ(indexed->paletteCount, c.entries);
        // First appearance order: the transparent entry sits where the first transparent pixel was.
        if (c.transparent > 0) {
            EXPECT_EQ(indexed->transparentIndex, 1u);
            EXPECT_EQ(indexed->palette[1].red, 65535);
        }
        ZRImageBitmap* back;
        ASSERT_TRUE(ZRImageIndexedBitmapToBitmap(indexed, &back));
        Bitmap backOwned(back);
        // Converting back turns fully transparent pixels into plain 0, so their white colour bytes
        // are removed from the expectation.
        std::vector<uint32_t> expected = pixels;
        for (uint32_t& p : expected)
            if ((p >> 24) == 0)
                p = 0;
        EXPECT_EQ(Pixels(back), expected);
        EXPECT_EQ(back->hasMask, c.transparent > 0);
    }
}

TEST(ImageBitmap, ExactConversionIndexesRunsAndReturns)
{
    // t has the same colour bytes as a, so only the alpha tells them apart. In order of first
    // appearance a, t, b and c get indices 0, 1, 2 and 3, and a later return to a must find 0
    // again.
    const uint32_t a = 0xFF102030, b = 0xFF405060, c = 0xFF708090, t = 0x00102030;
    Bitmap bitmap = MakeBitmap(5, 2, {a, a, t, a, b, b, a, c, c, t});
    ZRImageIndexedBitmap* indexed = nullptr;
    ASSERT_TRUE(ZRImageBitmapToIndexedExact(bitmap.get(), &indexed));
    Indexed owned(indexed);
    EXPECT_EQ(std::vector<uint8_t>(indexed->data, indexed->data + 10),
              (std::vector<uint8_t>{0, 0, 1, 0, 2, 2, 0, 3, 3, 1}));
    EXPECT_EQ(indexed->paletteCount, 4u);
}

TEST(ImageBitmap, ExactConversionRefusesPartialAlpha)
{
    // One pixel of partial alpha is enough for refusal, because a palette entry here is either
    // opaque or fully transparent.
    Bitmap bitmap = MakeBitmap(2, 1, {0xFF000000, 0x80FFFFFF});
    ZRImageIndexedBitmap* indexed = nullptr;
    EXPECT_FALSE(ZRImageBitmapToIndexedExact(bitmap.get(), &indexed));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(ImageBitmap, IndexedColoursTakeTheHighBytes)
{
    ZRImageIndexedBitmap* indexed;
    ASSERT_TRUE(ZRImageIndexedBitmapCreate(1, 1, &indexed));
    Indexed owned(indexed);
    // Palette channels have 16 bits and the low byte is cut off, not rounded: 0x12FF gives 0x12,
    // where scaling to the nearest value would give 0x13.
    indexed->palette[0] = {0x12FF, 0x5601, 0x9A80};
    indexed->paletteCount = 1;
    ZRImageBitmap* bitmap;
    ASSERT_TRUE(ZRImageIndexedBitmapToBitmap(indexed, &bitmap));
    Bitmap bitmapOwned(bitmap);
    EXPECT_EQ(Pixels(bitmap)[0], 0xFF12569Au);
}

TEST(ImageBitmap, ClipboardSniffersAreStrict)
{
    struct Case { Bytes bytes; bool jpeg, png, gif, bmp; };
    // The JPEG check wants the fourth byte to be 0xE0 or 0xDB among these cases, and the same
    // header passes with nine bytes but not with eight. PNG needs all eight signature bytes, GIF
    // the full six with a known version, and BMP just its two letters.
    const Case kCases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0}, true, false, false, false},
        {{0xFF, 0xD8, 0xFF, 0xDB, 0, 0, 0, 0, 0}, true, false, false, false},
        {{0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0, 0, 0}, false, false, false, false},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, false, false, false, false},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, false, true, false, false},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, false, false, false, false},
        {BytesOf("GIF89a"), false, false, true, false},
        {BytesOf("GIF88a"), false, false, false, false},
        {BytesOf("GIF87"), false, false, false, false},
        {BytesOf("BM"), false, false, false, true},
        {BytesOf("B"), false, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::string(c.bytes.begin(), c.bytes.end()));
        ZRDataRef data;
        ASSERT_TRUE(ZRDataCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), &data));
        EXPECT_EQ(ZRImageDataIsJPEG(data), c.jpeg);
        EXPECT_EQ(ZRImageDataIsPNG(data), c.png);
        EXPECT_EQ(ZRImageDataIsGIF(data), c.gif);
        EXPECT_EQ(ZRImageDataIsBMP(data), c.bmp);
        ZRValueRelease(data);
    }
}

TEST(ImageBitmap, SizesBeyondTheBoundAreRefused)
{
    ZRImageBitmap* bitmap = nullptr;
    // 65536 * 65536 is 2 to the power 32, which would wrap to 0 in 32-bit arithmetic and pass for
    // a tiny bitmap.
    EXPECT_FALSE(ZRImageBitmapCreate(65536, 65536, &bitmap));
    EXPECT_TRUE(ZRErrorIsPending());
    // The pending error is cleared so that it does not carry over into a later test.
    ZRErrorReset();
}
