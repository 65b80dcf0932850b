// Paints as Cairo sources: colour packing, the ramp expansion of repeated and mirrored gradients
// (read back from the Cairo pattern), the sweep shader's pixels, the generalized renderer seam,
// patterns holding their images, and the blend-mode table.
#include "graphics/paint.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "paint_apply.h"

namespace {

// Checks paints through real Cairo contexts: a paint is created, applied to the context of a fresh
// Canvas, and then judged either by the source pattern left on that context or by pixels read
// after cairo_paint. Applying only sets the source, so the pixel checks need the cairo_paint call
// in between. Stops reads the pattern side and Pixel the drawn side, while Target supplies the
// identity placement that most cases use. Only the blend-mode cases work without a canvas. The two
// colours are opaque 0xAARRGGBB values, so they read the same premultiplied or not.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Owns one square surface and its context for the length of a scope. Cairo hands out a new image
// surface cleared to zero, which is why untouched pixels can be compared with 0 later on.
struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit Canvas(int size = 20)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cr = cairo_create(surface);
    }
    ~Canvas()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    uint32_t Pixel(int x, int y)
    {
        // Cairo may still hold pending drawing, so the flush has to come before the data pointer
        // is read.
        cairo_surface_flush(surface);
        // The stride counts bytes, so the row offset is added to the byte pointer before the cast,
        // and x then counts whole 32-bit pixels. Colours come back premultiplied. Neither
        // coordinate is range-checked, so both must stay below the canvas size.
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                           y * cairo_image_surface_get_stride(surface))[x];
    }
};

ZRGPaintTarget Target(int size = 20)
{
    return ZRGPaintTarget{ZRGAffineTransformMakeIdentity(), {0, 0, size, size}, 1};
}

struct Stop {
    double offset, red, green, blue, alpha;
};

// Reads the colour stops of the context's current source, which must be a linear or radial Cairo
// gradient. Any other pattern type makes the count call fail: the expectation is recorded, count
// stays 0 and the result is empty. The pattern is borrowed from the context and must not be
// destroyed here.
std::vector<Stop> Stops(cairo_t* cr)
{
    cairo_pattern_t* pattern = cairo_get_source(cr);
    int count = 0;
    EXPECT_EQ(cairo_pattern_get_color_stop_count(pattern, &count), CAIRO_STATUS_SUCCESS);
    std::vector<Stop> stops(count);
    for (int i = 0; i < count; i++)
        cairo_pattern_get_color_stop_rgba(pattern, i, &stops[i].offset, &stops[i].red, &stops[i].green, &stops[i].blue,
                                          &stops[i].alpha);
    return stops;
}

TEST(Paint, SolidColoursArePackedByTruncation)
{
    struct Case {
        float r, g, b, a;
        double red, green, blue, alpha;
    };
    // Inputs are clamped to 0..1, with NAN becoming 0, then scaled by 255 and cut off: 0.5 gives
    // 127.5 and so 127, and 0.25 gives 63.75 and so 63. Rounding would give 128 and 64 and fail
    // here.
    const Case kCases[] = {
        {1, 0.5f, 0, 1, 255, 127, 0, 255},
        {2, -1, NAN, 0.25f, 255, 0, 0, 63},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " " << c.a);
        ZRGPaintRef paint;
        ASSERT_TRUE(ZRGPaintCreateWithSolidColor(c.r, c.g, c.b, c.a, &paint));
        Canvas canvas;
        ASSERT_TRUE(ZRGPaintApply(paint, canvas.cr, Target()));
        double red, green, blue, alpha;
        ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(canvas.cr), &red, &green, &blue, &alpha),
                  CAIRO_STATUS_SUCCESS);
        // Multiplying the fraction Cairo holds by 255 recovers the packed byte, so the comparison
        // shows the colour went through 8 bits on its way to the source.
        EXPECT_DOUBLE_EQ(red * 255, c.red);
        EXPECT_DOUBLE_EQ(green * 255, c.green);
        EXPECT_DOUBLE_EQ(blue * 255, c.blue);
        EXPECT_DOUBLE_EQ(alpha * 255, c.alpha);
        ZRGPaintRelease(paint);
    }
    // Starts from a non-null dummy so that the null check below proves the call wrote its result.
    ZRGPaintRef none = reinterpret_cast<ZRGPaintRef>(1);
    ASSERT_TRUE(ZRGPaintCreateWithNone(&none));
    EXPECT_EQ(none, nullptr);
}

TEST(Paint, RepeatedAndMirroredGradientRamps)
{
    const float offsets[2] = {0, 1};
    const uint32_t colours[2] = {kRed, kBlue};
    struct Case {
        const char* name;
        bool mirror, wrap;
        uint32_t repeats;
        std::vector<double> stopOffsets;
        std::vector<double> stopBlues;
        // Length of the gradient line in gradient space. It drops below 1 when Cairo's own
        // repetition covers the rest of the copies.
        double length;
        cairo_extend_t extend;
    };
    // Unwrapped copies are written out as stops: with four repeats copy i covers i/4 to (i+1)/4,
    // and each seam has two stops at one offset, where blue jumps from 1 back to 0. Mirrored and
    // wrapped copies need only one red-blue-red period: of four copies that period is two, hence
    // four stops on a line of length 0.5 with CAIRO_EXTEND_REPEAT. A repeat count of 0 gives the
    // same single ramp as 1.
    const Case kCases[] = {
        {"plain", false, false, 1, {0, 1}, {0, 1}, 1, CAIRO_EXTEND_PAD},
        {"mirrored twice", true, false, 2, {0, 0.5, 0.5, 1}, {0, 1, 1, 0}, 1, CAIRO_EXTEND_PAD},
        {"mirrored twice, wrapped", true, true, 2, {0, 0.5, 0.5, 1}, {0, 1, 1, 0}, 1, CAIRO_EXTEND_REPEAT},
        {"mirrored four times, wrapped", true, true, 4, {0, 0.5, 0.5, 1}, {0, 1, 1, 0}, 0.5, CAIRO_EXTEND_REPEAT},
        {"four repeats",
         false,
         false,
         4,
         {0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1},
         {0, 1, 0, 1, 0, 1, 0, 1},
         1,
         CAIRO_EXTEND_PAD},
        {"mirror alone", true, false, 0, {0, 1}, {0, 1}, 1, CAIRO_EXTEND_PAD},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRGPaintRef paint;
        ASSERT_TRUE(ZRGPaintCreateWithGradient(kZRGGradientTypeLinear, offsets, colours, 2, c.mirror, c.wrap, c.repeats,
                                               ZRGAffineTransformMakeScale(10, 10), kZRGImageFilterNone, &paint));
        Canvas canvas;
        ASSERT_TRUE(ZRGPaintApply(paint, canvas.cr, Target()));
        std::vector<Stop> stops = Stops(canvas.cr);
        // Must be fatal, because the loop below indexes the expected vectors by the number of
        // stops actually found.
        ASSERT_EQ(stops.size(), c.stopOffsets.size());
        for (size_t i = 0; i < stops.size(); i++) {
            EXPECT_NEAR(stops[i].offset, c.stopOffsets[i], 1e-6) << "stop " << i;
            EXPECT_EQ(stops[i].blue, c.stopBlues[i]) << "stop " << i;
        }
        double x0, y0, x1, y1;
        cairo_pattern_get_linear_points(cairo_get_source(canvas.cr), &x0, &y0, &x1, &y1);
        EXPECT_FLOAT_EQ(x1 - x0, c.length);
        EXPECT_EQ(cairo_pattern_get_extend(cairo_get_source(canvas.cr)), c.extend);
        cairo_matrix_t matrix;
        cairo_pattern_get_matrix(cairo_get_source(canvas.cr), &matrix);
        // The expected value is 0.1f because the inverse of the scale by 10 carries float
        // precision; widened to double it is too far from 0.1 for EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(matrix.xx, 0.1f);  // user space onto gradient space
        ZRGPaintRelease(paint);
    }
}

// Past one stop per step of Cairo's ramp the ramp holds its colour at each step, whatever the
// repeat count: the blue at step g is how far g lies into its copy, backwards in mirrored copies.
TEST(Paint, DenselyRepeatedGradientsKeepOneStopPerStep)
{
    const float offsets[2] = {0, 1};
    const uint32_t colours[2] = {kRed, kBlue};
    struct Case {
        ZRGGradientType type;
        bool mirror, wrap;
        uint32_t repeats;
    };
    // Two stops per copy make 80000 stops at 40000 repeats, already more than the 65536 steps. The
    // largest counts, up to the uint32_t maximum, also show that the work does not grow with the
    // number of copies.
    const Case kCases[] = {
        {kZRGGradientTypeLinear, false, false, 40000},      {kZRGGradientTypeLinear, true, false, 40001},
        {kZRGGradientTypeLinear, false, true, 100000000},   {kZRGGradientTypeRadial, true, false, 100000000},
        {kZRGGradientTypeConical, true, true, 4294967295u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mirror " << c.mirror << " wrap " << c.wrap
                                        << " repeats " << c.repeats);
        ZRGPaintRef paint;
        ASSERT_TRUE(ZRGPaintCreateWithGradient(c.type, offsets, colours, 2, c.mirror, c.wrap, c.repeats,
                                               ZRGAffineTransformMakeScale(10, 10), kZRGImageFilterNone, &paint));
        Canvas canvas;
        ASSERT_TRUE(ZRGPaintApply(paint, canvas.cr, Target()));
        // A sweep has no Cairo gradient stops to read, so that case only checks that applying and
        // painting succeed.
        if (c.type != kZRGGradientTypeConical) {
            std::vector<Stop> stops = Stops(canvas.cr);
            // 65536 steps have 65537 ends, so the stop index equals the step number.
            ASSERT_EQ(stops.size(), 65537u);
            for (uint32_t step : {1u, 777u, 40000u, 65535u}) {
                SCOPED_TRACE(testing::Message() << "step " << step);
                // Worked in double because step times repeats overflows 32 bits. For step 1 of
                // 100000000 mirrored repeats the position is 1525.87890625: copy 1525 is odd and
                // runs backwards, so blue is 1 - 0.87890625, about 0.121.
                const double position = double(step) * c.repeats / 65536;
                const double copy = std::floor(position), into = position - copy;
                const double blue = c.mirror && std::fmod(copy, 2) == 1 ? 1 - into : into;
                EXPECT_DOUBLE_EQ(stops[step].offset, step / 65536.0);
                EXPECT_NEAR(stops[step].blue, blue, 1 / 255.0);
            }
        }
        cairo_paint(canvas.cr);
        ZRGPaintRelease(paint);
    }
}

// Compares drawn pixels with values worked out at pixel centres, half a pixel in from the
// coordinates passed to Pixel. One ramp is shared by the linear, focal and singular paints.
TEST(Paint, GradientsDrawAcrossTheSurface)
{
    const float offsets[2] = {0, 1};
    const uint32_t colours[2] = {kRed, kBlue};
    ZRGPaintRef ramp;
    ASSERT_TRUE(ZRGGradientRampCreate(offsets, colours, 2, &ramp));

    // Left to right, red to blue: the middle column is half and half.
    ZRGPaintRef linear;
    ASSERT_TRUE(ZRGLinearGradientPaintCreate({0, 0}, {20, 0}, ramp, kZRGGradientSpreadPad,
                                             ZRGAffineTransformMakeIdentity(), &linear));
    Canvas a;
    ASSERT_TRUE(ZRGPaintApply(linear, a.cr, Target()));
    cairo_paint(a.cr);
    // The centre of column 0 is x = 0.5, so t is 0.025 and red is 255 * 0.975, about 249 or 0xF9.
    // The mask leaves out blue, which is already slightly above zero.
    EXPECT_EQ(a.Pixel(0, 5) & 0xFFFF0000, 0xFFF90000);
    uint32_t middle = a.Pixel(10, 5);
    EXPECT_NEAR(int((middle >> 16) & 0xFF), 128, 8);
    EXPECT_NEAR(int(middle & 0xFF), 128, 8);

    // The focal gradient starts at the focal point: red there, blue at the outer circle.
    ZRGPaintRef focal;
    ASSERT_TRUE(ZRGFocalGradientPaintCreate({10, 10}, 10, {5, 10}, 0, ramp, kZRGGradientSpreadPad,
                                            ZRGAffineTransformMakeIdentity(), &focal));
    Canvas b;
    ASSERT_TRUE(ZRGPaintApply(focal, b.cr, Target()));
    cairo_paint(b.cr);
    EXPECT_GT((b.Pixel(5, 10) >> 16) & 0xFF, 200u);
    EXPECT_GT(b.Pixel(19, 10) & 0xFF, 200u);

    // Stops interpolate unpremultiplied: halfway from transparent red to opaque blue keeps some red.
    const uint32_t fading[2] = {0x00FF0000, kBlue};
    ZRGPaintRef translucent;
    ASSERT_TRUE(ZRGPaintCreateWithGradient(kZRGGradientTypeLinear, offsets, fading, 2, false, false, 1,
                                           ZRGAffineTransformMakeScale(20, 1), kZRGImageFilterNone, &translucent));
    Canvas d;
    ASSERT_TRUE(ZRGPaintApply(translucent, d.cr, Target()));
    cairo_paint(d.cr);
    // Here t is 10.5 / 20 = 0.525, so alpha is about 134, premultiplied red 255 * 0.475 * 0.525,
    // about 63, and blue 255 * 0.525 * 0.525, about 70. Interpolating premultiplied colours would
    // leave no red at all.
    uint32_t half = d.Pixel(10, 0);
    EXPECT_NEAR(int(half >> 24), 134, 8);
    EXPECT_NEAR(int((half >> 16) & 0xFF), 63, 8);
    EXPECT_NEAR(int(half & 0xFF), 70, 8);
    ZRGPaintRelease(translucent);

    // A singular transform cannot place a gradient: nothing is set, no error is left.
    ZRGPaintRef flat;
    ASSERT_TRUE(
        ZRGRadialGradientPaintCreate({0, 0}, 5, ramp, kZRGGradientSpreadPad, ZRGAffineTransformMakeScale(0, 1), &flat));
    Canvas c;
    EXPECT_FALSE(ZRGPaintApply(flat, c.cr, Target()));
    // A Cairo context keeps its first error and ignores later drawing, so a refused paint must not
    // leave one behind.
    EXPECT_EQ(cairo_status(c.cr), CAIRO_STATUS_SUCCESS);
    ZRGPaintRelease(flat);
    ZRGPaintRelease(focal);
    ZRGPaintRelease(linear);
    ZRGPaintRelease(ramp);  // the gradients held their own references
}

TEST(Paint, SweepTurnsClockwiseFromTheRight)
{
    const float offsets[2] = {0, 1};
    const uint32_t colours[2] = {kRed, kBlue};
    ZRGPaintRef sweep;
    ASSERT_TRUE(ZRGPaintCreateWithGradient(kZRGGradientTypeConical, offsets, colours, 2, false, false, 1,
                                           ZRGAffineTransformMakeTranslation(10, 10), kZRGImageFilterNone, &sweep));
    Canvas canvas;
    // Rendered over part of the surface only.
    ZRGPaintTarget target = {ZRGAffineTransformMakeIdentity(), {2, 2, 20, 20}, 1};
    ASSERT_TRUE(ZRGPaintApply(sweep, canvas.cr, target));
    cairo_paint(canvas.cr);
    struct Case {
        int x, y;
        double t;
    };
    // t is the fraction of a full turn, and y grows downwards, so a quarter turn from the right
    // points to the bottom: at (10, 19) blue is near 64 and red near 191. Pixel centres lie
    // slightly off the axes, which the tolerance of 12 absorbs.
    const Case kCases[] = {{19, 10, 0.006}, {10, 19, 0.25}, {2, 10, 0.5}, {10, 2, 0.75}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        uint32_t pixel = canvas.Pixel(c.x, c.y);
        EXPECT_EQ(pixel >> 24, 255u);
        EXPECT_NEAR(double(pixel & 0xFF), 255 * c.t, 12);
        EXPECT_NEAR(double((pixel >> 16) & 0xFF), 255 * (1 - c.t), 12);
    }
    EXPECT_EQ(canvas.Pixel(1, 1), 0u);  // outside the rendered area
    ZRGPaintRelease(sweep);
}

TEST(Paint, FilteredAndGeneralizedGradientsUseTheShader)
{
    // A filtered radial gradient and a diamond are drawn by our shader over the target area only:
    // red at the centre, blue a radius away, nothing outside the area.
    const float offsets[2] = {0, 1};
    const uint32_t colours[2] = {kRed, kBlue};
    // The scale acts on points first and the move second, giving a radius of 8 around (10, 10). In
    // the other order the centre would be scaled away to (80, 80).
    const ZRGAffineTransform placed =
        ZRGAffineTransformConcat(ZRGAffineTransformMakeTranslation(10, 10), ZRGAffineTransformMakeScale(8, 8));
    for (ZRGGradientType type : {kZRGGradientTypeRadial, kZRGGradientTypeDiamond}) {
        SCOPED_TRACE(type);
        ZRGPaintRef paint;
        // The radial type needs a filter to leave Cairo's own gradients; unfiltered, it yields
        // readable colour stops, as the dense repeat test shows. The diamond takes the shader
        // without one.
        ASSERT_TRUE(ZRGPaintCreateWithGradient(
            type, offsets, colours, 2, false, false, 1, placed,
            type == kZRGGradientTypeRadial ? kZRGImageFilterLow : kZRGImageFilterNone, &paint));
        Canvas canvas;
        ZRGPaintTarget target = {ZRGAffineTransformMakeIdentity(), {2, 2, 20, 20}, 1};
        ASSERT_TRUE(ZRGPaintApply(paint, canvas.cr, target));
        // The source being a surface is what tells a shader-drawn gradient from a native one,
        // whose pixels could look much the same.
        EXPECT_EQ(cairo_pattern_get_type(cairo_get_source(canvas.cr)), CAIRO_PATTERN_TYPE_SURFACE);
        cairo_paint(canvas.cr);
        EXPECT_GT((canvas.Pixel(10, 10) >> 16) & 0xFF, 200u);
        EXPECT_GT(canvas.Pixel(10, 18) & 0xFF, 200u);
        EXPECT_EQ(canvas.Pixel(1, 1), 0u);
        ZRGPaintRelease(paint);
    }
}

TEST(Paint, PatternsKeepTheirImage)
{
    uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    ZRGRaster raster = {kZRGRasterFormatPremultiplied, 2, 2, 8, pixels};
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    ZRGPaintRef pattern;
    ASSERT_TRUE(
        ZRGPaintCreateWithPattern(image, ZRGAffineTransformMakeTranslation(1, 0), kZRGImageFilterNone, &pattern));
    // Gives up the test's own reference before the paint is applied, so the drawing below depends
    // on the one the pattern holds. Releasing later would stop this from being tested.
    ZRGImageRelease(image);
    Canvas canvas;
    ASSERT_TRUE(ZRGPaintApply(pattern, canvas.cr, Target()));
    cairo_paint(canvas.cr);
    // Repeated in both directions, shifted one pixel right.
    EXPECT_EQ(canvas.Pixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFF00FF00u);
    // With the shift undone, (5, 3) becomes (4, 3), which wraps to column 0, row 1 of the 2 by 2
    // image: the third pixel, blue. In the same way (0, 0) becomes column -1 and wraps to column
    // 1, green.
    EXPECT_EQ(canvas.Pixel(5, 3), 0xFF0000FFu);
    ZRGPaintRelease(pattern);
}

TEST(Paint, BlendModesMapOntoOperators)
{
    struct Case {
        uint32_t mode;
        cairo_operator_t op;
        // Marks operators that also change the destination outside the drawn shape. In Cairo these
        // are IN, OUT, DEST_IN and DEST_ATOP.
        bool unbounded;
    };
    // The mapping is not one to one: 11 and 12 both become ADD, and 28 and 40, beyond the
    // luminosity mode at 27, fall back to OVER and count as bounded.
    const Case kCases[] = {
        {0, CAIRO_OPERATOR_CLEAR, false},     {1, CAIRO_OPERATOR_OVER, false},
        {2, CAIRO_OPERATOR_OVER, false},      {3, CAIRO_OPERATOR_IN, true},
        {4, CAIRO_OPERATOR_OUT, true},        {7, CAIRO_OPERATOR_DEST_IN, true},
        {8, CAIRO_OPERATOR_DEST_OUT, false},  {9, CAIRO_OPERATOR_DEST_ATOP, true},
        {11, CAIRO_OPERATOR_ADD, false},      {12, CAIRO_OPERATOR_ADD, false},
        {13, CAIRO_OPERATOR_MULTIPLY, false}, {27, CAIRO_OPERATOR_HSL_LUMINOSITY, false},
        {28, CAIRO_OPERATOR_OVER, false},     {40, CAIRO_OPERATOR_OVER, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ZRGBlendModeToDeviceBlendMode(static_cast<ZRGBlendMode>(c.mode)), c.op);
        EXPECT_EQ(ZRGBlendModeIsUnbounded(static_cast<ZRGBlendMode>(c.mode)), c.unbounded);
    }
}

}  // namespace
