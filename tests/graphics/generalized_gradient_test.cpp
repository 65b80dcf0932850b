// The generalized gradient shader: each kind against its geometry worked out in floating point,
// the ramp's ends, repetition, mirroring and wrapping, supersampled edges, singular matrices and
// allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "foundation/error.h"
#include "foundation/testing.h"
#include "graphics/generalized_gradient.h"

namespace {

// Shades short rows of pixels and compares them with ramp positions worked out independently.
// Gradient fills in a plain description and a test changes the fields it is about; Shade then
// creates a shader, runs one span and destroys it again. A pixel is sampled at its centre, so with
// the unit over 100 pixels, x 50 sits at position 0.505. With the black-to-white ramp, a position
// t should read as about t * 255 in the red channel.
constexpr ZRGGeneralizedGradientMatrix kIdentity = {1, 0, 0, 1, 0, 0};
constexpr ZRGGeneralizedGradientStop kBlackToWhite[] = {{0, 0xFF000000}, {1, 0xFFFFFFFF}};

// Starts without mirroring, wrapping, repetition or supersampling. The result keeps the stops
// pointer it is given, so the array must outlive its use.
ZRGGeneralizedGradient Gradient(ZRGGeneralizedGradientType type, ZRGGeneralizedGradientMatrix transform,
                                const ZRGGeneralizedGradientStop* stops = kBlackToWhite, uint32_t stopCount = 2)
{
    return {type, stops, stopCount, false, false, 0, transform, 0};
}

// One row of pixels, or an empty row when the shader could not be made.
std::vector<uint32_t> Shade(const ZRGGeneralizedGradient& gradient, int32_t x, int32_t y, uint32_t count,
                            ZRGGeneralizedGradientMatrix device = kIdentity)
{
    ZRGGeneralizedGradientShader* shader;
    if (!ZRGGeneralizedGradientShaderCreate(gradient, device, &shader))
        return {};
    // The filler matches no colour expected in these tests, so a pixel the span skipped shows up
    // as a mismatch.
    std::vector<uint32_t> pixels(count, 0xDEADBEEF);
    EXPECT_TRUE(ZRGGeneralizedGradientShaderShadeSpan(shader, x, y, count, pixels.data()));
    ZRGGeneralizedGradientShaderDestroy(shader);
    return pixels;
}

// One channel is enough for the grey ramp, whose red, green and blue are equal.
int Red(uint32_t pixel)
{
    return (pixel >> 16) & 0xFF;
}

TEST(GeneralizedGradient, LinearOverOneHundredPixelsIsGreyHalfWay)
{
    std::vector<uint32_t> row = Shade(Gradient(kZRGGeneralizedGradientLinear, {100, 0, 0, 100, 0, 0}), 0, 7, 100);
    ASSERT_EQ(row.size(), 100u);
    // The position 50.5 / 100 = 0.505 gives 128.8. The ends follow the same way: pixel 0 at 0.005
    // gives 1.3 and pixel 99 at 0.995 gives 253.7.
    EXPECT_NEAR(Red(row[50]), 128, 1);
    EXPECT_EQ(row[50] >> 24, 0xFFu);
    EXPECT_LE(Red(row[0]), 2);
    EXPECT_GE(Red(row[99]), 253);
    for (uint32_t x = 1; x < 100; ++x)
        EXPECT_GE(Red(row[x]), Red(row[x - 1])) << x;
}

// Each kind, centred on (50, 50) with the unit over 100 pixels, against its geometry in floating
// point, away from the places where a kind jumps from one end of the ramp to the other.
TEST(GeneralizedGradient, EveryKindFollowsItsGeometry)
{
    constexpr double kTurn = 2 * std::numbers::pi;
    struct Case {
        ZRGGeneralizedGradientType type;
        std::function<double(double, double)> t;
    };
    // Positions are in gradient space, with the centre at (0, 0). The conical angle is shifted
    // into 0 to one turn, since atan2 gives negative values for half of the plane. The spiral
    // subtracts the angle in turns from the radius and keeps the fraction: (0, 0.1) gives 0.1 -
    // 0.25 = -0.15, which becomes 0.85.
    const Case kCases[] = {
        {kZRGGeneralizedGradientLinear, [](double x, double) { return x; }},
        {kZRGGeneralizedGradientRadial, [](double x, double y) { return std::hypot(x, y); }},
        {kZRGGeneralizedGradientConical,
         [](double x, double y) {
             double angle = std::atan2(y, x);
             return (angle < 0 ? angle + kTurn : angle) / kTurn;
         }},
        {kZRGGeneralizedGradientDiamond, [](double x, double y) { return std::max(std::abs(x), std::abs(y)); }},
        {kZRGGeneralizedGradientSpiral,
         [](double x, double y) {
             double t = std::hypot(x, y) - std::atan2(y, x) / kTurn;
             return t - std::floor(t);
         }},
        {kZRGGeneralizedGradientXY, [](double x, double y) { return std::abs(x) * std::abs(y); }},
        {kZRGGeneralizedGradientSqrtXY, [](double x, double y) { return std::sqrt(std::abs(x) * std::abs(y)); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.type));
        uint32_t checked = 0;
        for (int32_t y = 0; y < 100; y += 7) {
            std::vector<uint32_t> row = Shade(Gradient(c.type, {100, 0, 0, 100, 50, 50}), 0, y, 100);
            ASSERT_EQ(row.size(), 100u);
            for (int32_t x = 0; x < 100; x += 3) {
                // Undoes the transform by hand: take the pixel centre, subtract the offset of 50
                // and divide by the scale of 100.
                double t = c.t((x + 0.5 - 50) / 100, (y + 0.5 - 50) / 100);
                // Near the two ends a rounding difference can put conical or spiral pixels on the
                // far side of the jump, turning black into white, so these positions are left out.
                if (t < 0.03 || t > 0.97)
                    continue;
                EXPECT_NEAR(Red(row[x]), t * 255, 2) << x << "," << y;
                ++checked;
            }
        }
        // Guards against a kind whose samples were nearly all skipped, which would otherwise pass
        // without being tested. The steps of 7 and 3 give 15 * 34 = 510 candidates per kind.
        EXPECT_GT(checked, 20u);
    }
}

// Ramp positions along a linear gradient over 100 pixels, at pixel centres x + 0.5, under each
// spreading. Position 1.505 is past the end; −0.2 before the start.
TEST(GeneralizedGradient, RepeatMirrorAndWrapSpreadTheRamp)
{
    struct Case {
        bool mirror, wrap;
        uint32_t repeat;
        int32_t x;
        int expectedRed;
    };
    // The position is multiplied by the repeat count, and under mirroring odd ramps run backwards.
    // At x 75 with two mirrored ramps, 0.755 * 2 = 1.51 lies in the second, so 1 - 0.51 = 0.49
    // gives 125. Without wrap the position is held at 1 first: two mirrored ramps end on the first
    // colour and three on the last. With wrap it goes on: 1.505 * 2 = 3.01 is in an odd ramp and
    // gives 0.99, or 252.
    static constexpr Case kCases[] = {
        {false, false, 0, 150, 255}, {false, false, 0, -20, 0},   // the ends hold their colours
        {false, true, 0, 150, 129},  {false, true, 0, 50, 128},   // wrap repeats the unit
        {false, false, 2, 25, 130},  {false, false, 2, 75, 129},  // two ramps within the unit
        {true, false, 2, 25, 130},   {true, false, 2, 50, 253},   // forward ...
        {true, false, 2, 75, 125},   {true, false, 2, 99, 3},     // ... and back
        {true, false, 2, 150, 0},    {true, false, 3, 150, 255},  // past the end: first colour for even repeats
        {true, true, 0, 150, 126},   {true, true, 2, 150, 252},   // mirrored and wrapped
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " wrap " << c.wrap << " repeat " << c.repeat
                                        << " at " << c.x);
        ZRGGeneralizedGradient gradient = Gradient(kZRGGeneralizedGradientLinear, {100, 0, 0, 100, 0, 0});
        gradient.mirror = c.mirror;
        gradient.wrap = c.wrap;
        gradient.repeat = c.repeat;
        std::vector<uint32_t> pixel = Shade(gradient, c.x, 0, 1);
        ASSERT_EQ(pixel.size(), 1u);
        EXPECT_NEAR(Red(pixel[0]), c.expectedRed, 1);
    }
}

TEST(GeneralizedGradient, SingularMatricesPaintTheColourAtTheOrigin)
{
    constexpr ZRGGeneralizedGradientStop kStops[] = {{0, 0xFFFF0000}, {1, 0xFF0000FF}};
    // Walks the enum by number, so the kinds have to stay consecutive, with linear first and
    // sqrt-xy last, for each to be covered.
    for (int type = kZRGGeneralizedGradientLinear; type <= kZRGGeneralizedGradientSqrtXY; ++type) {
        SCOPED_TRACE(testing::Message() << "kind " << type);
        auto kind = static_cast<ZRGGeneralizedGradientType>(type);
        // The first two matrices have determinant 0, the second because 2 * 2 - 4 * 1 = 0. The
        // third has determinant 0.25 but fits the whole unit into half a pixel, and is expected to
        // be handled in the same way. The result is a flat span in the first stop's colour, not a
        // failed creation.
        for (ZRGGeneralizedGradientMatrix transform :
             {ZRGGeneralizedGradientMatrix{0, 0, 0, 0, 30, 40}, ZRGGeneralizedGradientMatrix{2, 4, 1, 2, 0, 0},
              ZRGGeneralizedGradientMatrix{0.5f, 0, 0, 0.5f, 0, 0}}) {
            std::vector<uint32_t> row = Shade(Gradient(kind, transform, kStops, 2), -5, 3, 20);
            EXPECT_EQ(row, std::vector<uint32_t>(20, 0xFFFF0000));
        }
    }
}

TEST(GeneralizedGradient, StopsAtOnePositionSwitchAbruptlyAndSupersamplingSoftensTheEdge)
{
    // The doubled offset 0.505 is exactly the centre of pixel 50, so samples spread over that
    // pixel fall on both sides of the switch while its neighbours lie wholly on one side.
    constexpr ZRGGeneralizedGradientStop kStops[] = {
        {0, 0xFF000000}, {0.505f, 0xFF000000}, {0.505f, 0xFFFFFFFF}, {1, 0xFFFFFFFF}};
    ZRGGeneralizedGradient gradient = Gradient(kZRGGeneralizedGradientLinear, {100, 0, 0, 100, 0, 0}, kStops, 4);
    for (uint8_t filter : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "filter " << int(filter));
        gradient.filter = filter;
        std::vector<uint32_t> row = Shade(gradient, 0, 0, 100);
        ASSERT_EQ(row.size(), 100u);
        uint32_t between = 0;
        for (uint32_t x = 0; x < 100; ++x) {
            between += Red(row[x]) != 0 && Red(row[x]) != 255;
            // Pixel 50 is compared with itself here, so either colour passes without
            // supersampling. The count of in-between values is what constrains it.
            EXPECT_EQ(Red(row[x]), x < 50 ? 0 : x > 50 ? 255 : Red(row[x])) << x;
        }
        EXPECT_EQ(between, filter ? 1u : 0u);
    }
}

TEST(GeneralizedGradient, ColoursMixUnpremultipliedThenPremultiply)
{
    // Alpha 0x80 scales 0xFF to 0x80 and 0x80 to 0x40, giving 0x80804000. Both stops are the same,
    // so the position along the ramp has no effect.
    constexpr ZRGGeneralizedGradientStop kFlat[] = {{0, 0x80FF8000}, {1, 0x80FF8000}};
    std::vector<uint32_t> row = Shade(Gradient(kZRGGeneralizedGradientRadial, kIdentity, kFlat, 2), 0, 0, 3);
    EXPECT_EQ(row, std::vector<uint32_t>(3, 0x80804000));
    // Half way (fraction 128 of 255) from transparent to 0xFFFF8040 mixes to 0x80804020, which
    // premultiplies to 0x80402010.
    constexpr ZRGGeneralizedGradientStop kFade[] = {{0, 0x00000000}, {1, 0xFFFF8040}};
    // Premultiplying the stops before mixing would give 0x80804020, so this pixel tells the two
    // orders apart.
    row = Shade(Gradient(kZRGGeneralizedGradientLinear, {100, 0, 0, 100, 0, 0}, kFade, 2), 50, 0, 1);
    EXPECT_EQ(row, std::vector<uint32_t>{0x80402010});
}

// Offsets out of order or outside the unit are held into order; no stops draw nothing.
TEST(GeneralizedGradient, UnusualRampsStayWithinTheirStops)
{
    // The offsets fall, leave the unit on both sides and end in NaN, which compares false with any
    // number. The test pins down the colours at the two ends, not the pixels between.
    constexpr ZRGGeneralizedGradientStop kDisordered[] = {
        {0.6f, 0xFF000000}, {0.2f, 0xFFFF0000}, {-3, 0xFF00FF00}, {7, 0xFFFFFFFF}, {NAN, 0xFF0000FF}};
    // The span runs from pixel -10 to 109, so its ends lie at -0.095 and 1.095, outside the unit
    // on either side.
    std::vector<uint32_t> row =
        Shade(Gradient(kZRGGeneralizedGradientLinear, {100, 0, 0, 100, 0, 0}, kDisordered, 5), -10, 0, 120);
    ASSERT_EQ(row.size(), 120u);
    EXPECT_EQ(row[0], 0xFF000000u);    // before 0.6: the first stop
    EXPECT_EQ(row[119], 0xFF0000FFu);  // past the end: the last stop

    // A null stop pointer with a count of 0 still makes a shader, and the span must be written as
    // transparent, not left holding the filler.
    std::vector<uint32_t> none = Shade(Gradient(kZRGGeneralizedGradientDiamond, kIdentity, nullptr, 0), 0, 0, 4);
    EXPECT_EQ(none, std::vector<uint32_t>(4, 0));
}

// Rows may come in any order: each span starts from its own row.
TEST(GeneralizedGradient, SpansDoNotDependOnTheRowsBefore)
{
    for (uint8_t filter : {0, 1}) {
        // The skewed matrix makes both gradient coordinates change with x and with y, so a
        // position carried over from an earlier row would alter the colours.
        ZRGGeneralizedGradient gradient = Gradient(kZRGGeneralizedGradientSpiral, {37, 11, -9, 41, 20, 30});
        gradient.filter = filter;
        ZRGGeneralizedGradientShader* shader;
        ASSERT_TRUE(ZRGGeneralizedGradientShaderCreate(gradient, {1.5f, 0, 0, 1.5f, 3, 4}, &shader));
        std::vector<uint32_t> row(64);
        // Jumps up, down and below zero and comes back to row 3. Each result is compared with that
        // of a new shader that has shaded no other row.
        for (int32_t y : {40, 3, 77, -12, 3}) {
            ASSERT_TRUE(ZRGGeneralizedGradientShaderShadeSpan(shader, -7, y, 64, row.data()));
            EXPECT_EQ(row, Shade(gradient, -7, y, 64, {1.5f, 0, 0, 1.5f, 3, 4})) << "row " << y;
        }
        ZRGGeneralizedGradientShaderDestroy(shader);
    }
}

TEST(GeneralizedGradient, FailedAllocationsLeaveOutOfMemoryPending)
{
    // The failing allocation moves one further each time round, through creation and then shading,
    // until both succeed. No count is written down, so the test follows along when the number of
    // allocations changes.
    ZRGGeneralizedGradient gradient = Gradient(kZRGGeneralizedGradientRadial, {50, 0, 0, 50, 0, 0});
    gradient.filter = 2;
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << nth);
        // Starts as null because the destroy call below runs on each pass, including those where
        // creation fails.
        ZRGGeneralizedGradientShader* shader = nullptr;
        std::vector<uint32_t> row(16, 0xDEADBEEF);
        ZRTestingFailAllocation(nth);
        bool made = ZRGGeneralizedGradientShaderCreate(gradient, kIdentity, &shader);
        bool shaded = made && ZRGGeneralizedGradientShaderShadeSpan(shader, 0, 0, 16, row.data());
        // Switched off before the checks, so the injected failure cannot hit later work.
        ZRTestingFailAllocation(0);
        // Comes before the break, so the shader of the successful last pass is destroyed too.
        ZRGGeneralizedGradientShaderDestroy(shader);
        if (shaded)
            break;
        EXPECT_TRUE(ZRErrorIsPending());
        if (made)
            EXPECT_EQ(row, std::vector<uint32_t>(16, 0));  // the span is left cleared
        else
            EXPECT_EQ(shader, nullptr);
        // Clears the error, so that the next pass finds one pending only if its own failure raised
        // it.
        ZRErrorReset();
    }
}

}  // namespace
