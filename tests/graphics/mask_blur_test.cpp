// Mask spread, blur and stipple: the grown bounds, the reach of the blur, the shape of the solid
// spread, the box pass itself against a plain windowed sum, and allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/error.h"
#include "foundation/testing.h"
#include "graphics/mask_blur.h"

namespace {

struct OwnedMask {
    ZRGMask mask = {nullptr, {0, 0, 0, 0}, 0, kZRGMaskFormatA8};
    ~OwnedMask() { ZRGMaskFreePixels(&mask); }
    uint32_t Width() const { return uint32_t(mask.bounds.right - mask.bounds.left); }
    uint32_t Height() const { return uint32_t(mask.bounds.bottom - mask.bounds.top); }
    uint8_t At(uint32_t x, uint32_t y) const { return mask.pixels[y * mask.rowBytes + x]; }
};

// One covered pixel at (10, 20).
ZRGMask Dot(uint8_t* pixel)
{
    return {pixel, {10, 20, 11, 21}, 1, kZRGMaskFormatA8};
}

// The box pass spelled out: each output is the windowed sum scaled as the pass scales it.
std::vector<uint8_t> NaiveBox(const std::vector<uint8_t>& row, uint32_t radius)
{
    uint32_t diameter = 2 * radius;
    uint64_t scale = (uint64_t(1) << 24) / (diameter + 1);
    std::vector<uint8_t> out;
    for (int64_t k = 0; k < int64_t(row.size() + diameter); ++k) {
        uint64_t sum = 0;
        for (int64_t i = k - diameter; i <= k; ++i)
            if (i >= 0 && i < int64_t(row.size()))
                sum += row[size_t(i)];
        out.push_back(uint8_t((sum * scale) >> 24));
    }
    return out;
}

TEST(MaskBlur, BoundsGrowByTheRoundedUpSize)
{
    struct Case {
        float sizeX, sizeY, spread;
        int32_t growX, growY;
    };
    static const Case kCases[] = {
        {3, 3, 0, 3, 3}, {2.3f, 2.3f, 0, 3, 3}, {4, 4, 1, 4, 4},     {4, 2, 0.5f, 4, 2},
        {0, 0, 0, 0, 0}, {-5, 1, 0, 0, 1},      {NAN, NAN, 1, 0, 0}, {1000, 0, 1, 1000, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sizeX << " x " << c.sizeY << " spread " << c.spread);
        ZRGMask source = {nullptr, {10, 20, 30, 25}, 20, kZRGMaskFormatA8};
        OwnedMask out;
        ASSERT_TRUE(ZRGMaskSpreadAndBlur(source, c.sizeX, c.sizeY, c.spread, &out.mask));
        EXPECT_EQ(out.mask.pixels, nullptr);  // bounds alone for a source without pixels
        EXPECT_EQ(out.mask.bounds.left, 10 - c.growX);
        EXPECT_EQ(out.mask.bounds.right, 30 + c.growX);
        EXPECT_EQ(out.mask.bounds.top, 20 - c.growY);
        EXPECT_EQ(out.mask.bounds.bottom, 25 + c.growY);
        EXPECT_EQ(out.mask.rowBytes, out.Width());
    }
}

// The masks grow by twice the blur radius each way, so a size from a scaled canvas must not reach
// gigabytes: the blur stops at 1024 pixels, the solid spread at 254.
TEST(MaskBlur, HugeSizesGrowNoFurtherThanTheCaps)
{
    struct Case {
        float sizeX, sizeY, spread;
        int32_t growX, growY;
    };
    static const Case kCases[] = {
        {5000, 1, 0, 1024, 1},
        {1e5f, 0, 0, 1024, 0},
        {INFINITY, 1e9f, 0.5f, 254 + 1024, 254 + 1024},
        {-INFINITY, 3, 0, 0, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sizeX << " x " << c.sizeY << " spread " << c.spread);
        uint8_t pixel = 255;
        OwnedMask out;
        ASSERT_TRUE(ZRGMaskSpreadAndBlur(Dot(&pixel), c.sizeX, c.sizeY, c.spread, &out.mask));
        EXPECT_EQ(out.Width(), 1 + 2 * uint32_t(c.growX));
        EXPECT_EQ(out.Height(), 1 + 2 * uint32_t(c.growY));
    }
}

TEST(MaskBlur, BlurOfThreeSpreadsAPixelOverSevenInEachAxis)
{
    uint8_t pixel = 255;
    OwnedMask out;
    ASSERT_TRUE(ZRGMaskSpreadAndBlur(Dot(&pixel), 3, 3, 0, &out.mask));
    ASSERT_EQ(out.Width(), 7u);
    ASSERT_EQ(out.Height(), 7u);
    // Three passes of radius 1 per axis, exactly as the box filter computes them.
    std::vector<uint8_t> profile = NaiveBox(NaiveBox(NaiveBox({255}, 1), 1), 1);
    ASSERT_EQ(profile.size(), 7u);
    for (uint32_t x = 0; x < 7; ++x) {
        std::vector<uint8_t> column = NaiveBox(NaiveBox(NaiveBox({profile[x]}, 1), 1), 1);
        for (uint32_t y = 0; y < 7; ++y)
            EXPECT_EQ(out.At(x, y), column[y]) << x << "," << y;
    }
    // Along one axis alone every one of the seven pixels is reached.
    for (bool across : {true, false}) {
        OwnedMask line;
        ASSERT_TRUE(ZRGMaskSpreadAndBlur(Dot(&pixel), across ? 3 : 0, across ? 0 : 3, 0, &line.mask));
        ASSERT_EQ(across ? line.Width() : line.Height(), 7u);
        for (uint32_t i = 0; i < 7; ++i)
            EXPECT_EQ(across ? line.At(i, 0) : line.At(0, i), profile[i]) << i;
        EXPECT_GT(profile[0], 0);
    }
}

TEST(MaskBlur, FullSpreadGrowsAHardEllipse)
{
    struct Case {
        float sizeX, sizeY;
        uint32_t a, b;
    };
    static const Case kCases[] = {{4, 4, 4, 4}, {6, 3, 6, 3}, {4, 0, 4, 0}, {0, 5, 0, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sizeX << " x " << c.sizeY);
        uint8_t pixel = 40;  // any coverage counts
        OwnedMask out;
        ASSERT_TRUE(ZRGMaskSpreadAndBlur(Dot(&pixel), c.sizeX, c.sizeY, 1, &out.mask));
        ASSERT_EQ(out.Width(), 1 + 2 * c.a);
        ASSERT_EQ(out.Height(), 1 + 2 * c.b);
        uint32_t covered = 0;
        for (uint32_t y = 0; y < out.Height(); ++y) {
            for (uint32_t x = 0; x < out.Width(); ++x) {
                int64_t dx = int64_t(x) - c.a, dy = int64_t(y) - c.b;
                // Strictly inside the ellipse; a flat one is the open segment along its other axis.
                bool inside = c.a && c.b ? dy * dy * c.a * c.a + dx * dx * c.b * c.b < int64_t(c.a * c.a * c.b * c.b)
                                         : (c.a ? dy == 0 && std::abs(dx) < c.a : dx == 0 && std::abs(dy) < c.b);
                EXPECT_EQ(out.At(x, y), inside ? 255 : 0) << x << "," << y;
                covered += inside;
            }
        }
        EXPECT_GT(covered, 1u);  // one radius 0 still grows along the other axis
    }
}

TEST(MaskBlur, BoxPassesSumTheirWindow)
{
    struct Case {
        std::vector<uint8_t> row;
        uint32_t left, right;
        std::vector<uint8_t> expected;
    };
    const Case kCases[] = {
        {{9, 200, 0, 255}, 0, 0, {9, 200, 0, 255}},         // radius 0 copies
        {{255}, 1, 1, {84, 84, 84}},                        // 255 / 3, truncated
        {{255}, 0, 1, {0, 127, 127}},                       // a longer right side pads the front
        {{255}, 1, 0, {127, 127, 0}},                       // a longer left side pads the back
        {{30, 60, 90}, 2, 2, {5, 17, 35, 35, 35, 29, 17}},  // rows shorter than the kernel
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "radii " << c.left << ", " << c.right);
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        EXPECT_EQ(ZRGMaskBoxBlurPass(c.row.data(), uint32_t(c.row.size()), out.data(), c.left, c.right,
                                     uint32_t(c.row.size()), 1, false),
                  c.expected.size());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(MaskBlur, TransposedPassTurnsTheImage)
{
    // Two rows of three pixels, stride 4; radius 0.
    const uint8_t source[] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    uint8_t out[6];
    EXPECT_EQ(ZRGMaskBoxBlurPass(source, 4, out, 0, 0, 3, 2, true), 3u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 4, 2, 5, 3, 6}));
}

TEST(MaskBlur, StippleKeepsOddCheckerboardPixels)
{
    // 3 × 2 pixels, fully covered but for one, in rows of 4 bytes.
    uint8_t pixels[] = {255, 255, 255, 0xEE, 255, 0, 255, 0xEE};
    ZRGMask source = {pixels, {5, 7, 8, 9}, 4, kZRGMaskFormatA8};
    OwnedMask out;
    ASSERT_TRUE(ZRGStippleMaskFilterApply(source, &out.mask));
    EXPECT_EQ(out.mask.rowBytes, 3u);
    EXPECT_EQ(out.mask.bounds.left, 5);
    EXPECT_EQ(out.mask.bounds.bottom, 9);
    EXPECT_EQ(std::vector<uint8_t>(out.mask.pixels, out.mask.pixels + 6),
              (std::vector<uint8_t>{0, 255, 0, 255, 0, 255}));

    ZRGMask mono = source;
    mono.format = kZRGMaskFormatMono;
    EXPECT_FALSE(ZRGStippleMaskFilterApply(mono, &out.mask));
    EXPECT_FALSE(ZRErrorIsPending());

    ZRGMask boundsOnly = {nullptr, {1, 2, 3, 4}, 2, kZRGMaskFormatA8};
    OwnedMask empty;
    ASSERT_TRUE(ZRGStippleMaskFilterApply(boundsOnly, &empty.mask));
    EXPECT_EQ(empty.mask.pixels, nullptr);
    EXPECT_EQ(empty.mask.bounds.right, 3);
}

TEST(MaskBlur, FailedAllocationLeavesNoOutput)
{
    std::vector<uint8_t> pixels(12 * 9, 0);
    pixels[4 * 12 + 5] = 255;
    ZRGMask source = {pixels.data(), {0, 0, 12, 9}, 12, kZRGMaskFormatA8};
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << nth);
        ZRGMask out = {reinterpret_cast<uint8_t*>(&nth), {1, 1, 1, 1}, 7, kZRGMaskFormatMono};
        ZRTestingFailAllocation(nth);
        bool done = ZRGMaskSpreadAndBlur(source, 5, 3, 0.5f, &out);
        ZRTestingFailAllocation(0);
        if (done) {
            EXPECT_EQ(out.bounds.right, 12 + 5);
            ZRGMaskFreePixels(&out);
            break;
        }
        EXPECT_TRUE(ZRErrorIsPending());
        EXPECT_EQ(out.pixels, reinterpret_cast<uint8_t*>(&nth));  // untouched
        ZRErrorReset();
    }
}

}  // namespace
