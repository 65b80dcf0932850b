// Contexts, checked by the pixels they draw on small surfaces: exact where no edge is
// antialiased, with a tolerance where Cairo's coverage decides. Covers the state stack and its
// latch, transforms, clips, fills and strokes with every blend path (direct, through coverage,
// unbounded operators), dashes, hairlines, stipples, and images with their filtering rule.
#include "graphics/context.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/error.h"
#include "foundation/testing.h"
#include "graphics/region.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kClear = 0;

struct ContextHolder {
    ZRGContextRef context = nullptr;
    explicit ContextHolder(uint32_t size = 16, bool alpha = true)
    {
        EXPECT_TRUE(ZRGContextCreate(size, size, alpha, &context));
    }
    ~ContextHolder() { ZRGContextRelease(context); }
    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const uint8_t* pixels = static_cast<const uint8_t*>(ZRGContextGetPixels(context));
        return reinterpret_cast<const uint32_t*>(pixels + y * ZRGContextGetWidth(context) * 4)[x];
    }
    // The pixels inside a rectangle that are not the given colour.
    int CountOther(int x0, int y0, int x1, int y1, uint32_t colour) const
    {
        int count = 0;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++)
                count += Pixel(x, y) != colour;
        }
        return count;
    }
    // The sum of all alphas, in whole pixels.
    double Coverage() const
    {
        double sum = 0;
        for (uint32_t y = 0; y < ZRGContextGetHeight(context); y++) {
            for (uint32_t x = 0; x < ZRGContextGetWidth(context); x++)
                sum += (Pixel(x, y) >> 24) / 255.0;
        }
        return sum;
    }
    int CountColour(uint32_t colour) const
    {
        int size = static_cast<int>(ZRGContextGetWidth(context));
        return size * size - CountOther(0, 0, size, size, colour);
    }
};

void FillRect(ZRGContextRef context, float x, float y, float w, float h)
{
    ZRGContextAddRectangle(context, {{x, y}, {w, h}});
    ZRGContextFill(context);
}

TEST(Context, StateStackAndLatch)
{
    ContextHolder c;
    EXPECT_TRUE(ZRGContextIsValid(c.context));
    EXPECT_FALSE(ZRGContextIsOpaque(c.context));
    ZRGContextSetFillRGBAColor(c.context, 1, 0, 0, 1);
    ZRGContextSave(c.context);
    ZRGContextSetFillRGBAColor(c.context, 0, 0, 1, 1);
    ZRGContextTranslateCTM(c.context, 8, 0);
    ZRGContextClipToRect(c.context, {{0, 0}, {4, 4}});
    ZRGContextSetBlendMode(c.context, kZRGBlendModeClear);
    ZRGContextRestore(c.context);
    // Paint, transform, clip and blend mode are back: a red square at the origin.
    FillRect(c.context, 0, 0, 16, 16);
    EXPECT_EQ(c.CountColour(kRed), 256);
    EXPECT_TRUE(ZRGContextIsValid(c.context));

    // Restoring the first state clears the latch for good; later calls do nothing.
    ZRGContextRestore(c.context);
    EXPECT_FALSE(ZRGContextIsValid(c.context));
    ZRGContextSetFillRGBAColor(c.context, 0, 0, 1, 1);
    FillRect(c.context, 0, 0, 16, 16);
    EXPECT_EQ(c.CountColour(kRed), 256);

    // A paint set on an invalid context is not kept (ASan's leak check sees a kept reference).
    ZRGPaintRef paint;
    ASSERT_TRUE(ZRGPaintCreateWithSolidColor(0, 1, 0, 1, &paint));
    ZRGContextSetStrokePaint(c.context, paint);
    ZRGPaintRelease(paint);

    ContextHolder opaque(4, false);
    EXPECT_TRUE(ZRGContextIsOpaque(opaque.context));
    EXPECT_EQ(ZRGContextGetWidth(opaque.context), 4u);
}

TEST(Context, OpacitiesAreClamped)
{
    struct Case {
        float opacity;
        uint32_t alpha;
    };
    const Case kCases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.opacity);
        ContextHolder h(4);
        ZRGContextSetFillOpacity(h.context, c.opacity);
        FillRect(h.context, 0, 0, 4, 4);
        EXPECT_EQ(h.Pixel(1, 1) >> 24, c.alpha);
    }
}

TEST(Context, Transforms)
{
    // Scale 2, then a translation of 10 applied first: drawing moves by 20 device pixels.
    ContextHolder c(32);
    ZRGContextScaleCTM(c.context, 2, 2);
    ZRGContextConcatCTM(c.context, ZRGAffineTransformMakeTranslation(10, 0));
    ZRGAffineTransform device = ZRGContextGetDeviceTransform(c.context);
    EXPECT_FLOAT_EQ(device.tx, 20);
    FillRect(c.context, 0, 0, 1, 1);
    EXPECT_EQ(c.Pixel(20, 0), 0xFF000000u);
    EXPECT_EQ(c.Pixel(21, 1), 0xFF000000u);
    EXPECT_EQ(c.Pixel(19, 0), kClear);
    EXPECT_EQ(c.Pixel(22, 0), kClear);

    // After a save, the identity user transform (or a reset) gives the transform of the save.
    ZRGContextSave(c.context);
    ZRGContextRotateCTM(c.context, 30);
    ZRGContextSetTransform(c.context, ZRGAffineTransformMakeIdentity());
    EXPECT_FLOAT_EQ(ZRGContextGetDeviceTransform(c.context).tx, 20);
    ZRGContextTranslateCTM(c.context, 1, 1);
    ZRGContextResetCTM(c.context);
    EXPECT_FLOAT_EQ(ZRGContextGetDeviceTransform(c.context).ty, 0);
    ZRGContextRestore(c.context);

    // A transform that scales to nothing draws nothing and leaves everything usable.
    ZRGContextScaleCTM(c.context, 0, 1);
    ZRGRectangle bounds = {{1, 1}, {1, 1}};
    ZRGContextGetClipBounds(c.context, &bounds);
    EXPECT_EQ(bounds.size.width, 0);
    EXPECT_EQ(bounds.origin.x, 0);
    ZRGContextSetFillRGBAColor(c.context, 1, 0, 0, 1);
    FillRect(c.context, 0, 0, 100, 100);
    ZRGContextClipToRect(c.context, {{0, 0}, {5, 5}});
    EXPECT_TRUE(ZRGContextIsValid(c.context));
    EXPECT_EQ(c.CountColour(kRed), 0);
}

TEST(Context, Clips)
{
    ContextHolder c;
    ZRGContextScaleCTM(c.context, 2, 2);
    ZRGContextClipToRect(c.context, {{1, 1}, {3, 2}});
    ZRGIntegerRectangle device;
    ZRGContextGetDeviceClipBounds(c.context, &device);
    EXPECT_EQ(device.x, 2);
    EXPECT_EQ(device.y, 2);
    EXPECT_EQ(device.width, 6u);
    EXPECT_EQ(device.height, 4u);
    ZRGRectangle user;
    ZRGContextGetClipBounds(c.context, &user);
    EXPECT_FLOAT_EQ(user.origin.x, 1);
    EXPECT_FLOAT_EQ(user.size.width, 3);

    // A replacing clip ignores what was clipped before.
    ZRGContextSetClipToRect(c.context, {{0, 0}, {1, 1}});
    ZRGContextGetDeviceClipBounds(c.context, &device);
    EXPECT_EQ(device.x, 0);
    EXPECT_EQ(device.width, 2u);

    // A user-space region is transformed; a device region is not.
    ZRGRegionRef region;
    ASSERT_TRUE(ZRGRegionCreate(&region));
    ASSERT_TRUE(ZRGRegionSetRect(region, {0, 0, 3, 3}));
    ContextHolder d;
    ZRGContextSetFillRGBAColor(d.context, 1, 0, 0, 1);
    ZRGContextScaleCTM(d.context, 2, 2);
    ZRGContextSave(d.context);
    ZRGContextClipToRegion(d.context, region);
    FillRect(d.context, 0, 0, 16, 16);
    ZRGContextRestore(d.context);
    EXPECT_EQ(d.CountColour(kRed), 36);
    ZRGContextIntersectClipWithDeviceRegion(d.context, region);
    ZRGContextSetFillRGBAColor(d.context, 0, 0, 1, 1);
    FillRect(d.context, 0, 0, 16, 16);
    EXPECT_EQ(d.CountColour(kBlue), 9);
    ZRGContextReplaceClipWithDeviceRegion(d.context, region);
    ZRGRegionDestroy(region);

    // Clipping to the current path under the even-odd rule leaves a hole.
    ContextHolder e;
    ZRGContextSetFillRule(e.context, kZRGFillRuleEvenOdd);
    ZRGContextAddRectangle(e.context, {{0, 0}, {8, 8}});
    ZRGContextAddRectangle(e.context, {{2, 2}, {4, 4}});
    ZRGContextClipToCurrentPath(e.context);
    ZRGContextSetFillRule(e.context, kZRGFillRuleNonZero);
    FillRect(e.context, 0, 0, 16, 16);
    EXPECT_EQ(e.CountColour(0xFF000000), 64 - 16);
    EXPECT_EQ(e.Pixel(3, 3), kClear);
}

TEST(Context, CurrentPath)
{
    ContextHolder c;
    // Nothing to fill: the call does nothing.
    ZRGContextFill(c.context);
    EXPECT_TRUE(ZRGContextIsValid(c.context));

    ZRGContextAddDot(c.context, {3, 4});
    ZRGPathRef copy = nullptr;
    ZRGContextCopyPath(c.context, &copy);
    ZRGRectangle box;
    ASSERT_TRUE(ZRGPathGetBoundingBox(copy, &box));
    EXPECT_FLOAT_EQ(box.origin.x, 3);
    EXPECT_FLOAT_EQ(box.origin.y, 4);
    EXPECT_FLOAT_EQ(box.size.width, 0.25f);
    EXPECT_FALSE(ZRGPathIsMutable(copy));
    ZRGPathRelease(copy);

    // Filling with no paint consumes the path and draws nothing.
    ZRGContextSetFillNone(c.context);
    ZRGContextFill(c.context);
    EXPECT_TRUE(ZRGContextIsValid(c.context));
    ZRGContextBeginPath(c.context);
    EXPECT_TRUE(ZRGContextIsValid(c.context));
    ZRGContextBeginPath(c.context);  // the first one was never consumed
    EXPECT_FALSE(ZRGContextIsValid(c.context));

    // With no current path, a copy is null and clears the latch.
    ContextHolder d;
    ZRGPathRef none = reinterpret_cast<ZRGPathRef>(1);
    ZRGContextCopyPath(d.context, &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(ZRGContextIsValid(d.context));

    // Curves fill as expected: a quadratic bulge and a circle.
    ContextHolder e(32);
    ZRGContextMoveTo(e.context, {0, 16});
    ZRGContextQuadraticTo(e.context, {16, -16}, {32, 16});
    ZRGContextCloseSubpath(e.context);
    ZRGContextFill(e.context);
    EXPECT_EQ(e.Pixel(16, 2), 0xFF000000u);  // the apex is at y = 0
    EXPECT_EQ(e.Pixel(2, 2), kClear);
    ZRGContextAddEllipse(e.context, {16, 24}, {4, 4}, 0);
    ZRGContextFill(e.context);
    EXPECT_EQ(e.Pixel(16, 24), 0xFF000000u);
    EXPECT_EQ(e.Pixel(12, 20), kClear);
}

TEST(Context, BlendModesOutsideTheShape)
{
    // The unbounded operators must not touch pixels outside the shape, as others don't.
    struct Case {
        ZRGBlendMode mode;
        uint32_t inside;
    };
    const Case kCases[] = {
        {kZRGBlendModeSourceIn, kBlue},        {kZRGBlendModeSourceOut, kClear}, {kZRGBlendModeDestinationIn, kRed},
        {kZRGBlendModeDestinationAtop, kRed},  {kZRGBlendModeCopy, kBlue},       {kZRGBlendModeClear, kClear},
        {kZRGBlendModeDestinationOut, kClear},
    };
    for (bool stroke : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.mode << (stroke ? " stroke" : " fill"));
            ContextHolder h;
            ZRGContextSetFillRGBAColor(h.context, 1, 0, 0, 1);
            FillRect(h.context, 0, 0, 16, 16);
            ZRGContextSetBlendMode(h.context, c.mode);
            ZRGContextSetFillRGBAColor(h.context, 0, 0, 1, 1);
            ZRGContextSetStrokeRGBAColor(h.context, 0, 0, 1, 1);
            if (stroke) {
                ZRGContextSetStrokeWidth(h.context, 4);
                ZRGContextAddLine(h.context, {4, 8}, {12, 8});
                ZRGContextStroke(h.context);
            } else {
                FillRect(h.context, 4, 6, 8, 4);
            }
            EXPECT_TRUE(ZRGContextIsValid(h.context));
            EXPECT_EQ(h.CountOther(4, 6, 12, 10, c.inside), 0);
            EXPECT_EQ(h.CountColour(kRed) + h.CountOther(4, 6, 12, 10, kRed), 256);
        }
    }
}

TEST(Context, OpacityOfPatternsAndStipples)
{
    // A non-solid paint at half opacity, and a stippled fill keeping pixels whose x + y is odd.
    uint32_t pixel = kBlue;
    ZRGRaster raster = {kZRGRasterFormatPremultiplied, 1, 1, 4, &pixel};
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    ContextHolder c;
    ZRGContextSetFillPattern(c.context, image, ZRGAffineTransformMakeIdentity(), kZRGImageFilterNone);
    ZRGImageRelease(image);
    ZRGContextSetFillOpacity(c.context, 0.5f);
    FillRect(c.context, 0, 0, 4, 4);
    EXPECT_EQ(c.Pixel(2, 2), 0x7F00007Fu);

    ContextHolder s;
    ZRGContextSetFillPaintStyle(s.context, kZRGPaintStyleStippled);
    FillRect(s.context, 2, 2, 4, 4);
    for (uint32_t y = 2; y < 6; y++) {
        for (uint32_t x = 2; x < 6; x++)
            EXPECT_EQ(s.Pixel(x, y), (x + y) % 2 == 1 ? 0xFF000000u : kClear) << x << "," << y;
    }
    EXPECT_EQ(s.CountColour(0xFF000000), 8);
}

TEST(Context, CollapsedGradientsAndPatternsDrawNothing)
{
    // Gradients and patterns whose transform has no inverse (a gradient whose ends meet), used to
    // fill, stroke and colour a mask: nothing is drawn and the context goes on drawing.
    const float offsets[2] = {0, 1};
    const uint32_t colours[2] = {kRed, kBlue};
    uint32_t pixel = kBlue;
    ZRGRaster raster = {kZRGRasterFormatPremultiplied, 1, 1, 4, &pixel};
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    const ZRGAffineTransform collapsed = {0, 0, 0, 0, 4, 4}, flat = {8, 0, 8, 0, 0, 0};
    struct Case {
        const char* name;
        void (*paint)(ZRGContextRef, ZRGImageRef, const float*, const uint32_t*, ZRGAffineTransform);
        ZRGAffineTransform transform;
    };
    const Case kCases[] = {
        {"linear",
         [](ZRGContextRef c, ZRGImageRef, const float* o, const uint32_t* k, ZRGAffineTransform t) {
             ZRGContextSetFillGradient(c, kZRGGradientTypeLinear, o, k, 2, false, false, 1, t, kZRGImageFilterNone);
         },
         collapsed},
        {"radial",
         [](ZRGContextRef c, ZRGImageRef, const float* o, const uint32_t* k, ZRGAffineTransform t) {
             ZRGContextSetFillGradient(c, kZRGGradientTypeRadial, o, k, 2, false, false, 1, t, kZRGImageFilterNone);
         },
         flat},
        {"conical",
         [](ZRGContextRef c, ZRGImageRef, const float* o, const uint32_t* k, ZRGAffineTransform t) {
             ZRGContextSetFillGradient(c, kZRGGradientTypeConical, o, k, 2, false, false, 1, t, kZRGImageFilterNone);
         },
         collapsed},
        {"pattern",
         [](ZRGContextRef c, ZRGImageRef i, const float*, const uint32_t*, ZRGAffineTransform t) {
             ZRGContextSetFillPattern(c, i, t, kZRGImageFilterNone);
         },
         flat},
    };
    const uint8_t alphas[4] = {255, 255, 255, 255};
    const ZRGRaster mask = {kZRGRasterFormatAlpha, 2, 2, 2, const_cast<uint8_t*>(alphas)};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ContextHolder h;
        c.paint(h.context, image, offsets, colours, c.transform);
        ZRGContextSetStrokePaint(h.context, nullptr);
        FillRect(h.context, 0, 0, 8, 8);
        ZRGContextDrawPixels(h.context, &mask, {{0, 0}, {2, 2}}, kZRGImageFilterNone);
        EXPECT_TRUE(ZRGContextIsValid(h.context));
        EXPECT_EQ(h.CountColour(kClear), 256);
        ZRGContextSetFillRGBAColor(h.context, 1, 0, 0, 1);
        FillRect(h.context, 8, 8, 8, 8);
        EXPECT_EQ(h.CountColour(kRed), 64);
    }
    ZRGImageRelease(image);
}

TEST(Context, StrokesDashesAndHairlines)
{
    // Width 0 is a one-pixel line whatever the scale.
    ContextHolder c;
    ZRGContextSetStrokeRGBAColor(c.context, 1, 0, 0, 1);
    ZRGContextScaleCTM(c.context, 4, 4);
    ZRGContextAddLine(c.context, {0, 1.125f}, {4, 1.125f});
    ZRGContextStroke(c.context);
    EXPECT_TRUE(ZRGContextIsValid(c.context));
    EXPECT_EQ(c.CountColour(kRed), 16);
    EXPECT_EQ(c.CountOther(0, 4, 16, 5, kRed), 0);

    // Dash lists: an odd list repeats, an empty one is solid, all zeros cannot dash. Measured as
    // antialiased coverage, in pixels.
    struct Case {
        std::vector<float> lengths;
        bool valid;
        int red;
    };
    const Case kCases[] = {
        {{4}, true, 8},        // on 4, off 4, on 4, off 4
        {{4, 2, 1}, true, 9},  // 4 on, 2 off, 1 on, 4 off, 2 on, 1 off, 2 on
        {{}, true, 16},       {{0, 0}, false, 0}, {{-1, 4}, false, 0},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.lengths.size());
        ContextHolder h;
        ZRGContextSetStrokeRGBAColor(h.context, 1, 0, 0, 1);
        ZRGContextSetStrokeDashes(h.context, 0, k.lengths.data(), static_cast<uint32_t>(k.lengths.size()));
        ZRGContextSetStrokeWidth(h.context, 1);
        ZRGContextSetShouldAntialias(h.context, true);
        ZRGContextAddLine(h.context, {0, 4.5f}, {16, 4.5f});
        ZRGContextStroke(h.context);
        EXPECT_EQ(ZRGContextIsValid(h.context), k.valid);
        EXPECT_NEAR(h.Coverage(), k.red, 0.1);
    }

    // A dash list a script made too long for the host's memory fails the stroke instead of
    // throwing out of it; an odd count doubles what the stroke would need.
    {
        ContextHolder h;
        ZRGContextSetStrokeRGBAColor(h.context, 1, 0, 0, 1);
        const std::vector<float> lengths(5'000'001, 1.0f);
        ZRGContextSetStrokeDashes(h.context, 0, lengths.data(), static_cast<uint32_t>(lengths.size()));
        ZRGContextSetStrokeWidth(h.context, 1);
        ZRGContextAddLine(h.context, {0, 4.5f}, {16, 4.5f});
        ZRTestingSetHostMemoryRoom(uint64_t(1) << 20);
        ZRGContextStroke(h.context);
        ZRTestingSetHostMemoryRoom(0);
        EXPECT_FALSE(ZRGContextIsValid(h.context));
        EXPECT_FALSE(ZRErrorIsPending());
        EXPECT_EQ(h.CountColour(kRed), 0);
    }

    // A hairline's dashes are user-space lengths in every direction, also under a scale that
    // stretches one way only.
    for (bool across : {true, false}) {
        SCOPED_TRACE(across ? "across" : "down");
        ContextHolder s;
        ZRGContextSetStrokeRGBAColor(s.context, 1, 0, 0, 1);
        ZRGContextScaleCTM(s.context, 2, 1);
        const float lengths[1] = {4};
        ZRGContextSetStrokeDashes(s.context, 0, lengths, 1);
        if (across)
            ZRGContextAddLine(s.context, {0, 4.5f}, {8, 4.5f});
        else
            ZRGContextAddLine(s.context, {2.25f, 0}, {2.25f, 16});
        ZRGContextStroke(s.context);
        for (uint32_t i = 0; i < 16; i++) {
            uint32_t expected = across ? (i < 8 ? kRed : kClear) : (i % 8 < 4 ? kRed : kClear);
            EXPECT_EQ(across ? s.Pixel(i, 4) : s.Pixel(4, i), expected) << i;
        }
    }

    // A phase on a state without dashes makes an empty pattern: the stroke stays solid.
    ContextHolder p;
    ZRGContextSetStrokeRGBAColor(p.context, 1, 0, 0, 1);
    ZRGContextSetStrokeDashPhase(p.context, 3);
    ZRGContextSetStrokeWidth(p.context, 1);
    ZRGContextAddLine(p.context, {0, 4.5f}, {16, 4.5f});
    ZRGContextStroke(p.context);
    EXPECT_EQ(p.CountColour(kRed), 16);

    // Miter joins for 2 and above; bevel cuts the corner.
    for (uint32_t join : {0u, 2u, 7u}) {
        SCOPED_TRACE(join);
        ContextHolder j;
        ZRGContextSetStrokeRGBAColor(j.context, 1, 0, 0, 1);
        ZRGContextSetStrokeWidth(j.context, 4);
        ZRGContextSetStrokeMiterLimit(j.context, 10);
        ZRGContextSetStrokeJoinStyle(j.context, static_cast<ZRGJoinStyle>(join));
        const ZRGPoint corner[3] = {{4, 12}, {4, 4}, {12, 4}};
        ZRGContextAddPolyline(j.context, corner, 3);
        ZRGContextStroke(j.context);
        EXPECT_EQ(j.Pixel(2, 2), join == 0 ? kClear : kRed);
    }
}

// Shapes reaching millions of pixels past the surface draw what they cover of it, as the same
// shapes kept near it do (Cairo's own coordinates wrap beyond about eight million pixels).
TEST(Context, ShapesReachingFarPastTheSurface)
{
    struct Case {
        const char* name;
        float width;  // stroke width, or below 0 for a fill
        std::vector<float> dashes;
        float turn;        // degrees
        ZRGPoint from[2];  // near, far
        ZRGPoint to[2];
    };
    const Case kCases[] = {
        {"fill", -1, {}, 0, {{3, 2}, {3, 2}}, {{20, 20}, {1e7f, 1e7f}}},
        {"fill from far", -1, {}, 0, {{-3, -3}, {-3e9f, -3e9f}}, {{13, 9}, {13, 9}}},
        {"stroke", 3, {}, 0, {{2, 8}, {2, 8}}, {{20, 8}, {1e7f, 8}}},
        {"hairline", 0, {}, 0, {{2, 8.5f}, {2, 8.5f}}, {{20, 8.5f}, {3e9f, 8.5f}}},
        {"turned", 3, {}, 90, {{2, -8}, {2, -8}}, {{20, -8}, {1e7f, -8}}},
        {"dashed", 1, {3, 5}, 0, {{-16, 8.5f}, {-16, 8.5f}}, {{20, 8.5f}, {1e7f, 8.5f}}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        ContextHolder near, far;
        for (ContextHolder* h : {&near, &far}) {
            ZRGContextRef c = h->context;
            ZRGPoint from = k.from[h == &far], to = k.to[h == &far];
            ZRGContextRotateCTM(c, k.turn);
            ZRGContextSetFillRGBAColor(c, 1, 0, 0, 1);
            ZRGContextSetStrokeRGBAColor(c, 1, 0, 0, 1);
            ZRGContextSetStrokeWidth(c, k.width);
            ZRGContextSetStrokeDashes(c, 0, k.dashes.data(), static_cast<uint32_t>(k.dashes.size()));
            if (k.width < 0) {
                const ZRGPoint corners[4] = {from, {to.x, from.y}, to, {from.x, to.y}};
                ZRGContextAddPolygon(c, corners, 4);
                ZRGContextFill(c);
            } else {
                ZRGContextAddLine(c, from, to);
                ZRGContextStroke(c);
            }
            EXPECT_TRUE(ZRGContextIsValid(c));
        }
        EXPECT_GT(near.CountColour(kRed), 0);
        for (uint32_t y = 0; y < 16; y++) {
            for (uint32_t x = 0; x < 16; x++)
                EXPECT_EQ(far.Pixel(x, y), near.Pixel(x, y)) << x << "," << y;
        }
    }

    // A dashed line starting far off keeps its dashes in step along the whole line.
    ContextHolder d;
    ZRGContextSetStrokeRGBAColor(d.context, 1, 0, 0, 1);
    ZRGContextSetStrokeWidth(d.context, 1);
    const float kDashes[] = {3, 5};
    ZRGContextSetStrokeDashes(d.context, 0, kDashes, 2);
    ZRGContextAddLine(d.context, {-8000000, 4.5f}, {16, 4.5f});
    ZRGContextStroke(d.context);
    for (uint32_t x = 0; x < 16; x++)
        EXPECT_EQ(d.Pixel(x, 4), x % 8 < 3 ? kRed : kClear) << x;

    // Past a curve that leaves the surface, dashes stay in step with the same path drawn whole
    // (a far point elsewhere in the path sends it the long way).
    ContextHolder whole, cut;
    for (ContextHolder* h : {&whole, &cut}) {
        ZRGContextSetStrokeRGBAColor(h->context, 1, 0, 0, 1);
        ZRGContextSetStrokeWidth(h->context, 1);
        ZRGContextSetStrokeDashes(h->context, 0, kDashes, 2);
        ZRGContextMoveTo(h->context, {1, 4.5f});
        ZRGContextCubicTo(h->context, {1, -60}, {40, -60}, {40, 8.5f});
        ZRGContextLineTo(h->context, {0, 8.5f});
        if (h == &cut) {
            ZRGContextMoveTo(h->context, {1e8f, 1e8f});
            ZRGContextLineTo(h->context, {1e8f + 1, 1e8f});
        }
        ZRGContextStroke(h->context);
    }
    for (uint32_t x = 0; x < 16; x++)
        EXPECT_EQ(cut.Pixel(x, 8), whole.Pixel(x, 8)) << x;

    // A circle far larger than the surface covers all of it; so does a clip to it.
    ContextHolder e;
    ZRGContextSetFillRGBAColor(e.context, 1, 0, 0, 1);
    ZRGContextAddEllipse(e.context, {8, 8}, {2e7f, 2e7f}, 0);
    ZRGContextClipToCurrentPath(e.context);
    ZRGContextAddEllipse(e.context, {-1e7f, 8}, {1e7f + 40, 1e7f + 40}, 0);
    ZRGContextFill(e.context);
    EXPECT_EQ(e.CountColour(kRed), 256);
}

// Images and clips reaching millions of pixels past the surface keep what they cover of it.
TEST(Context, ImagesAndClipsReachingFarPastTheSurface)
{
    std::vector<uint32_t> red(100, kRed);
    ZRGRaster raster = {kZRGRasterFormatPremultiplied, 10, 10, 40, red.data()};
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterNoCopy(&raster, &image));
    ContextHolder drawn;
    ZRGContextDrawImage(drawn.context, image, {{0, 0}, {1e7f, 1e7f}}, kZRGImageFilterNone);
    EXPECT_EQ(drawn.CountColour(kRed), 256);
    ZRGImageRelease(image);

    ZRGRegionRef region;
    ASSERT_TRUE(ZRGRegionCreate(&region));
    ZRGRegionSetRect(region, {4, 4, 2000000000, 2000000000});
    struct Case {
        const char* name;
        float scale;
        void (*clip)(ZRGContextRef, ZRGRegionRef);
        int red;
    };
    const Case kCases[] = {
        {"rectangle", 1,
         [](ZRGContextRef c, ZRGRegionRef) {
             ZRGContextClipToRect(c, {{4, 4}, {1e7f, 1e7f}});
         },
         144},
        {"set rectangle", 1,
         [](ZRGContextRef c, ZRGRegionRef) {
             ZRGContextSetClipToRect(c, {{4, 4}, {1e7f, 1e7f}});
         },
         144},
        {"region", 1, [](ZRGContextRef c, ZRGRegionRef r) { ZRGContextClipToRegion(c, r); }, 144},
        {"scaled region", 1.5f, [](ZRGContextRef c, ZRGRegionRef r) { ZRGContextClipToRegion(c, r); }, 100},
        {"device region", 1, [](ZRGContextRef c, ZRGRegionRef r) { ZRGContextReplaceClipWithDeviceRegion(c, r); }, 144},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        ContextHolder c;
        ZRGContextScaleCTM(c.context, k.scale, k.scale);
        k.clip(c.context, region);
        ZRGContextResetCTM(c.context);
        ZRGContextSetFillRGBAColor(c.context, 1, 0, 0, 1);
        FillRect(c.context, 0, 0, 16, 16);
        EXPECT_EQ(c.CountColour(kRed), k.red);
    }
    ZRGRegionDestroy(region);
}

// A stroke in a paint rendered over the area it can touch (here a diamond gradient of one colour)
// covers what the same stroke in a solid colour covers, whatever its caps and joins.
TEST(Context, StrokesInRenderedPaintsKeepTheirCapsAndJoins)
{
    const uint32_t colours[2] = {kRed, kRed};
    const float offsets[2] = {0, 1};
    for (uint32_t cap : {0u, 1u, 2u}) {
        for (uint32_t join : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "cap " << cap << " join " << join);
            ContextHolder solid(64), rendered(64);
            ZRGContextSetStrokeRGBAColor(solid.context, 1, 0, 0, 1);
            ZRGContextSetStrokeGradient(rendered.context, kZRGGradientTypeDiamond, offsets, colours, 2, false, false, 0,
                                        {64, 0, 0, 64, 0, 0}, kZRGImageFilterNone);
            for (ContextHolder* h : {&solid, &rendered}) {
                ZRGContextSetStrokeWidth(h->context, 24);
                ZRGContextSetStrokeCapStyle(h->context, static_cast<ZRGCapStyle>(cap));
                ZRGContextSetStrokeJoinStyle(h->context, static_cast<ZRGJoinStyle>(join));
                ZRGContextSetStrokeMiterLimit(h->context, join == 2 ? 10.0f : 0.0f);
                const ZRGPoint corner[3] = {{18, 18}, {46, 46}, {46, 30}};
                ZRGContextAddPolyline(h->context, corner, 3);
                ZRGContextStroke(h->context);
            }
            EXPECT_EQ(rendered.CountOther(0, 0, 64, 64, kRed), solid.CountOther(0, 0, 64, 64, kRed));
            EXPECT_EQ(rendered.CountColour(kRed), solid.CountColour(kRed));
        }
    }
}

TEST(Context, ImageFilteringRule)
{
    // A 2 x 2 checkerboard image; filtering shows as mixed colours between its pixels.
    uint32_t pixels[4] = {kRed, kBlue, kBlue, kRed};
    ZRGRaster raster = {kZRGRasterFormatPremultiplied, 2, 2, 8, pixels};
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    auto mixed = [](const ContextHolder& h) {
        int count = 0;
        for (uint32_t y = 0; y < 16; y++) {
            for (uint32_t x = 0; x < 16; x++) {
                uint32_t p = h.Pixel(x, y);
                count += p != kRed && p != kBlue && p != kClear;
            }
        }
        return count;
    };
    struct Case {
        ZRGRectangle destination;
        ZRGImageFilter filter;
        bool filtered;
    };
    const Case kCases[] = {
        {{{5.4f, 5}, {2, 2}}, kZRGImageFilterHigh, false},  // only moved: never filtered
        {{{4, 4}, {8, 8}}, kZRGImageFilterNone, false},
        {{{4, 4}, {8, 8}}, kZRGImageFilterHigh, true},
        {{{4, 4}, {8, 8}}, kZRGImageFilterLow, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.destination.origin.x << " filter " << c.filter);
        ContextHolder h;
        ZRGContextTranslateCTM(h.context, 0.5f, 0);
        ZRGContextDrawImage(h.context, image, c.destination, c.filter);
        EXPECT_TRUE(ZRGContextIsValid(h.context));
        EXPECT_EQ(mixed(h) > 0, c.filtered);
        EXPECT_EQ(h.CountColour(kRed) > 0, true);
    }

    // Half the state's opacity, and a rectangle of the image.
    ContextHolder o;
    ZRGContextSetOpacity(o.context, 0.5f);
    ZRGContextDrawRectOfImage(o.context, image, {{1, 0}, {1, 1}}, {{0, 0}, {4, 4}}, kZRGImageFilterHigh);
    EXPECT_EQ(o.CountOther(0, 0, 4, 4, 0x7F00007F), 0);  // the blue pixel only, never its neighbours
    EXPECT_EQ(o.Pixel(4, 0), kClear);

    // A source rectangle reaching past the image draws its pixels in place and nothing beyond.
    ContextHolder past;
    ZRGContextDrawRectOfImage(past.context, image, {{1, 0}, {4, 4}}, {{0, 0}, {8, 8}}, kZRGImageFilterNone);
    EXPECT_TRUE(ZRGContextIsValid(past.context));
    EXPECT_EQ(past.Pixel(0, 0), kBlue);
    EXPECT_EQ(past.Pixel(1, 3), kRed);
    EXPECT_EQ(past.CountOther(2, 0, 16, 16, kClear), 0);
    EXPECT_EQ(past.CountOther(0, 4, 16, 16, kClear), 0);

    // Nine parts: corners keep their pixels, the middle stretches.
    ContextHolder n;
    ZRGContextDrawImageWithCenter(n.context, image, {{0.5f, 0.5f}, {1, 1}}, {{0, 0}, {16, 16}}, kZRGImageFilterNone);
    EXPECT_EQ(n.Pixel(0, 0), kRed);
    EXPECT_EQ(n.Pixel(15, 0), kBlue);
    EXPECT_EQ(n.Pixel(0, 15), kBlue);
    EXPECT_EQ(n.Pixel(15, 15), kRed);

    // On an invalid context nothing is drawn.
    ContextHolder invalid;
    ZRGContextRestore(invalid.context);
    ZRGContextDrawImage(invalid.context, image, {{0, 0}, {16, 16}}, kZRGImageFilterNone);
    EXPECT_EQ(invalid.CountColour(kClear), 256);
    ZRGImageRelease(image);
}

TEST(Context, AlphaImagesDrawInTheFillPaint)
{
    uint8_t alphas[4] = {255, 0, 0, 255};
    ZRGRaster raster = {kZRGRasterFormatAlpha, 2, 2, 2, alphas};
    ContextHolder c;
    ZRGContextSetFillRGBAColor(c.context, 1, 0, 0, 1);
    ZRGContextDrawPixels(c.context, &raster, {{0, 0}, {2, 2}}, kZRGImageFilterNone);
    EXPECT_EQ(c.Pixel(0, 0), kRed);
    EXPECT_EQ(c.Pixel(1, 0), kClear);
    EXPECT_EQ(c.Pixel(1, 1), kRed);

    // Without a fill paint a mask draws nothing and succeeds.
    ZRGContextSetFillNone(c.context);
    ZRGContextDrawPixels(c.context, &raster, {{4, 4}, {2, 2}}, kZRGImageFilterNone);
    EXPECT_TRUE(ZRGContextIsValid(c.context));
    EXPECT_EQ(c.Pixel(4, 4), kClear);
}

// A mask covers like a shape under every blend mode: where it is clear the destination stays,
// where it is opaque the pixels are those of a shape drawn there, and between they are mixed.
TEST(Context, AlphaImagesCoverLikeShapesUnderEveryBlendMode)
{
    uint8_t alphas[16 * 2];
    for (int x = 0; x < 16; x++)
        alphas[x] = alphas[16 + x] = x < 6 ? 255 : x < 10 ? 128 : 0;
    ZRGRaster raster = {kZRGRasterFormatAlpha, 16, 2, 16, alphas};
    for (uint32_t mode : {2u, 3u, 4u, 7u, 8u, 9u}) {
        SCOPED_TRACE(mode);
        ContextHolder image, shape;
        for (ContextHolder* h : {&image, &shape}) {
            ZRGContextSetFillRGBAColor(h->context, 0, 0, 1, 0.8f);
            FillRect(h->context, 0, 0, 16, 16);
            ZRGContextSetBlendMode(h->context, static_cast<ZRGBlendMode>(mode));
            ZRGContextSetFillRGBAColor(h->context, 1, 0, 0, 1);
        }
        ZRGContextDrawPixels(image.context, &raster, {{0, 0}, {16, 2}}, kZRGImageFilterNone);
        FillRect(shape.context, 0, 0, 6, 2);
        for (uint32_t x = 0; x < 16; x++) {
            if (x < 6 || x >= 10) {
                EXPECT_EQ(image.Pixel(x, 1), shape.Pixel(x, 1)) << x;
            }
        }
        // Half coverage: halfway between what lies below and the shape's pixel.
        auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
        for (int shift : {0, 16, 24})
            EXPECT_NEAR(channel(image.Pixel(8, 1), shift),
                        (channel(shape.Pixel(0, 1), shift) + channel(shape.Pixel(15, 1), shift)) / 2, 2)
                << shift;
    }
}

TEST(Context, DrawingIntoCallersPixels)
{
    std::vector<uint32_t> pixels(4 * 3, 0);
    ZRGRaster raster = {kZRGRasterFormatPremultiplied, 3, 3, 16, pixels.data()};
    ZRGContextRef context;
    ASSERT_TRUE(ZRGContextCreateWithRaster(&raster, &context));
    ZRGContextAddRectangle(context, {{1, 1}, {1, 1}});
    ZRGContextFill(context);
    EXPECT_EQ(ZRGContextGetPixels(context), pixels.data());
    ZRGImageRef copy;
    ASSERT_TRUE(ZRGContextCopyImage(context, &copy));
    ZRGContextRelease(context);
    EXPECT_EQ(pixels[4 + 1], 0xFF000000u);
    uint32_t pixel = 0;
    ASSERT_TRUE(ZRGImageGetPixel(copy, 1, 1, &pixel));
    EXPECT_EQ(pixel, 0xFF000000u);
    ZRGImageRelease(copy);

    ZRGContextRef bad;
    EXPECT_FALSE(ZRGContextCreateWithPixels(3, 3, 6, pixels.data(), true, &bad));
    ZRErrorReset();
}

}  // namespace
