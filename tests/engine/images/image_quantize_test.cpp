/*
 * Checks the reduction of 32-bit pictures to indexed ones. A palette is fixed, supplied or
 * computed by median cut; then pixels are mapped to their closest entries, with or without
 * dithering, and transparent pixels may get an index of their own. Separate tests cover the steps
 * that turn partial alpha into whole alpha. Palette channels have 16 bits and pixel channels 8,
 * hence the factor 257, which takes 255 to 65535. Results come back as bitmaps that the caller
 * must free.
 */
#include "images/image_quantize.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image_test_support.h"

using namespace image_test;

TEST(ImageQuantize, WebPaletteRunsFromWhiteToBlack)
{
    // Six levels per channel, 6 x 6 x 6 = 216, falling in steps of 51. Blue changes fastest, so
    // entry 1 lowers blue to 204, and green follows at entry 6.
    ZRImagePaletteEntry palette[216];
    ASSERT_EQ(ZRImageWebPalette(palette), 216u);
    EXPECT_EQ(palette[0].red, 65535);
    EXPECT_EQ(palette[1].blue, 204 * 257);
    EXPECT_EQ(palette[6].green, 204 * 257);
    // The OR is zero when red, green and blue are all zero.
    EXPECT_EQ(palette[215].red | palette[215].green | palette[215].blue, 0);
}

TEST(ImageQuantize, ClosestPrefersTheLowerIndexOnTies)
{
    // 0xFF0A0000 is 10 away from entries 0, 1 and 3, and index 0 wins. 0xFF140A00 is 10 away from
    // entries 1 and 3, and index 1 wins. One step more red, 0xFF0B0000, breaks the first tie in
    // favour of entry 1.
    const ZRImagePaletteEntry palette[] = {{0, 0, 0}, {20 * 257, 0, 0}, {0, 20 * 257, 0}, {10 * 257, 10 * 257, 0}};
    struct Case { uint32_t color; uint32_t index; };
    static constexpr Case kCases[] = {
        {0xFF000000, 0}, {0xFF0A0000, 0}, {0xFF0B0000, 1}, {0xFF000B00, 2}, {0xFF0A0A00, 3}, {0xFF140A00, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        EXPECT_EQ(ZRImagePaletteClosest(c.color, palette, 4), c.index);
    }
    // An empty palette also answers 0, so a caller must check the count before using the index.
    EXPECT_EQ(ZRImagePaletteClosest(0xFFFFFFFF, palette, 0), 0u);
}

// Mapping a picture onto a palette answers, for every pixel, what the plain search over the whole
// palette answers: palettes of one entry, near duplicates and exact duplicates (ties), entries on
// cell borders, the web palette and a full one of 256, over colours spread through the cube.
TEST(ImageQuantize, MappingAgreesWithTheFullSearch)
{
    // The constant seed gives the same palettes and pixels on every run, so a mismatch can be
    // reproduced.
    std::mt19937 random(7);
    const auto channel = [&random] { return uint16_t((random() & 0xFF) * 257); };
    std::vector<std::vector<ZRImagePaletteEntry>> palettes;
    palettes.push_back({{100 * 257, 100 * 257, 100 * 257}});
    // Entry 1 repeats entry 0 and entry 5 repeats entry 2, so the mapping must not answer 1 or 5.
    // Entries 2 and 3 are one step apart in each channel, on either side of 16 or 32.
    palettes.push_back({{0, 0, 0},
                        {0, 0, 0},
                        {15 * 257, 16 * 257, 31 * 257},
                        {16 * 257, 15 * 257, 32 * 257},
                        {255 * 257, 255 * 257, 255 * 257},
                        {15 * 257, 16 * 257, 31 * 257}});
    std::vector<ZRImagePaletteEntry> web(216);
    ZRImageWebPalette(web.data());
    palettes.push_back(web);
    for (uint32_t size : {7u, 256u}) {
        std::vector<ZRImagePaletteEntry> palette;
        // Every fifth entry repeats an earlier one: entry 4 copies entry 2, entry 9 copies entry
        // 4. As i / 2 is below i, the source is already there.
        for (uint32_t i = 0; i < size; ++i)
            palette.push_back(i % 5 == 4 ? palette[i / 2] : ZRImagePaletteEntry{channel(), channel(), channel()});
        palettes.push_back(palette);
    }
    std::vector<uint32_t> pixels(64 * 64);
    for (uint32_t& pixel : pixels)
        pixel = 0xFF000000 | (random() & 0xFFFFFF);
    Bitmap bitmap = MakeBitmap(64, 64, pixels);
    for (const auto& palette : palettes) {
        SCOPED_TRACE(testing::Message() << palette.size() << " entries");
        ZRImageIndexedBitmap* indexed;
        // Dithering is off, since carried error would change the colours being looked up and the
        // plain search would no longer be comparable.
        ASSERT_TRUE(ZRImageBitmapQuantizeToPalette(bitmap.get(), palette.data(), uint32_t(palette.size()), false, false,
                                                   &indexed));
        // Counting gives one failure with a number instead of up to 4096 messages.
        uint32_t differ = 0;
        for (uint32_t i = 0; i < pixels.size(); ++i)
            differ += indexed->data[i] != ZRImagePaletteClosest(pixels[i], palette.data(), uint32_t(palette.size()));
        EXPECT_EQ(differ, 0u);
        ZRImageIndexedBitmapFree(indexed);
    }
}

TEST(ImageQuantize, StandardPaletteKeepsASlotForTransparency)
{
    Bitmap opaque = MakeBitmap(2, 1, {0xFFFF0000, 0xFF0000FF});
    Bitmap holed = MakeBitmap(2, 1, {0xFFFF0000, 0x00000000});
    const ZRImagePaletteSpec standard = {1, nullptr, 256};
    ZRImageIndexedBitmap* indexed;
    ASSERT_TRUE(ZRImageBitmapQuantize(opaque.get(), standard, false, true, &indexed));
    // The holder takes over the result, which leaves the pointer free for the next call.
    Indexed a(indexed);
    EXPECT_EQ(indexed->paletteCount, 216u);
    EXPECT_FALSE(ZRImageIndexedBitmapHasTransparent(indexed));
    ASSERT_TRUE(ZRImageBitmapQuantize(holed.get(), standard, false, true, &indexed));
    Indexed b(indexed);
    // The 216 colours keep their places, and the transparent entry is added after them at index
    // 216.
    EXPECT_EQ(indexed->paletteCount, 217u);
    EXPECT_EQ(indexed->transparentIndex, 216u);
    EXPECT_EQ(indexed->data[1], 216);
    // Without keeping transparency the hole becomes opaque black.
    ASSERT_TRUE(ZRImageBitmapQuantize(holed.get(), standard, false, false, &indexed));
    Indexed c(indexed);
    EXPECT_EQ(indexed->paletteCount, 216u);
    // Index 215 is the black at the end of the web palette.
    EXPECT_EQ(indexed->data[1], 215);
}

TEST(ImageQuantize, FlatteningCompositesPartialAlphaOverBlack)
{
    // 0x80 is 128, so red 255 over black becomes 128. With transparency kept, a pixel of alpha 0
    // is cleared to 0, its hidden colour included; without it, the pixel turns opaque black. The
    // mask flag then stands for whole holes, the alpha flag for partial alpha.
    Bitmap bitmap = MakeBitmap(2, 1, {0x80FF0000, 0x00123456});
    ZRImageBitmapFlattenAlpha(bitmap.get(), true);
    EXPECT_EQ(Pixels(bitmap.get()), (std::vector<uint32_t>{0xFF800000, 0}));
    EXPECT_TRUE(bitmap->hasMask);
    EXPECT_FALSE(bitmap->hasAlpha);
    Bitmap other = MakeBitmap(2, 1, {0xFFFF0000, 0x00123456});
    ZRImageBitmapFlattenAlpha(other.get(), false);
    EXPECT_EQ(Pixels(other.get()), (std::vector<uint32_t>{0xFFFF0000, 0xFF000000}));
    EXPECT_FALSE(other->hasMask);
}

TEST(ImageQuantize, MedianCutKeepsFewColoursAndSplitsMany)
{
    // Reds from 0 to 225 in steps of 25. Ten colours fit into 256 entries, so no box has to be
    // averaged and each colour comes back exactly.
    std::vector<uint32_t> ten;
    for (uint32_t i = 0; i < 10; ++i)
        ten.push_back(0xFF000000 | (i * 25) << 16);
    Bitmap bitmap = MakeBitmap(10, 1, ten);
    const ZRImagePaletteSpec optimized = {2, nullptr, 256};
    ZRImageIndexedBitmap* indexed;
    ASSERT_TRUE(ZRImageBitmapQuantize(bitmap.get(), optimized, false, false, &indexed));
    Indexed owned(indexed);
    // The count stays at the size asked for, and the entry after the ten colours is black filler.
    ASSERT_EQ(indexed->paletteCount, 256u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(indexed->palette[i].red, i * 25 * 257) << i;
    EXPECT_EQ(indexed->palette[10].red, 0);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(indexed->data[i], i);

    // Two clusters reduced to two entries: each entry is its cluster's weighted mean.
    Bitmap clusters = MakeBitmap(4, 1, {0xFF0A0000, 0xFF0C0000, 0xFF0C0000, 0xFFF00000});
    ZRImagePaletteEntry palette[2];
    // The dark cluster averages (10 + 12 + 12) / 3 = 11.3, stored as 0x0B; the lone 0xF0 stays as
    // it is. The check accepts either order of the two entries.
    ASSERT_TRUE(ZRImageBitmapMedianCut(clusters.get(), 2, palette));
    const uint32_t reds[2] = {uint32_t(palette[0].red >> 8), uint32_t(palette[1].red >> 8)};
    EXPECT_TRUE((reds[0] == 0x0B && reds[1] == 0xF0) || (reds[0] == 0xF0 && reds[1] == 0x0B))
        << reds[0] << " " << reds[1];
}

TEST(ImageQuantize, DitheringSpreadsTheErrorDownANarrowColumn)
{
    // One pixel wide: 5/16 of each error reaches the pixel below, nothing goes sideways.
    const ZRImagePaletteEntry palette[] = {{0, 0, 0}, {255 * 257, 255 * 257, 255 * 257}};
    Bitmap column = MakeBitmap(1, 4, {0xFF646464, 0xFF646464, 0xFF646464, 0xFF646464});
    ZRImageIndexedBitmap* indexed;
    ASSERT_TRUE(ZRImageBitmapQuantizeToPalette(column.get(), palette, 2, true, false, &indexed));
    Indexed owned(indexed);
    // 100 -> 0 (error 100, 31 passed on); 131 -> 255 (error -124, -39 on); 61 -> 0; 119 -> 0.
    EXPECT_EQ(Bytes(indexed->data, indexed->data + 4), (Bytes{0, 1, 0, 0}));
    ZRImageIndexedBitmap* plain;
    ASSERT_TRUE(ZRImageBitmapQuantizeToPalette(column.get(), palette, 2, false, false, &plain));
    Indexed plainOwned(plain);
    // Without carried error each pixel is judged alone: 100 is nearer to 0 than to 255.
    EXPECT_EQ(Bytes(plain->data, plain->data + 4), (Bytes{0, 0, 0, 0}));
}

TEST(ImageQuantize, AlphaDitheringLeavesOnlyWholeAlpha)
{
    std::vector<uint32_t> pixels(64, 0x80336699);
    Bitmap bitmap = MakeBitmap(8, 8, pixels);
    ASSERT_TRUE(ZRImageBitmapDitherAlpha(bitmap.get()));
    uint32_t opaque = 0;
    for (uint32_t p : Pixels(bitmap.get())) {
        EXPECT_TRUE((p >> 24) == 0 || (p >> 24) == 255);
        // The colour survives even where alpha drops to 0, unlike in flattening, which clears it.
        EXPECT_EQ(p & 0xFFFFFF, 0x336699u);
        opaque += (p >> 24) == 255;
    }
    // Alpha 128 of 255 is about one half, so about 32 of the 64 pixels should stay opaque.
    EXPECT_NEAR(opaque, 32, 2);
    EXPECT_TRUE(bitmap->hasMask);
    EXPECT_FALSE(bitmap->hasAlpha);
}
