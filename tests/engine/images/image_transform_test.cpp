/*
 * Checks scaling, flipping and rotating of small bitmaps, mostly by comparing the whole result
 * with an expected pixel list. MakeBitmap builds a source, Scaled or Rotated passes it to the
 * engine and takes ownership of the new bitmap, and Pixels reads that back row by row; flipping
 * works in place instead. Results are compared exactly, except for the spline ramp, where rounding
 * is allowed for. The tests share no bitmaps, so they can run in any order.
 */
#include "images/image_transform.h"

#include <gtest/gtest.h>

#include "image_test_support.h"

using namespace image_test;

namespace {

// The frame starts zeroed, and only its bitmap is kept, owned by the returned Bitmap. A failed
// scale is reported here, but the test goes on.
Bitmap Scaled(const Bitmap& source, uint32_t width, uint32_t height, uint32_t kind)
{
    ZRImageFrame frame = {};
    EXPECT_TRUE(ZRImageBitmapScale(source.get(), width, height, kind, &frame));
    return Bitmap(frame.bitmap);
}

// The default background 0 is a word with alpha 0, so areas the picture does not cover come out
// transparent.
Bitmap Rotated(const Bitmap& source, double angle, bool smooth, uint32_t background = 0)
{
    ZRImageBitmap* rotated = nullptr;
    EXPECT_TRUE(ZRImageBitmapRotate(source.get(), angle, smooth, background, &rotated));
    return Bitmap(rotated);
}

}  // namespace

TEST(ImageTransform, ScalingCases)
{
    // The source is sw x sh and the result tw x th; both lists run row by row.
    struct Case {
        const char* label;
        uint32_t sw, sh;
        std::vector<uint32_t> source;
        uint32_t kind, tw, th;
        std::vector<uint32_t> expected;
    };
    const uint32_t a = 0xFF102030, b = 0xFF405060, c = 0xFF708090, d = 0xFFA0B0C0;
    // Nearest picks source pixel x * sw / tw rounded down: 4 to 2 gives 0 and 2, 2 to 4 gives 0,
    // 0, 1, 1. Bilinear from 2 to 4 steps by half a pixel, so 0xFE gives 0x7F at 0.5 and is
    // repeated past the last pixel. Spline from 2 to 3 puts the ends on the ends and the middle at
    // 127.5, rounded up to 0x80. Reduced to one pixel it is the mean: (0x00 + 0x30 + 0x60) / 3 =
    // 0x30.
    const Case kCases[] = {
        {"nearest takes pixels 0 and 2", 4, 1, {a, b, c, d}, kZRImageScaleNearest, 2, 1, {a, c}},
        {"nearest enlarges from the top left", 2, 1, {a, b}, kZRImageScaleNearestToo, 4, 1, {a, a, b, b}},
        {"spline repeats a single pixel", 1, 1, {a}, kZRImageScaleSpline, 3, 2, {a, a, a, a, a, a}},
        {"spline of two pixels is linear", 2, 1, {0xFF000000, 0xFFFF0000}, kZRImageScaleSpline, 3, 1,
         {0xFF000000, 0xFF800000, 0xFFFF0000}},
        {"spline to one pixel is the mean", 3, 1, {0xFF000000, 0xFF300000, 0xFF600000}, kZRImageScaleSpline, 1, 1,
         {0xFF300000}},
        {"spline keeps a flat field", 5, 1, {a, a, a, a, a}, kZRImageScaleSpline, 3, 1, {a, a, a}},
        {"spline keeps a flat field enlarged", 4, 1, {a, a, a, a}, kZRImageScaleSpline, 7, 1, {a, a, a, a, a, a, a}},
        {"bilinear halfway", 2, 1, {0xFF000000, 0xFFFE0000}, kZRImageScaleBilinear, 4, 1,
         {0xFF000000, 0xFF7F0000, 0xFFFE0000, 0xFFFE0000}},
        {"bilinear of a flat field", 3, 3, {a, a, a, a, a, a, a, a, a}, kZRImageScaleBilinear, 2, 5,
         {a, a, a, a, a, a, a, a, a, a}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.label);
        Bitmap source = MakeBitmap(k.sw, k.sh, k.source);
        Bitmap scaled = Scaled(source, k.tw, k.th, k.kind);
        EXPECT_EQ(Pixels(scaled.get()), k.expected);
    }
}

TEST(ImageTransform, ScalingToNothingAndFlags)
{
    // The second pixel has alpha 0, which gives the flag checks below a source with transparency.
    Bitmap source = MakeBitmap(2, 1, {0xFF000000, 0x00FFFFFF});
    // A target width of 0 counts as success and still yields a bitmap, one without pixels.
    Bitmap empty = Scaled(source, 0, 5, kZRImageScaleSpline);
    EXPECT_EQ(empty->width, 0u);
    EXPECT_EQ(Pixels(empty.get()).size(), 0u);
    // Nearest is expected to leave hasAlpha unset even for this source, while the two
    // interpolating kinds set it.
    EXPECT_FALSE(Scaled(source, 4, 1, kZRImageScaleNearest)->hasAlpha);
    EXPECT_TRUE(Scaled(source, 4, 1, kZRImageScaleBilinear)->hasAlpha);
    EXPECT_TRUE(Scaled(source, 4, 1, kZRImageScaleSpline)->hasAlpha);
}

TEST(ImageTransform, SplineReductionAveragesEvenly)
{
    // A ramp reduced to a quarter stays a ramp, within rounding.
    std::vector<uint32_t> ramp;
    // The shift binds before the or, so i lands in the green channel of an opaque word.
    for (uint32_t i = 0; i < 256; ++i)
        ramp.push_back(0xFF000000 | i << 8);
    Bitmap source = MakeBitmap(256, 1, ramp);
    Bitmap scaled = Scaled(source, 64, 1, kZRImageScaleSpline);
    const std::vector<uint32_t> pixels = Pixels(scaled.get());
    for (uint32_t i = 1; i < 64; ++i) {
        // Each result pixel stands for 256 / 64 = 4 source pixels, so neighbours differ by about
        // 4. The signed step also catches a ramp that falls.
        const int step = int((pixels[i] >> 8) & 0xFF) - int((pixels[i - 1] >> 8) & 0xFF);
        EXPECT_TRUE(step >= 3 && step <= 5) << i << " " << step;
    }
}

TEST(ImageTransform, Flips)
{
    // The expected lists hold only the pixel numbers; the loop adds the opaque alpha to them. h
    // reverses each row and v the order of the rows, so v changes nothing in a 3 x 1 bitmap.
    struct Case { uint32_t width, height; bool h, v; std::vector<uint32_t> expected; };
    const Case kCases[] = {
        {3, 1, true, true, {3, 2, 1}},
        {1, 3, true, true, {3, 2, 1}},
        {3, 1, false, true, {1, 2, 3}},
        {1, 3, true, false, {1, 2, 3}},
        {2, 2, true, false, {2, 1, 4, 3}},
        {2, 2, false, true, {3, 4, 1, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.h << c.v);
        std::vector<uint32_t> pixels;
        for (uint32_t i = 1; i <= c.width * c.height; ++i)
            pixels.push_back(0xFF000000 | i);
        Bitmap bitmap = MakeBitmap(c.width, c.height, pixels);
        ZRImageBitmapFlip(bitmap.get(), c.h, c.v);
        std::vector<uint32_t> expected;
        for (uint32_t p : c.expected)
            expected.push_back(0xFF000000 | p);
        EXPECT_EQ(Pixels(bitmap.get()), expected);
    }
    // A null bitmap must be accepted and left at that; the check is that the call returns.
    ZRImageBitmapFlip(nullptr, true, true);
}

TEST(ImageTransform, QuarterTurnsAreExact)
{
    // 1 2 3
    // 4 5 6
    Bitmap bitmap = MakeBitmap(3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    struct Case { double angle; uint32_t width; std::vector<uint32_t> expected; };
    // Positive angles turn counterclockwise: at 90 the top row 1 2 3 becomes the left column read
    // upwards, giving rows 3 6, 2 5 and 1 4. The height needs no field, since the width and the
    // six pixels fix it.
    const Case kCases[] = {
        {90, 2, {3, 6, 2, 5, 1, 4}},
        {180, 3, {6, 5, 4, 3, 2, 1}},
        {270, 2, {4, 1, 5, 2, 6, 3}},
        {0, 3, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.angle);
        // Every case turns the same source, so a rotation that changed its input would spoil the
        // cases after it.
        Bitmap turned = Rotated(bitmap, c.angle, false);
        EXPECT_EQ(turned->width, c.width);
        std::vector<uint32_t> expected;
        for (uint32_t p : c.expected)
            expected.push_back(0xFF000000 | p);
        EXPECT_EQ(Pixels(turned.get()), expected);
    }
}

TEST(ImageTransform, FreeRotationCoversAndFlags)
{
    // With a single colour, blending inside the picture gives that colour again, so the centre can
    // be compared exactly with smoothing on as well.
    Bitmap opaque = MakeBitmap(8, 8, std::vector<uint32_t>(64, 0xFF336699));
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        Bitmap rotated = Rotated(opaque, 30, smooth, 0);
        uint32_t w, h;
        ZRImageRotatedSize(8, 8, 30, &w, &h);
        EXPECT_EQ(rotated->width, w);
        EXPECT_EQ(rotated->height, h);
        // The box around the turned square is 8 * (cos 30 + sin 30) = 10.93 wide, rounded up to
        // 11.
        EXPECT_EQ(w, 11u);
        // The source is opaque, but the uncovered corners take background 0, so the result has to
        // be flagged as transparent.
        EXPECT_TRUE(rotated->hasMask);
        EXPECT_TRUE(rotated->hasAlpha);
        // The centre is the picture, the corners the background.
        EXPECT_EQ(ZRImageBitmapGetPixel(*rotated, w / 2, h / 2), 0xFF336699u);
        EXPECT_EQ(ZRImageBitmapGetPixel(*rotated, 0, 0), 0u);
        EXPECT_EQ(ZRImageBitmapGetPixel(*rotated, w - 1, h - 1), 0u);
    }
    // 360 degrees makes no quarter turn and resamples the whole turn.
    Bitmap full = Rotated(opaque, 360, false, 0);
    uint32_t w, h;
    // The expected size comes from the engine's own function, so this holds the bitmap to its
    // rounding without fixing a number.
    ZRImageRotatedSize(8, 8, 360, &w, &h);
    EXPECT_EQ(full->width, w);
    EXPECT_EQ(full->height, h);
    // The flag is expected even though a whole turn ends where it began.
    EXPECT_TRUE(full->hasAlpha);
    EXPECT_EQ(ZRImageBitmapGetPixel(*full, 4, 4), 0xFF336699u);
}
