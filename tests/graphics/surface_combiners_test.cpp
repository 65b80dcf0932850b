// The ink combiners: every ink against vectors worked out by hand from the ink formulas, the edge
// cases of the ink model, and the standard compositing operators of pixman where an ink is one.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>
#include <vector>

#include "graphics/surface_combiners.h"

namespace {

uint32_t CombineOne(uint32_t ink, uint32_t destination, uint32_t source, uint8_t opacity)
{
    ZRSurfaceCombiners[ink](&destination, 4, &source, 4, 1, 1, opacity);
    return destination;
}

int ChannelOf(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// Valid premultiplied pixels (no colour above its alpha), from a fixed seed, every alpha included.
std::vector<uint32_t> PremultipliedPixels(uint32_t count, uint32_t seed, bool opaque)
{
    std::vector<uint32_t> pixels(count);
    uint32_t state = seed;
    auto next = [&state](uint32_t bound) {
        state = state * 1664525 + 1013904223;
        return static_cast<uint32_t>((static_cast<uint64_t>(state >> 8) * (bound + 1)) >> 24);
    };
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t a = opaque ? 255 : i % 256;
        pixels[i] = (a << 24) | (next(a) << 16) | (next(a) << 8) | next(a);
    }
    return pixels;
}

// Composites source onto destination with a pixman operator, pixel for pixel.
std::vector<uint32_t> PixmanComposite(pixman_op_t op, std::vector<uint32_t> source, std::vector<uint32_t> destination)
{
    int width = static_cast<int>(source.size());
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, 1, source.data(), width * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, 1, destination.data(), width * 4);
    pixman_image_composite32(op, from, nullptr, to, 0, 0, 0, 0, 0, 0, width, 1);
    pixman_image_unref(from);
    pixman_image_unref(to);
    return destination;
}

TEST(SurfaceCombiners, EveryInkGivesItsWorkedVectors)
{
    // First: an opaque source over an opaque destination at full opacity. Second: a half
    // transparent source over a destination of alpha 192 at opacity 128.
    constexpr uint32_t kSource1 = 0xFF3C8CC8, kDestination1 = 0xFFC85014;
    constexpr uint32_t kSource2 = 0x80204060, kDestination2 = 0xC0604020;
    struct Case {
        uint32_t ink;
        uint32_t expected1;
        uint32_t expected2;
    };
    static constexpr Case kCases[] = {
        {0, 0xFF000000, 0xD0483018},  {1, 0xFF080000, 0xD0504020},  {2, 0xFF348CC8, 0xD04F3F40},
        {3, 0xFF3C8CC8, 0xD0585048},  {4, 0xFFC05014, 0xD0583018},  {5, 0xFFC85014, 0xD0604020},
        {6, 0xFFF4DCDC, 0xD05F3F40},  {7, 0xFFFCDCDC, 0xD0685048},  {8, 0xFF032323, 0xD0685028},
        {9, 0xFF0B2323, 0xD0706030},  {10, 0xFF37AFEB, 0xD0706050}, {11, 0xFF3FAFEB, 0xD0787058},
        {12, 0xFFC37337, 0xD0785028}, {13, 0xFFCB7337, 0xD0806030}, {14, 0xFFF7FFFF, 0xD0806050},
        {15, 0xFFFFFFFF, 0xD0887058}, {16, 0xFF348CC8, 0xD04F3F40}, {17, 0xFF080000, 0xD0504020},
        {18, 0xFF826E6E, 0xD05B4834}, {19, 0xFFFFDCDC, 0xD0706050}, {20, 0xFF04DCDC, 0xD0706050},
        {21, 0xFF003CB4, 0xD0483F40}, {22, 0xFF3C8CC8, 0xD0575048}, {23, 0xFFC88CC8, 0xD0605048},
        {24, 0xFF743CB4, 0xD0803F40}, {25, 0xFF3C5014, 0xD0574020}, {26, 0x00000000, 0x60302010},
        {27, 0xFF3C8CC8, 0xA0404040}, {28, 0xFFC85014, 0xC0604020}, {29, 0xFF3C8CC8, 0xD0585048},
        {30, 0xFFC85014, 0xC0604020}, {31, 0xFF3C8CC8, 0xA0404040}, {32, 0xFFC85014, 0x90483018},
        {33, 0x00000000, 0x60302010}, {34, 0x00000000, 0x90483018}, {35, 0xFF3C8CC8, 0xD0585048},
        {36, 0xFFC85014, 0x90483018}, {37, 0x00000000, 0x90483018}, {38, 0xFFFFDCDC, 0xE0706050},
        {39, 0xFF2F2C10, 0xC04E381E}, {40, 0xFFD5B0CC, 0xD06A584A}, {41, 0xFFAB581F, 0xD0544024},
        {42, 0xFF3C5014, 0xD0584020}, {43, 0xFFC88CC8, 0xD0605048}, {44, 0xFFFFB15D, 0xD0685038},
        {45, 0xFF150000, 0xD0483018}, {46, 0xFF5E619A, 0xD054403C}, {47, 0xFFB1562D, 0xD0584027},
        {48, 0xFF8C3CB4, 0xD0504040}, {49, 0xFFA684BD, 0xD0645044},
    };
    static_assert(std::size(kCases) == kZRInkCount);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "ink " << c.ink);
        EXPECT_EQ(CombineOne(c.ink, kDestination1, kSource1, 255), c.expected1);
        EXPECT_EQ(CombineOne(c.ink, kDestination2, kSource2, 128), c.expected2);
    }
}

TEST(SurfaceCombiners, EdgeCasesOfTheInkModel)
{
    struct Case {
        const char* what;
        uint32_t ink;
        uint32_t destination;
        uint32_t source;
        uint8_t opacity;
        uint32_t expected;
    };
    static constexpr Case kCases[] = {
        {"noop raises a transparent destination's alpha", kZRInkNoop, 0x00102030, 0x80404040, 255, 0x80102030},
        {"subPin, source below destination", kZRInkSubPin, 0xFF141414, 0xFF0A0A0A, 255, 0xFF000000},
        {"subPin, source above destination", kZRInkSubPin, 0xFF000000, 0xFFFFFFFF, 255, 0xFFFFFFFF},
        {"subOver wraps", kZRInkSubOver, 0xFF0A0014, 0xFF14000A, 255, 0xFF0A00F6},
        {"blendClear at opacity 128 keeps 127/255", kZRInkBlendClear, 0xFF804020, 0x80808080, 128, 0x7F402010},
        {"blendDst changes nothing", kZRInkBlendDst, 0x80402010, 0xFFFFFFFF, 255, 0x80402010},
        {"blendDstOver changes nothing", kZRInkBlendDstOver, 0x80402010, 0xFFFFFFFF, 77, 0x80402010},
        {"transparent: a clear key leaves the colour", kZRInkTransparent, 0x40102030, 0x80000000, 255, 0xA0102030},
        {"transparent: an opaque black paints", kZRInkTransparent, 0xFF102030, 0xFF000000, 255, 0xFF000000},
        {"srcCopy skips a zero source", kZRInkSrcCopy, 0x80402010, 0x00000000, 255, 0x80402010},
        {"raster inks skip a source of alpha 0", kZRInkSet, 0x80402010, 0x00FFFFFF, 255, 0x80402010},
        {"blend inks keep alpha over a clear destination", kZRInkBlendOverlay, 0x00000000, 0x80402010, 255, 0x80000000},
        {"blendDifference keeps alpha", kZRInkBlendDifference, 0x00000000, 0x40101010, 255, 0x40101010},
        {"blendExclusion keeps alpha", kZRInkBlendExclusion, 0x20000000, 0xC0101010, 255, 0xC8101010},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CombineOne(c.ink, c.destination, c.source, c.opacity), c.expected);
    }
}

TEST(SurfaceCombiners, OpacityZeroLeavesEveryInkUntouched)
{
    std::vector<uint32_t> source = PremultipliedPixels(256, 7, false);
    std::vector<uint32_t> original = PremultipliedPixels(256, 11, false);
    for (uint32_t ink = 0; ink < kZRInkCount; ++ink) {
        SCOPED_TRACE(testing::Message() << "ink " << ink);
        std::vector<uint32_t> destination = original;
        ZRSurfaceCombiners[ink](destination.data(), 64, source.data(), 64, 16, 16, 0);
        EXPECT_EQ(destination, original);
    }
}

// Premultiplied pixels in give premultiplied pixels out: no ink leaves a colour channel above its
// pixel's alpha, whatever the opacity (a carry between channels or a lost alpha shows up here).
TEST(SurfaceCombiners, EveryInkKeepsPixelsPremultiplied)
{
    std::vector<uint32_t> source = PremultipliedPixels(4096, 41, false);
    std::vector<uint32_t> original = PremultipliedPixels(4096, 42, false);
    for (uint32_t ink = 0; ink < kZRInkCount; ++ink) {
        for (uint8_t opacity : {255, 200, 128, 1}) {
            SCOPED_TRACE(testing::Message() << "ink " << ink << " opacity " << int(opacity));
            std::vector<uint32_t> destination = original;
            ZRSurfaceCombiners[ink](destination.data(), 0, source.data(), 0, 4096, 1, opacity);
            for (uint32_t i = 0; i < destination.size(); ++i) {
                uint32_t alpha = destination[i] >> 24;
                for (int shift : {16, 8, 0})
                    ASSERT_LE(uint32_t(ChannelOf(destination[i], shift)), alpha)
                        << std::hex << source[i] << " onto " << original[i] << " gave " << destination[i];
            }
        }
    }
}

TEST(SurfaceCombiners, SourceCopyOfAnOpaqueTileIsExact)
{
    std::vector<uint32_t> tile = PremultipliedPixels(64 * 64, 3, true);
    std::vector<uint32_t> destination = PremultipliedPixels(64 * 64, 5, false);
    ZRSurfaceCombiners[kZRInkSrcCopy](destination.data(), 256, tile.data(), 256, 64, 64, 255);
    EXPECT_EQ(destination, tile);
}

// The block is walked by both strides, the destination's possibly negative (rows bottom up), and
// nothing outside the block is written.
TEST(SurfaceCombiners, BlocksFollowTheirStrides)
{
    constexpr uint32_t kFrame = 0x11223344, kPaint = 0xFF808080;
    std::vector<uint32_t> destination(8 * 6, kFrame);
    std::vector<uint32_t> source(5 * 4, kPaint);
    // Rows 4, 3 and 2 of the destination, columns 2 to 4; source rows of 5 pixels.
    ZRSurfaceCombiners[kZRInkSrcCopy](&destination[4 * 8 + 2], -8 * 4, source.data(), 5 * 4, 3, 3, 255);
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            bool inside = y >= 2 && y <= 4 && x >= 2 && x <= 4;
            EXPECT_EQ(destination[y * 8 + x], inside ? kPaint : kFrame) << x << "," << y;
        }
    }
}

// A stride of part of a pixel would walk rows through misaligned word pointers; it is a caller's
// fault, caught before any row is touched.
TEST(SurfaceCombinersDeathTest, StridesAreWholePixels)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is an assertion";
#else
    std::vector<uint32_t> destination(4, 0), source(4, 0xFF808080);
    EXPECT_DEATH(ZRSurfaceCombiners[kZRInkSrcCopy](destination.data(), 6, source.data(), 8, 1, 2, 255), "Stride % 4");
    EXPECT_DEATH(ZRSurfaceCombiners[kZRInkBlendMultiply](destination.data(), 8, source.data(), 10, 1, 2, 255),
                 "Stride % 4");
    EXPECT_DEATH(ZRSurfaceCombineStraightOver(destination.data() + 2, -6, source.data(), 8, 1, 2, 255), "Stride % 4");
#endif
}

// At full opacity the Porter-Duff inks are the compositing operators they are named after, with
// the same rounding, over an opaque destination, and most of them over any destination.
TEST(SurfaceCombiners, PorterDuffInksMatchPixmanExactly)
{
    struct Case {
        uint32_t ink;
        pixman_op_t op;
        bool anyDestination;
    };
    static constexpr Case kCases[] = {
        {kZRInkSrcCopy, PIXMAN_OP_OVER, true},
        {kZRInkBlendClear, PIXMAN_OP_CLEAR, true},
        {kZRInkBlendSrc, PIXMAN_OP_SRC, true},
        {kZRInkBlendDst, PIXMAN_OP_DST, true},
        {kZRInkBlendSrcOver, PIXMAN_OP_OVER, true},
        {kZRInkBlendDstIn, PIXMAN_OP_IN_REVERSE, true},
        {kZRInkBlendDstOut, PIXMAN_OP_OUT_REVERSE, true},
        {kZRInkBlendSrcAtop, PIXMAN_OP_ATOP, false},
        {kZRInkBlendPlus, PIXMAN_OP_ADD, true},
        {kZRInkBlendSrcIn, PIXMAN_OP_IN, false},
        {kZRInkBlendDstOver, PIXMAN_OP_OVER_REVERSE, false},
        {kZRInkBlendSrcOut, PIXMAN_OP_OUT, false},
        {kZRInkBlendDstAtop, PIXMAN_OP_ATOP_REVERSE, false},
        {kZRInkBlendXor, PIXMAN_OP_XOR, false},
    };
    std::vector<uint32_t> source = PremultipliedPixels(4096, 21, false);
    for (bool opaque : {true, false}) {
        std::vector<uint32_t> destination = PremultipliedPixels(4096, 22, opaque);
        for (const Case& c : kCases) {
            if (!opaque && !c.anyDestination)
                continue;
            SCOPED_TRACE(testing::Message() << "ink " << c.ink << (opaque ? ", opaque destination" : ""));
            std::vector<uint32_t> expected = PixmanComposite(c.op, source, destination);
            std::vector<uint32_t> ours = destination;
            ZRSurfaceCombiners[c.ink](ours.data(), 0, source.data(), 0, 4096, 1, 255);
            EXPECT_EQ(ours, expected);
        }
    }
}

// Over an opaque destination the blend inks are the separable blend modes; the 8-bit formulas may
// round differently from pixman's by a level or two, and the result stays opaque.
TEST(SurfaceCombiners, BlendInksFollowTheSeparableModesOverAnOpaqueDestination)
{
    struct Case {
        uint32_t ink;
        pixman_op_t op;
    };
    static constexpr Case kCases[] = {
        {kZRInkBlendMultiply, PIXMAN_OP_MULTIPLY},    {kZRInkBlendScreen, PIXMAN_OP_SCREEN},
        {kZRInkBlendOverlay, PIXMAN_OP_OVERLAY},      {kZRInkBlendDarken, PIXMAN_OP_DARKEN},
        {kZRInkBlendLighten, PIXMAN_OP_LIGHTEN},      {kZRInkBlendDodge, PIXMAN_OP_COLOR_DODGE},
        {kZRInkBlendBurn, PIXMAN_OP_COLOR_BURN},      {kZRInkBlendHardLight, PIXMAN_OP_HARD_LIGHT},
        {kZRInkBlendSoftLight, PIXMAN_OP_SOFT_LIGHT}, {kZRInkBlendDifference, PIXMAN_OP_DIFFERENCE},
        {kZRInkBlendExclusion, PIXMAN_OP_EXCLUSION},
    };
    std::vector<uint32_t> source = PremultipliedPixels(8192, 31, false);
    std::vector<uint32_t> destination = PremultipliedPixels(8192, 32, true);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "ink " << c.ink);
        std::vector<uint32_t> expected = PixmanComposite(c.op, source, destination);
        std::vector<uint32_t> ours = destination;
        ZRSurfaceCombiners[c.ink](ours.data(), 0, source.data(), 0, 8192, 1, 255);
        int worst = 0;
        uint32_t worstAt = 0;
        for (uint32_t i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(ours[i] >> 24, 255u) << "pixel " << i;
            for (int shift : {16, 8, 0}) {
                // Dodge of a black destination under a full-strength source, and burn of a white one
                // under a zero source, keep the earlier definition of those modes (the source's
                // colour and black); pixman follows the later one (black and white).
                int sc = ChannelOf(source[i], shift), dc = ChannelOf(destination[i], shift);
                int a = static_cast<int>(source[i] >> 24);
                if ((c.ink == kZRInkBlendDodge && dc == 0 && sc == a) ||
                    (c.ink == kZRInkBlendBurn && dc == 255 && sc == 0))
                    continue;
                int difference = std::abs(ChannelOf(ours[i], shift) - ChannelOf(expected[i], shift));
                if (difference > worst) {
                    worst = difference;
                    worstAt = i;
                }
            }
        }
        EXPECT_LE(worst, 2) << "source " << std::hex << source[worstAt] << " destination " << destination[worstAt]
                            << " ours " << ours[worstAt] << " pixman " << expected[worstAt];
    }
}

TEST(SurfaceCombiners, StraightOverTreatsTheSourceAsUnpremultiplied)
{
    struct Case {
        uint32_t destination;
        uint32_t source;
        uint8_t opacity;
        uint32_t expected;
    };
    static constexpr Case kCases[] = {
        {0xFF000000, 0x80FF0000, 255, 0xFF800000},  // half red over black
        {0x00000000, 0x80FF0000, 255, 0x80800000},  // the result is premultiplied
        {0xFF0000FF, 0xFF00FF00, 255, 0xFF00FF00},  // opaque replaces
        {0xFF0000FF, 0xFF00FF00, 128, 0xFF00807F},  // opacity scales the alpha
        {0x80402010, 0x00FFFFFF, 255, 0x80402010},  // alpha 0 is skipped
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.source << " over " << c.destination);
        uint32_t destination = c.destination;
        ZRSurfaceCombineStraightOver(&destination, 4, &c.source, 4, 1, 1, c.opacity);
        EXPECT_EQ(destination, c.expected);
    }
}

}  // namespace
