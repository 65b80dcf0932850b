/*
 * Tests the operations that change bitmap pixels in place or move them between bitmaps: bounded
 * reads, area copies, blits, alpha conversions, fills and one-bit masks. Most cases use bitmaps of
 * a few pixels, so the whole result can be compared. Besides the pixels, the tests check that
 * hasMask and hasAlpha are kept in step, because later operations such as premultiplying depend on
 * them.
 */
#include "images/image_bitmap_ops.h"

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "objects/rectangle.h"

using namespace image_test;

namespace {

// 3 x 2 opaque pixels numbered 1 to 6.
Bitmap Numbered()
{
    return MakeBitmap(3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
}

}  // namespace

TEST(ImageBitmapOps, PixelAccessOutsideGivesZero)
{
    Bitmap bitmap = Numbered();
    struct Case { int32_t x, y; uint32_t pixel; };
    // Valid positions are x 0 to 2 and y 0 to 1. Without a check on x, position 3,0 would land on
    // pixel 4 in the next row.
    static constexpr Case kCases[] = {{0, 0, 0xFF000001}, {2, 1, 0xFF000006}, {3, 0, 0}, {0, 2, 0}, {-1, 0, 0}};
    for (const Case& c : kCases)
        EXPECT_EQ(ZRImageBitmapGetPixel(bitmap.get(), c.x, c.y), c.pixel) << c.x << "," << c.y;
    EXPECT_EQ(ZRImageBitmapGetPixel(static_cast<const ZRImageBitmap*>(nullptr), 0, 0), 0u);
    // Starting from true makes an unwanted write visible: with no bitmap the call returns false
    // and leaves the output alone.
    bool alpha = true;
    EXPECT_FALSE(ZRImageBitmapGetTransparency(nullptr, &alpha));
    EXPECT_TRUE(alpha);
}

TEST(ImageBitmapOps, CopyAreaRaisesNegativeCoordinatesWithoutShifting)
{
    struct Case { int32_t sx, sy, dx, dy, w, h; std::vector<uint32_t> expected; };
    const uint32_t z = 0xFF000000;
    // In the second case source x -1 becomes 0 while the destination stays at 1, so pixels 1 and 2
    // land at x 1 and 2; ordinary clipping would drop a column and put pixel 1 at x 2. In the
    // third, 5 x 5 from (1, 1) shrinks to the two pixels 5 and 6. A negative width copies nothing.
    const Case kCases[] = {
        {0, 0, 0, 0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {-1, 0, 1, 0, 2, 1, {z, 1, 2, z, z, z}},
        {1, 1, 0, 0, 5, 5, {5, 6, z, z, z, z}},
        {0, 0, 2, 1, 3, 2, {z, z, z, z, z, 1}},
        {0, 0, 0, 0, -2, 2, {z, z, z, z, z, z}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sx << " " << c.dx);
        Bitmap source = Numbered();
        Bitmap destination = MakeBitmap(3, 2, std::vector<uint32_t>(6, z));
        ZRImageBitmapCopyArea(source.get(), destination.get(), c.sx, c.sy, c.dx, c.dy, c.w, c.h);
        std::vector<uint32_t> expected;
        // The table gives bare pixel numbers, and the opaque alpha is added here. For z it is
        // already set.
        for (uint32_t p : c.expected)
            expected.push_back(p | 0xFF000000);
        EXPECT_EQ(Pixels(destination.get()), expected);
    }
}

TEST(ImageBitmapOps, BlitClipsBothSidesAndUpdatesFlags)
{
    Bitmap source = MakeBitmap(2, 1, {0x00000000, 0xFF0000FF});
    Bitmap destination = MakeBitmap(3, 1, {0xFF111111, 0xFF222222, 0xFF333333});
    // The source edge at -1 is raised to 0 without moving the destination, so source pixel 0 lands
    // at x 2. The next one would fall at x 3, past the edge. The pixel copied is transparent, so
    // the destination must gain its mask flag.
    ZRImageBitmapBlit(destination.get(), source.get(), ZRPoint{2, 0}, ZRRectangle{-1, 0, 3, 1});
    EXPECT_EQ(Pixels(destination.get()), (std::vector<uint32_t>{0xFF111111, 0xFF222222, 0x00000000}));
    EXPECT_TRUE(destination->hasMask);
    // A start at x 5 lies beyond the width of 3, so nothing changes.
    ZRImageBitmapBlit(destination.get(), source.get(), ZRPoint{5, 0}, ZRRectangle{0, 0, 2, 1});
    EXPECT_EQ(Pixels(destination.get())[2], 0u);
}

TEST(ImageBitmapOps, PremultiplyFamily)
{
    struct Case {
        uint32_t pixel;
        uint32_t premultiplied, unpremultiplied, saturated, clamped;
    };
    // For 0x80FF0000 premultiplying gives 255 * 128 / 255 = 128. Unpremultiplying gives 255 * 255
    // / 128 = 508, or 0x1FC, of which the low byte 0xFC is kept; the saturating form stops at
    // 0xFF. In the last row 128 * 255 / 64 = 510, or 0x1FE, leaves 0xFE.
    static constexpr Case kCases[] = {
        {0x80FF0000, 0x80800000, 0x80FC0000, 0x80FF0000, 0x80800000},
        {0x00FFFFFF, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
        {0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456},
        // A channel above its alpha wraps when unpremultiplied, saturates, or is lowered to the alpha.
        {0x40800000, 0x40200000, 0x40FE0000, 0x40FF0000, 0x40400000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
        // The operations work in place, so each one gets a fresh bitmap.
        Bitmap a = MakeBitmap(1, 1, {c.pixel}), b = MakeBitmap(1, 1, {c.pixel}), s = MakeBitmap(1, 1, {c.pixel}),
               k = MakeBitmap(1, 1, {c.pixel});
        ZRImageBitmapPremultiply(a.get());
        ZRImageBitmapUnpremultiply(b.get());
        ZRImageBitmapUnpremultiplySaturate(s.get());
        ZRImageBitmapClampToAlpha(k.get());
        EXPECT_EQ(Pixels(a.get())[0], c.premultiplied);
        EXPECT_EQ(Pixels(b.get())[0], c.unpremultiplied);
        EXPECT_EQ(Pixels(s.get())[0], c.saturated);
        EXPECT_EQ(Pixels(k.get())[0], c.clamped);
    }
    // Without a mask nothing is touched, whatever the alpha bytes hold.
    Bitmap unmasked = MakeBitmap(1, 1, {0x80FF0000});
    // The flag has to be cleared by hand, since MakeBitmap sets it for an alpha of 0x80.
    unmasked->hasMask = false;
    ZRImageBitmapPremultiply(unmasked.get());
    EXPECT_EQ(Pixels(unmasked.get())[0], 0x80FF0000u);
}

TEST(ImageBitmapOps, PremultiplyRectIntoOffsetsByTheClip)
{
    Bitmap bitmap = MakeBitmap(2, 2, {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF0000FF});
    std::vector<uint32_t> buffer(9, 0xDEADBEEF);
    // Buffer slot 0 stands for position (-1, -1), and 12 bytes make a row of three pixels. Bitmap
    // pixel (0, 0) therefore lands in row 1, column 1, which is slot 4. Slots outside the bitmap
    // keep their old contents.
    ZRImageBitmapPremultiplyRectInto(bitmap.get(), -1, -1, 3, 3, buffer.data(), 12);
    EXPECT_EQ(buffer, (std::vector<uint32_t>{0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0x80800000, 0xFF00FF00,
                                             0xDEADBEEF, 0, 0xFF0000FF}));
}

TEST(ImageBitmapOps, ClearingFillingAndMasks)
{
    Bitmap bitmap = Numbered();
    // The rectangle reaches past both edges, and only the pixel at (2, 1), index 5, lies inside
    // the bitmap.
    ZRImageBitmapClearRect(bitmap.get(), ZRRectangle{2, 1, 5, 5});
    EXPECT_EQ(Pixels(bitmap.get())[5], 0u);
    EXPECT_EQ(Pixels(bitmap.get())[4], 0xFF000005u);
    EXPECT_TRUE(bitmap->hasMask);
    ZRImageBitmapFill(bitmap.get(), 0xFF00FF00);
    EXPECT_EQ(Pixels(bitmap.get()), std::vector<uint32_t>(6, 0xFF00FF00));
    // One byte per row, with the highest bit for the leftmost pixel: 0xA0 is 101 for row 0 and
    // 0x40 is 010 for row 1. A set bit gives alpha 255, a clear bit gives 0, and the colour bytes
    // stay.
    const uint8_t mask[2] = {0xA0, 0x40};
    ZRImageBitmapSetAlphaFromMonoMask(bitmap.get(), mask, 1);
    EXPECT_EQ(Pixels(bitmap.get()), (std::vector<uint32_t>{0xFF00FF00, 0x0000FF00, 0xFF00FF00, 0x0000FF00,
                                                           0xFF00FF00, 0x0000FF00}));
    EXPECT_TRUE(bitmap->hasMask);
    // Alphas of just 0 and 255 need a mask but are not partial alpha.
    EXPECT_FALSE(bitmap->hasAlpha);
    uint8_t back[2] = {};
    ZRImageBitmapAlphaToMonoMask(bitmap.get(), back, 1, 0);
    EXPECT_EQ(back[0], 0xA0);
    EXPECT_EQ(back[1], 0x40);
    ZRImageBitmapClear(bitmap.get());
    EXPECT_EQ(Pixels(bitmap.get()), std::vector<uint32_t>(6, 0));
}
