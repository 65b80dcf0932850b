// The drawing context over the graphics layer: the ink table, the insets of the rectangle
// operations, the half-pixel placement of lines, arcs and rounded rectangles, the recorded
// settings, gradients, images and bitmap effects. Shapes are drawn without antialiasing where
// the pixels are compared exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "graphics/context.h"
#include "graphics/image.h"
#include "render/bitmap_effects.h"
#include "render/graphics_context.h"
#include "support/pixel_canvas.h"

namespace {

// Exercises the drawing context by painting small shapes into memory and reading the pixel words
// back. Most tests build a Canvas, change settings through its arrow operator, draw, and then
// compare single pixels, a text picture of a region or a count of set pixels. Tests that need a
// fractional device scale build the ZRG context over their own pixel vector instead, and let the
// drawing context go out of scope before releasing it. Settings apply to later drawing, so each
// test makes them before the shape they should affect. The ink and bitmap effect tests need no
// canvas and check conversion functions directly.
constexpr ZRColor kRed{0xFFFF, 0, 0};
constexpr uint32_t kOpaqueRed = 0xFFFF0000;

// A transparent canvas and a drawing context over it, antialiasing off.
// Pixels read whole here (alpha included), and drawing starts in red.
class Canvas : public PixelCanvas {
public:
    Canvas(uint32_t width, uint32_t height) : PixelCanvas(width, height) { (*this)->SetForeground(kRed); }
    // Returns the whole 32-bit word, with alpha in the top byte and blue in the lowest, so an
    // untouched pixel is 0 and opaque red is 0xFFFF0000.
    uint32_t At(uint32_t x, uint32_t y) const { return Pixel(int32_t(x), int32_t(y)); }
    uint8_t AlphaAt(uint32_t x, uint32_t y) const { return uint8_t(At(x, y) >> 24); }
    // The pixels that are set, as a row-major string of '#' and '.' for the rectangle.
    std::string Picture(uint32_t x0, uint32_t y0, uint32_t width, uint32_t height) const
    {
        // Any nonzero word counts as set, so a faintly covered antialiased pixel shows as '#' just
        // like an opaque one. Exact pictures therefore rely on antialiasing being off. Each row
        // ends in a newline, including the last, and expected strings must do the same.
        std::string out;
        for (uint32_t y = y0; y < y0 + height; ++y) {
            for (uint32_t x = x0; x < x0 + width; ++x)
                out += At(x, y) != 0 ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    uint32_t CountSet() const
    {
        uint32_t n = 0;
        for (uint32_t p : Pixels())
            n += p != 0;
        return n;
    }
    // Asks the underlying ZRG context rather than looking at pixels, so a test can show that a
    // degenerate call, such as an arc of no angle, left the context usable even though nothing was
    // drawn.
    bool Valid() { return ZRGContextIsValid((*this)->GetGContext()); }
};

TEST(GraphicsContext, InksMapToBlendModes)
{
    struct Case {
        uint32_t ink;
        ZRGBlendMode mode;
    };
    // Modes written as a cast number are compared by value. Inks 50 and 255 show values past the
    // listed modes falling back to source-over.
    static constexpr Case kCases[] = {
        {0, kZRGBlendModeClear},        {1, ZRGBlendMode(29)},
        {3, kZRGBlendModeSourceOver},   {6, kZRGBlendModeXor},
        {16, kZRGBlendModeSourceOver},  {18, ZRGBlendMode(44)},
        {26, kZRGBlendModeClear},       {28, ZRGBlendMode(53)},
        {29, kZRGBlendModeSourceOver},  {30, kZRGBlendModeDestinationOver},
        {38, kZRGBlendModePlusLighter}, {39, kZRGBlendModeMultiply},
        {46, kZRGBlendModeHardLight},   {47, kZRGBlendModeSoftLight},
        {49, kZRGBlendModeExclusion},   {50, kZRGBlendModeSourceOver},
        {255, kZRGBlendModeSourceOver},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ink);
        EXPECT_EQ(ZRInkToBlendMode(c.ink), c.mode);
    }
    // The legacy modes that three of the first inks would have had are never produced.
    for (uint32_t ink = 0; ink < 256; ++ink) {
        ZRGBlendMode mode = ZRInkToBlendMode(ink);
        EXPECT_TRUE(mode != ZRGBlendMode(28) && mode != ZRGBlendMode(31) && mode != ZRGBlendMode(34)) << ink;
    }
}

TEST(GraphicsContext, RecordedSettingsReadBackAsSet)
{
    Canvas canvas(4, 4);
    EXPECT_EQ(canvas->GetInk(), kZRInkSrcCopy);
    EXPECT_EQ(canvas->GetOpacity(), 255);
    // Ink 200 has no entry of its own in the table above, yet it must read back as 200: the
    // context keeps the ink it was given, not the blend mode derived from it.
    canvas->SetInk(ZRInk(200));
    canvas->SetOpacity(77);
    EXPECT_EQ(canvas->GetInk(), ZRInk(200));
    EXPECT_EQ(canvas->GetOpacity(), 77);

    uint16_t width, style, cap, join;
    canvas->GetLineAttributes(&width, &style, &cap, &join);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(cap, kZRCapStyleButt);
    EXPECT_EQ(join, kZRJoinStyleBevel);
    // The extra bits 4 and 8 in the cap argument must not survive: the getter below is expected to
    // return plain kZRCapStyleRound.
    canvas->SetLineAttributes(3, kZRLineStyleDashed, kZRCapStyleRound | 4 | 8, kZRJoinStyleMiter);
    canvas->GetLineAttributes(&width, &style, &cap, &join);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(style, kZRLineStyleDashed);
    EXPECT_EQ(cap, kZRCapStyleRound);
    EXPECT_EQ(join, kZRJoinStyleMiter);

    canvas->SetMiterLimit(7.5);
    double limit;
    canvas->GetMiterLimit(&limit);
    EXPECT_EQ(limit, 7.5);
    EXPECT_TRUE(canvas.Valid());
}

TEST(GraphicsContext, DashesWaitForTheDashedLineStyle)
{
    // A length of 0 is a dash of 0.01, which round caps turn into a dot: dots 4 pixels apart.
    const uint8_t dashes[] = {0, 4};
    Canvas canvas(24, 8);
    canvas->SetLineAttributes(2, kZRLineStyleSolid, kZRCapStyleRound, kZRJoinStyleRound);
    // Set while the style is still solid, so the first line must come out unbroken. The pattern
    // has to be remembered, because the switch to the dashed style below does not pass it again.
    canvas->SetDashes(0, dashes, 2);
    canvas->DrawLine(0, 1, 23, 1);
    canvas->SetLineAttributes(2, kZRLineStyleDashed, kZRCapStyleRound, kZRJoinStyleRound);
    canvas->DrawLine(0, 5, 23, 5);
    EXPECT_EQ(canvas.Picture(0, 1, 24, 1), "########################\n");
    // With the line through pixel centres, the first dot runs from x = 0.5 to 0.51 and its round
    // caps of radius 1 reach 1.51, which takes in the centres of pixels 0 and 1. The next dot
    // starts at 4.51 and covers pixels 4 and 5. The period of 4.01 drifts by only 0.05 over the
    // six dots, so the picture stays regular.
    EXPECT_EQ(canvas.Picture(0, 5, 24, 1), "##..##..##..##..##..##..\n");
}

TEST(GraphicsContext, RectangleInsetsFollowLineWidthAndInside)
{
    struct Expect {
        uint16_t width;
        bool inside;
        int32_t outer;
        int32_t inner;
    };
    // Pixels from outer to inner-1 (distance from the rectangle's left edge at x = 2) are set.
    static constexpr Expect kExpect[] = {
        {0, false, 0, 1}, {0, true, 0, 1}, {2, true, 0, 2}, {2, false, -1, 1}, {4, true, 0, 4},
    };
    for (const Expect& e : kExpect) {
        SCOPED_TRACE(testing::Message() << "width " << e.width << " inside " << e.inside);
        Canvas canvas(16, 16);
        canvas->SetLineAttributes(e.width, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
        canvas->DrawRect(ZRRectangle{4, 4, 8, 8}, e.inside);
        // Along the middle row, pixels from the left edge inwards.
        for (int32_t d = -2; d < 4; ++d) {
            // Offset 0 is column 4 here and column 11 on the right, since 4 + 8 - 1 = 11, and
            // positive offsets go inwards on both sides. Row 8 is clear of the top and bottom
            // strokes up to width 2. At width 4 the strokes meet in the middle, which agrees with
            // every offset from 0 to 3 being set.
            bool set = canvas.At(uint32_t(4 + d), 8) != 0;
            EXPECT_EQ(set, d >= e.outer && d < e.inner) << "offset " << d;
            bool setRight = canvas.At(uint32_t(11 - d), 8) != 0;
            EXPECT_EQ(setRight, d >= e.outer && d < e.inner) << "right offset " << d;
        }
    }
}

TEST(GraphicsContext, FillRectCoversExactlyOrInset)
{
    Canvas exact(8, 8);
    exact->FillRect(ZRRectangle{2, 1, 3, 4}, false);
    EXPECT_EQ(exact.Picture(0, 0, 8, 6), "........\n"
                                         "..###...\n"
                                         "..###...\n"
                                         "..###...\n"
                                         "..###...\n"
                                         "........\n");
    EXPECT_EQ(exact.At(2, 1), kOpaqueRed);

    Canvas inset(8, 8);
    inset->SetLineAttributes(2, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
    // With the inside flag a fill leaves room for the outline: at line width 2 each side moves in
    // by one pixel, so the 5 by 5 rectangle at (1, 1) becomes 3 by 3 at (2, 2).
    inset->FillRect(ZRRectangle{1, 1, 5, 5}, true);
    EXPECT_EQ(inset.Picture(0, 0, 8, 7), "........\n"
                                         "........\n"
                                         "..###...\n"
                                         "..###...\n"
                                         "..###...\n"
                                         "........\n"
                                         "........\n");
}

TEST(GraphicsContext, LinesOnPixelCentresSegmentsOnPixelEdges)
{
    Canvas line(10, 10);
    // Antialiasing is turned on because placement shows up as coverage: a one-pixel stroke centred
    // at y = 4.5 fills row 4 completely and leaves row 3 untouched.
    line->SetQuality(1);
    line->DrawLine(0, 4, 9, 4);
    EXPECT_EQ(line.AlphaAt(5, 4), 255);
    EXPECT_EQ(line.AlphaAt(5, 3), 0);

    Canvas segments(10, 10);
    segments->SetQuality(1);
    ZRLineSegment segment{0, 4, 9, 4};
    segments->DrawSegments(&segment, 1);
    // A one-pixel stroke along the edge between rows 3 and 4 half covers each.
    for (uint32_t row : {3u, 4u}) {
        // Half coverage is an alpha near 128. The wide bounds accept rounding differences but
        // still reject a row that is empty or fully covered.
        EXPECT_GT(segments.AlphaAt(5, row), 64) << row;
        EXPECT_LT(segments.AlphaAt(5, row), 192) << row;
    }

    Canvas dot(10, 10);
    ZRPoint point{6, 3};
    // A polyline of a single point has no segment to stroke, yet it must still set exactly that
    // one pixel.
    dot->DrawLines(&point, 1, false);
    EXPECT_NE(dot.At(6, 3), 0u);
    EXPECT_EQ(dot.CountSet(), 1u);
    EXPECT_TRUE(dot.Valid());

    Canvas polyline(10, 10);
    ZRPoint points[] = {{1, 1}, {8, 1}, {8, 8}};
    polyline->DrawLines(points, 3, false);
    EXPECT_EQ(polyline.Picture(0, 0, 10, 3), "..........\n"
                                             ".########.\n"
                                             "........#.\n");
    // (1, 8) is the corner that no point names, so it stays clear: the path is stroked, not
    // filled, and does not run back along the bottom.
    EXPECT_EQ(polyline.At(1, 8), 0u);
    Canvas polygon(10, 10);
    // The last argument joins the last point to the first. That line from (8, 8) to (1, 1) passes
    // through (2, 2), which is empty in the open polyline's picture above.
    polygon->DrawLines(points, 3, true);
    EXPECT_NE(polygon.At(2, 2), 0u);  // the closing diagonal
}

TEST(GraphicsContext, ArcsAddNothingForNoAngleAndCloseAtFullTurn)
{
    Canvas none(20, 20);
    none->DrawArc(ZRRectangle{2, 2, 16, 16}, 0, 0, false);
    none->FillArc(ZRRectangle{2, 2, 16, 16}, 45, 0, false);
    EXPECT_EQ(none.CountSet(), 0u);
    EXPECT_TRUE(none.Valid());

    // 400 degrees draw the whole closed oval: the same pixels as 360.
    Canvas full(20, 20), over(20, 20);
    full->DrawArc(ZRRectangle{2, 2, 16, 16}, 0, 360, false);
    // A sweep beyond a full turn is limited, not wrapped: wrapping would leave a 40 degree arc
    // here.
    over->DrawArc(ZRRectangle{2, 2, 16, 16}, 0, 400, false);
    EXPECT_EQ(full.Picture(0, 0, 20, 20), over.Picture(0, 0, 20, 20));
    EXPECT_NE(full.At(10, 2), 0u);   // top
    EXPECT_NE(full.At(10, 17), 0u);  // bottom

    // A start of 450 begins where 90 does.
    Canvas ninety(20, 20), wrapped(20, 20);
    ninety->FillArc(ZRRectangle{0, 0, 20, 20}, 90, 90, false);
    wrapped->FillArc(ZRRectangle{0, 0, 20, 20}, 450, 90, false);
    EXPECT_EQ(ninety.Picture(0, 0, 20, 20), wrapped.Picture(0, 0, 20, 20));
    // The quarter from 90 to 180 lies in the top-left quadrant.
    EXPECT_NE(ninety.At(5, 5), 0u);
    // These two points pin down the direction of the angles. (15, 5) lies in the quarter from 0 to
    // 90, and (5, 15) is where the wedge would land if angles ran clockwise.
    EXPECT_EQ(ninety.At(15, 5), 0u);
    EXPECT_EQ(ninety.At(5, 15), 0u);
}

TEST(GraphicsContext, AnOvalDrawsTheSameWhereverItLies)
{
    // The same antialiased oval at many places, each moved back onto the canvas's corner: every
    // copy has the same pixels, in every quadrant.
    auto draw = [](int16_t x, int16_t y) {
        // The origin cancels the oval's position, so it lands at (4, 4) whatever x and y are. At
        // 20000 the origin is -19996, and 20000 - 19996 = 4. The 52 by 56 oval then fits the 64 by
        // 64 canvas with a margin of at least 4 pixels, and no edge is cut off. The positions must
        // keep both numbers within int16_t.
        auto canvas = std::make_unique<Canvas>(64, 64);
        (*canvas)->SetQuality(1);
        (*canvas)->SetOrigin(int16_t(4 - x), int16_t(4 - y));
        (*canvas)->FillArc(ZRRectangle{x, y, 52, 56}, 0, 360, false);
        return canvas;
    };
    const auto reference = draw(0, 0);
    // Without this check, canvases that all stayed blank would compare as equal.
    ASSERT_GT(reference->CountSet(), 0u);
    for (int16_t at : {int16_t(3), int16_t(13), int16_t(17), int16_t(125), int16_t(1000), int16_t(20000)}) {
        SCOPED_TRACE(at);
        const auto moved = draw(at, at);
        // Whole words are compared, so even a one-step change in edge alpha counts. Counting first
        // gives one failure per position instead of up to 4096.
        uint32_t differing = 0;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                differing += moved->At(x, y) != reference->At(x, y);
        EXPECT_EQ(differing, 0u);
    }
}

TEST(GraphicsContext, RoundRectRadiusIsLimitedPerAxis)
{
    // A radius far larger than the rectangle turns it into the inscribed oval.
    Canvas canvas(40, 20);
    // The radius is held to half of each side, 20 across and 10 down. The curve then touches each
    // side only around its middle, which is why the corners are empty while the side midpoints are
    // set.
    canvas->FillRoundRect(ZRRectangle{0, 0, 40, 20}, 1000, false);
    EXPECT_EQ(canvas.At(0, 0), 0u);
    EXPECT_EQ(canvas.At(39, 19), 0u);
    EXPECT_NE(canvas.At(20, 10), 0u);
    EXPECT_NE(canvas.At(20, 0), 0u);
    EXPECT_NE(canvas.At(0, 10), 0u);
    EXPECT_NE(canvas.At(39, 10), 0u);

    Canvas square(20, 20);
    square->FillRoundRect(ZRRectangle{0, 0, 20, 20}, 0, false);
    // Radius 0 leaves square corners, so all 20 * 20 pixels are filled.
    EXPECT_EQ(square.CountSet(), 400u);
}

TEST(GraphicsContext, ShapesAsWideAsAnEngineRectangleKeepTheirCurves)
{
    // The widest oval and round rectangle: around the point at 45 degrees on the top right, a
    // pixel 14 pixels inside is covered and one 14 pixels outside is not.
    auto draw = [](auto shape) {
        auto canvas = std::make_unique<Canvas>(30, 30);
        // Centre and radius are both 32767.5, so the 45 degree point is 23170.1 right of and above
        // the centre, at about (55937.6, 9597.4). This shift brings it to about (14.6, 14.4), the
        // middle of the canvas. The context's own transform is used because -55923 does not fit
        // the int16_t values given to SetOrigin in the test above.
        ZRGContextTranslateCTM((*canvas)->GetGContext(), -55923, -9583);
        shape(**canvas, ZRRectangle{0, 0, 65535, 65535});
        return canvas;
    };
    const auto oval = draw([](ZRGraphicsContext& c, ZRRectangle r) { c.FillArc(r, 0, 360, false); });
    // A radius of 65535 is limited to half the side, so this rectangle becomes the same circle as
    // the oval and can share its checks.
    const auto round = draw([](ZRGraphicsContext& c, ZRRectangle r) { c.FillRoundRect(r, 65535, false); });
    for (const auto* canvas : {oval.get(), round.get()}) {
        // Pixel (5, 25) lies down and to the left of the edge point, towards the centre, and (25,
        // 5) lies up and to the right, outside the curve. A curve flattened into too few pieces or
        // bent by rounding would have to stay within 14 pixels to pass.
        EXPECT_EQ(canvas->At(5, 25), kOpaqueRed);
        EXPECT_EQ(canvas->At(25, 5), 0u);
    }
}

TEST(GraphicsContext, QualityIsIgnoredUnderAFractionalDeviceTransform)
{
    std::vector<uint32_t> pixels(16 * 16, 0);
    ZRGContextRef g;
    ASSERT_TRUE(ZRGContextCreateWithPixels(16, 16, 64, pixels.data(), true, &g));
    // Scaling by 1.5 makes the unit square end at device position 1.5, in the middle of pixel 1.
    // With whole pixel edges, quality 0 and quality 1 could not be told apart here.
    ZRGContextScaleCTM(g, 1.5f, 1.5f);
    {
        ZRGraphicsContext context(g);
        // Asks for no antialiasing, a request the fractional scale is expected to override.
        context.SetQuality(0);
        context.SetForeground(kRed);
        context.FillRect(ZRRectangle{0, 0, 1, 1}, false);
    }
    // The braces above end the drawing context's life first, so it never outlives the ZRG context
    // it draws on. The pixels stay readable afterwards because the vector owns them.
    ZRGContextRelease(g);
    // Device pixel 1 is half covered: antialiased.
    uint8_t alpha = uint8_t(pixels[1] >> 24);
    EXPECT_GT(alpha, 0);
    EXPECT_LT(alpha, 255);
}

TEST(GraphicsContext, AnEmptyClipLetsNothingThroughAtAFractionalScale)
{
    // The clips are empty in both directions, in height only and in width only. At scale 1.5 their
    // corner falls at 4.5, inside a pixel, so rounding the clip outwards to whole pixels would
    // open a row or column.
    for (const ZRRectangle& clip : {ZRRectangle{3, 3, 0, 0}, ZRRectangle{3, 3, 5, 0}, ZRRectangle{3, 3, 0, 5}}) {
        SCOPED_TRACE(testing::Message() << clip.width << "x" << clip.height);
        std::vector<uint32_t> pixels(32 * 32, 0);
        ZRGContextRef g;
        ASSERT_TRUE(ZRGContextCreateWithPixels(32, 32, 128, pixels.data(), true, &g));
        ZRGContextScaleCTM(g, 1.5f, 1.5f);
        {
            ZRGraphicsContext context(g);
            context.SetForeground(kRed);
            context.SetClip(clip);
            // The fill reaches device position 30 and so covers the clip's place. A blank result
            // can only come from the clip, not from a fill that missed it.
            context.FillRect(ZRRectangle{0, 0, 20, 20}, false);
        }
        ZRGContextRelease(g);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 32 * 32);
    }
}

TEST(GraphicsContext, GradientsWithoutKindOrStopsChangeNothing)
{
    const uint32_t offsets[] = {0, 65535};
    const uint32_t colors[] = {0xFF000000, 0xFFFFFFFF};
    struct Case {
        uint32_t kind;
        uint8_t stops;
        bool changes;
    };
    // Kind 0 or a stop count of 0 leaves the plain foreground fill in place. The last case sets
    // bit 0x40 beside kind 3 and must still paint the gradient.
    static constexpr Case kCases[] = {{0, 2, false}, {3, 0, false}, {3, 2, true}, {0x40 | 3, 2, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        Canvas canvas(32, 4);
        ZRGradientSettings settings{c.kind, 1, 0, 0, 32, 0, 0, 32, c.stops, offsets, colors};
        canvas->SetGradient(&settings);
        canvas->FillRect(ZRRectangle{0, 0, 32, 4}, false);
        if (!c.changes) {
            EXPECT_EQ(canvas.At(0, 1), kOpaqueRed);
            EXPECT_EQ(canvas.At(31, 1), kOpaqueRed);
        } else {
            EXPECT_LT(canvas.At(1, 1) & 0xFF, 0x20u);
            // The blue byte separates the ramp from the foreground. Black to white over 32 pixels
            // gives about 12 at x = 1 and about 243 at x = 30, while plain red has 0 at both, so
            // this check is the one a missing gradient fails.
            EXPECT_GT(canvas.At(30, 1) & 0xFF, 0xC0u);
        }
    }
    Canvas none(4, 4);
    // Null is accepted as no gradient, and the fill below keeps the foreground colour.
    none->SetGradient(nullptr);
    none->FillRect(ZRRectangle{0, 0, 4, 4}, false);
    EXPECT_EQ(none.At(2, 2), kOpaqueRed);
}

TEST(GraphicsContext, DrawImageFromTheOriginDrawsItWhole)
{
    std::vector<uint32_t> source(6 * 4, 0xFF0000FF);
    ZRGRaster raster{kZRGRasterFormatPremultiplied, 6, 4, 24, source.data()};
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    // Zeroed, so xScale and yScale are 0 for the first two canvases, where the image is drawn at
    // its full pixel size.
    ZRImageDrawInfo info{};
    info.image = image;

    Canvas whole(12, 12);
    // The part asked for is 2 by 2, but since it starts at (0, 0) all 6 by 4 pixels appear, at
    // columns 3 to 8 and rows 3 to 6.
    whole->DrawImage(info, 0, 0, 2, 2, 3, 3);
    EXPECT_EQ(whole.Picture(2, 2, 8, 6), "........\n"
                                         ".######.\n"
                                         ".######.\n"
                                         ".######.\n"
                                         ".######.\n"
                                         "........\n");

    // A part that does not start at the origin is clipped to its size.
    Canvas part(12, 12);
    part->DrawImage(info, 1, 1, 2, 2, 3, 3);
    EXPECT_EQ(part.CountSet(), 4u);
    EXPECT_NE(part.At(3, 3), 0u);
    EXPECT_NE(part.At(4, 4), 0u);

    // A density of 2 draws the image at half its pixel size.
    info.xScale = 2;
    info.yScale = 2;
    Canvas dense(12, 12);
    dense->DrawImage(info, 0, 0, 6, 4, 0, 0);
    // 6 by 4 at density 2 is 3 by 2, which makes 6 pixels.
    EXPECT_EQ(dense.CountSet(), 6u);
    // Released only after the last draw, since info holds this same reference through all three
    // canvases.
    ZRGImageRelease(image);
}

TEST(BitmapEffects, LayerEffectsFollowPackedWords)
{
    struct Case {
        uint32_t angle;
        uint16_t distance;
        float x, y;
    };
    // The offset is the distance along the angle, rounded to whole numbers: at 45 degrees a
    // distance of 4 gives 2.83 on each axis, hence 3. That makes the exact float comparisons below
    // possible. The last case sets the top bit of the distance, which must be dropped to leave 7.
    static constexpr Case kCases[] = {
        {0, 5, 5, 0}, {90, 3, 0, 3}, {45, 4, 3, 3}, {180, 2, -2, 0}, {0, 0x8000 | 7, 7, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.distance);
        ZRBitmapEffects effects{};
        effects.mask = 1 << kZRBitmapEffectDropShadow;
        // The second word packs the blend code in its low bits, the size from bit 7, the spread
        // from bit 15 and the angle from bit 23. Here code 1 becomes multiply, size 10 is kept as
        // it is, and spread 255 becomes 1.0.
        effects.effects[kZRBitmapEffectDropShadow] = {0x80000000, (c.angle << 23) | (10 << 7) | (255u << 15) | 1,
                                                      c.distance, 1};
        ZRGLayerEffects layer = ZRBitmapEffectsToLayerEffects(effects);
        EXPECT_TRUE(layer.hasDropShadow);
        // Only the drop shadow's bit is in the mask, so the other effects must stay off.
        EXPECT_FALSE(layer.hasInnerShadow || layer.hasOuterGlow || layer.hasInnerGlow || layer.hasOverlay);
        EXPECT_EQ(layer.dropShadowOffsetX, c.x);
        EXPECT_EQ(layer.dropShadowOffsetY, c.y);
        EXPECT_EQ(layer.dropShadowSize, 10);
        EXPECT_EQ(layer.dropShadowSpread, 1.0f);
        EXPECT_EQ(layer.dropShadowBlendMode, kZRGBlendModeMultiply);
        EXPECT_TRUE(layer.dropShadowKnockout);
    }

    ZRBitmapEffects glow{};
    glow.mask = 1 << kZRBitmapEffectInnerGlow;
    // The low bits hold blend code 8, which gives hard light as in the table below.
    glow.effects[kZRBitmapEffectInnerGlow] = {0xFFFFFFFF, 0x80000000u | 8, 0, 0};
    ZRGLayerEffects layer = ZRBitmapEffectsToLayerEffects(glow);
    EXPECT_TRUE(layer.hasInnerGlow);
    EXPECT_FALSE(layer.innerGlowSourceIsEdge);
    EXPECT_EQ(layer.innerGlowBlendMode, kZRGBlendModeHardLight);

    struct Blend {
        uint32_t code;
        ZRGBlendMode mode;
    };
    // Code 16 is one past the highest code listed with a mode of its own, and it falls back to
    // source-over, the same as code 0.
    static constexpr Blend kBlends[] = {{0, kZRGBlendModeSourceOver},  {7, kZRGBlendModeColorBurn},
                                        {8, kZRGBlendModeHardLight},   {9, kZRGBlendModeSoftLight},
                                        {15, kZRGBlendModeLuminosity}, {16, kZRGBlendModeSourceOver}};
    for (const Blend& b : kBlends)
        EXPECT_EQ(ZRBitmapEffectBlendMode(b.code), b.mode) << b.code;
}

}  // namespace
