// The canvas: its state defaults and the stack that saves and restores them, names it ignores,
// offscreen canvases and their pixel data, and drawing compared pixel for pixel with the same
// drawing made with Cairo itself (edges not antialiased, so the two must agree exactly).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/canvas_effect.h"
#include "canvas/canvas_font.h"
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_paint.h"
#include "canvas/canvas_path.h"
#include "canvas_fixture.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"
#include "graphics/context.h"
#include "runtime/font.h"

namespace {

ZRAutoRef<ZRCanvasRef> NewCanvas(std::initializer_list<double> size)
{
    ZRAutoRef<ZRCanvasRef> canvas;
    // A size that is refused leaves the canvas null and the error pending, for the caller to
    // catch.
    ZRCanvasNewCanvasWithSize(Numbers(size).Get(), canvas.Out());
    return canvas;
}

// Pixels as 0xAARRGGBB words, read back through the canvas's pixel data.
std::vector<uint32_t> Pixels(ZRCanvasRef canvas)
{
    ZRAutoRef<ZRDataRef> data;
    ZRCanvasGetPixelDataOfCanvas(canvas, data.Out());
    std::vector<uint32_t> words;
    // Without data there are no pixels to read, and the empty result lets a caller tell an empty
    // surface from a black one.
    if (!data)
        return words;
    const uint8_t* bytes = ZRDataGetBytePtr(data.Get());
    for (uint32_t i = 0; i + 3 < ZRDataGetLength(data.Get()); i += 4)
        words.push_back(uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | uint32_t(bytes[i + 2]) << 8 |
                        bytes[i + 3]);
    return words;
}

// The same drawing made with Cairo on an opaque surface, edges not antialiased.
std::vector<uint32_t> Reference(int width, int height, const std::function<void(cairo_t*)>& draw)
{
    // Cairo clears a new image surface to zero, so this one starts black like a new canvas. The
    // format leaves the top byte of each pixel unused, so it is set to FF below to compare with an
    // opaque canvas.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    draw(cr);
    // The context goes first and the surface is flushed, so that drawing is finished before the
    // pixels are read directly. The data pointer is good until the surface is destroyed.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> words;
    const uint8_t* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may be more than width * 4, so each row is found through it and
    // not by counting pixels.
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            words.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] | 0xFF000000u);
    cairo_surface_destroy(surface);
    return words;
}

void SetColour(ZRCanvasRef canvas, float r, float g, float b, float a = 1)
{
    ZRAutoRef<ZRCanvasColorRef> colour;
    ZRCanvasColorMakeRGBA(r, g, b, a, colour.Out());
    ZRAutoRef<ZRCanvasSolidPaintRef> paint;
    ZRCanvasSolidPaintMakeWithColor(colour.Get(), paint.Out());
    // Replaces the canvas's whole paint, so a gradient or pattern set before is gone afterwards.
    ZRCanvasSetPaint(paint.Get(), canvas);
}

ZRAutoRef<ZRCanvasRectangleRef> Rect(float x, float y, float width, float height)
{
    ZRAutoRef<ZRCanvasRectangleRef> rect;
    // Takes an origin and a size, unlike the maker from left, top, right and bottom: Rect(2, 3, 5,
    // 7) reaches to x = 7 and y = 10.
    EXPECT_TRUE(ZRCanvasRectangleCreate({{x, y}, {width, height}}, rect.Out()));
    return rect;
}

ZRAutoRef<ZRCanvasPathRef> RectPath(float x, float y, float width, float height)
{
    ZRAutoRef<ZRCanvasPathRef> path;
    ZRCanvasPathMakeWithRectangle(Rect(x, y, width, height).Get(), path.Out());
    return path;
}

std::string Named(ZRCanvasRef canvas, void (*get)(ZRCanvasRef, ZRStringRef*))
{
    ZRAutoRef<ZRStringRef> name;
    get(canvas, name.Out());
    return TextOf(name.Get());
}

TEST(Canvas, NewCanvasHasItsDefaults)
{
    ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({8});
    ASSERT_TRUE(canvas);
    // The starting values here and in the flags below differ from the defaults expected, so a
    // getter that wrote nothing would be noticed.
    float width = -1, opacity = -1, miter = -1, phase = -1;
    bool antialias = false, stippled = true;
    ZRCanvasGetStrokeWidth(canvas.Get(), &width);
    ZRCanvasGetOpacity(canvas.Get(), &opacity);
    ZRCanvasGetMiterLimit(canvas.Get(), &miter);
    ZRCanvasGetDashPhase(canvas.Get(), &phase);
    ZRCanvasGetAntialias(canvas.Get(), &antialias);
    ZRCanvasGetStippled(canvas.Get(), &stippled);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(opacity, 1);
    EXPECT_EQ(miter, 0);
    EXPECT_EQ(phase, 0);
    EXPECT_TRUE(antialias);
    EXPECT_FALSE(stippled);
    EXPECT_EQ(Named(canvas.Get(), ZRCanvasGetFillRuleAsString), "non zero");
    EXPECT_EQ(Named(canvas.Get(), ZRCanvasGetBlendModeAsString), "source over");
    EXPECT_EQ(Named(canvas.Get(), ZRCanvasGetImageResizeQualityAsString), "medium");
    EXPECT_EQ(Named(canvas.Get(), ZRCanvasGetJoinStyleAsString), "bevel");
    EXPECT_EQ(Named(canvas.Get(), ZRCanvasGetCapStyleAsString), "butt");
    ZRAutoRef<ZRProperListRef> dashes;
    ZRCanvasGetDashes(canvas.Get(), dashes.Out());
    EXPECT_EQ(ZRProperListGetLength(dashes.Get()), 0u);
    ZRAutoRef<ZRCanvasFontRef> font;
    ZRCanvasGetFont(canvas.Get(), font.Out());
    ZRAutoRef<ZRStringRef> fontName;
    ZRCanvasFontGetName(font.Get(), fontName.Out());
    uint32_t size = 0;
    ZRCanvasFontGetSize(font.Get(), &size);
    EXPECT_EQ(TextOf(fontName.Get()), "Helvetica");
    EXPECT_EQ(size, 12u);
    ZRAutoRef<ZRCanvasPaintRef> paint;
    ZRCanvasGetPaint(canvas.Get(), paint.Out());
    ZRAutoRef<ZRCanvasColorRef> colour, black;
    // The default paint is passed as a solid paint, so the canvas has to start with one and not
    // with null or another kind.
    ZRCanvasSolidPaintGetColor(paint.Get(), colour.Out());
    ZRCanvasColorMakeRGBA(0, 0, 0, 1, black.Out());
    // Compares references: the same four components give the same colour value, so no component
    // has to be read.
    EXPECT_EQ(colour.Get(), black.Get());
    EXPECT_TRUE(NothingPending());
}

TEST(Canvas, NamesSetCaselesslyAndUnknownNamesAreIgnored)
{
    ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({2});
    struct Case {
        void (*set)(ZRStringRef, ZRCanvasRef);
        void (*get)(ZRCanvasRef, ZRStringRef*);
        const char* name;
        const char* after;
    };
    // The rows share one canvas and run in order. "nonzero" is not the known name "non zero", so
    // it leaves "even odd" from the row before; "ink" likewise leaves "multiply", and "best"
    // leaves the default "medium".
    const Case cases[] = {
        {ZRCanvasSetFillRuleAsString, ZRCanvasGetFillRuleAsString, "EVEN ODD", "even odd"},
        {ZRCanvasSetFillRuleAsString, ZRCanvasGetFillRuleAsString, "nonzero", "even odd"},
        {ZRCanvasSetBlendModeAsString, ZRCanvasGetBlendModeAsString, "Multiply", "multiply"},
        {ZRCanvasSetBlendModeAsString, ZRCanvasGetBlendModeAsString, "ink", "multiply"},
        {ZRCanvasSetJoinStyleAsString, ZRCanvasGetJoinStyleAsString, "miter", "miter"},
        {ZRCanvasSetCapStyleAsString, ZRCanvasGetCapStyleAsString, "ROUND", "round"},
        {ZRCanvasSetImageResizeQualityAsString, ZRCanvasGetImageResizeQualityAsString, "best", "medium"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(Text(c.name).Get(), canvas.Get());
        EXPECT_TRUE(NothingPending());
        EXPECT_EQ(Named(canvas.Get(), c.get), c.after);
    }
    ZRAutoRef<ZRStringRef> word = Text("2");
    // A dash list that holds a string is ignored as an unknown name is: no error is raised and the
    // list stays empty.
    ZRCanvasSetDashes(Values({word.Get()}).Get(), canvas.Get());
    ZRAutoRef<ZRProperListRef> dashes;
    ZRCanvasGetDashes(canvas.Get(), dashes.Out());
    EXPECT_EQ(ZRProperListGetLength(dashes.Get()), 0u);
    EXPECT_TRUE(NothingPending());
}

TEST(Canvas, OffscreenSizesRoundUp)
{
    struct Case {
        std::initializer_list<double> size;
        uint32_t width, height;
        bool made;
    };
    // The width of 10.2 becomes 11 so that the last partial pixel fits. One number serves for both
    // sides; no numbers or three are refused.
    const Case cases[] = {
        {{10.2, 3}, 11, 3, true},
        {{4}, 4, 4, true},
        {{}, 0, 0, false},
        {{1, 2, 3}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ZRAutoRef<ZRCanvasRef> canvas = NewCanvas(c.size);
        // Caught before anything is asserted, so an error from a refused size cannot stay pending
        // into the next row.
        Caught caught = Catch();
        ASSERT_EQ(bool(canvas), c.made);
        if (!c.made) {
            EXPECT_EQ(caught.type, kZRCanvasScaleListFormatErrorTypeInfo);
            // There is no canvas to measure, so the rest of the loop is skipped.
            continue;
        }
        uint32_t width = 0, height = 0;
        ZRCanvasGetPixelWidthOfCanvas(canvas.Get(), &width);
        ZRCanvasGetPixelHeightOfCanvas(canvas.Get(), &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Opaque black, 4 bytes a pixel with the alpha first.
        EXPECT_EQ(Pixels(canvas.Get()), std::vector<uint32_t>(c.width * c.height, 0xFF000000u));
    }
}

TEST(Canvas, DrawingMatchesCairo)
{
    // Being a constant expression, this can go into a list of doubles in braces, where a plain int
    // variable would be a narrowing error.
    constexpr int kSize = 16;
    struct Case {
        const char* name;
        std::function<void(ZRCanvasRef)> canvas;
        std::function<void(cairo_t*)> cairo;
    };
    const Case cases[] = {
        {"fill a path",
         [](ZRCanvasRef c) {
             SetColour(c, 1, 0, 0);
             ZRCanvasFillPath(RectPath(2, 3, 5, 7).Get(), c);
         },
         [](cairo_t* cr) {
             cairo_set_source_rgb(cr, 1, 0, 0);
             cairo_rectangle(cr, 2, 3, 5, 7);
             cairo_fill(cr);
         }},
        {"the current path and the path together",
         [](ZRCanvasRef c) {
             SetColour(c, 0, 1, 0);
             // The first square joins the current path and draws nothing yet. The fill then covers
             // both squares, as one cairo_fill does for two rectangles in one path.
             ZRCanvasAddPath(RectPath(0, 0, 4, 4).Get(), c);
             ZRCanvasFillPath(RectPath(8, 8, 4, 4).Get(), c);
         },
         [](cairo_t* cr) {
             cairo_set_source_rgb(cr, 0, 1, 0);
             cairo_rectangle(cr, 0, 0, 4, 4);
             cairo_rectangle(cr, 8, 8, 4, 4);
             cairo_fill(cr);
         }},
        {"even odd",
         [](ZRCanvasRef c) {
             SetColour(c, 0, 0, 1);
             // The inner square lies wholly inside the outer one, so its area is enclosed twice
             // and stays empty. Under the default non zero rule both run the same way round and
             // the hole would be filled.
             ZRCanvasSetFillRuleAsString(Text("even odd").Get(), c);
             ZRCanvasAddPath(RectPath(2, 2, 12, 12).Get(), c);
             ZRCanvasFillPath(RectPath(5, 5, 6, 6).Get(), c);
         },
         [](cairo_t* cr) {
             cairo_set_source_rgb(cr, 0, 0, 1);
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_rectangle(cr, 2, 2, 12, 12);
             cairo_rectangle(cr, 5, 5, 6, 6);
             cairo_fill(cr);
         }},
        {"stroke",
         [](ZRCanvasRef c) {
             SetColour(c, 1, 1, 0);
             ZRCanvasSetStrokeWidth(2, c);
             // A canvas starts with bevel joins and a miter limit of 0, so both are set to get
             // square corners. The line is 2 wide and centred on the edge at 3, so it covers 2 to
             // 4.
             ZRCanvasSetJoinStyleAsString(Text("miter").Get(), c);
             ZRCanvasSetMiterLimit(10, c);
             ZRCanvasStrokePath(RectPath(3, 3, 8, 8).Get(), c);
         },
         [](cairo_t* cr) {
             cairo_set_source_rgb(cr, 1, 1, 0);
             cairo_set_line_width(cr, 2);
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
             cairo_set_miter_limit(cr, 10);
             cairo_rectangle(cr, 3, 3, 8, 8);
             cairo_stroke(cr);
         }},
        {"translated and scaled, then clipped",
         [](ZRCanvasRef c) {
             SetColour(c, 1, 0, 1);
             // The move comes before the scale, so it is in device pixels. The clip covers x from
             // 2 to 8, and the square from 1 to 5 lands on x from 2 + 2 * 1 = 4 to 12 and y from 3
             // to 11. What remains is x from 4 to 8.
             ZRCanvasTranslate(c, 2, 1);
             // A single number scales both axes, matching cairo_scale with 2 and 2.
             ZRCanvasScaleWithList(c, Numbers({2}).Get());
             ZRCanvasClipToRect(Rect(0, 0, 3, 10).Get(), c);
             ZRCanvasFillPath(RectPath(1, 1, 4, 4).Get(), c);
         },
         [](cairo_t* cr) {
             cairo_set_source_rgb(cr, 1, 0, 1);
             cairo_translate(cr, 2, 1);
             cairo_scale(cr, 2, 2);
             cairo_rectangle(cr, 0, 0, 3, 10);
             cairo_clip(cr);
             cairo_rectangle(cr, 1, 1, 4, 4);
             cairo_fill(cr);
         }},
        {"a restored state's paint",
         [](ZRCanvasRef c) {
             SetColour(c, 0, 1, 1);
             // Saves while the paint is cyan. The red set afterwards belongs to the inner state
             // and goes with the restore, so the second square is cyan again.
             ZRCanvasSaveState(c);
             SetColour(c, 1, 0, 0);
             ZRCanvasFillPath(RectPath(0, 0, 4, 4).Get(), c);
             ZRCanvasRestoreState(c);
             ZRCanvasFillPath(RectPath(8, 8, 4, 4).Get(), c);
         },
         [](cairo_t* cr) {
             // The reference sets each colour outright and uses no saved state, so the expected
             // pixels do not rest on another stack.
             cairo_set_source_rgb(cr, 1, 0, 0);
             cairo_rectangle(cr, 0, 0, 4, 4);
             cairo_fill(cr);
             cairo_set_source_rgb(cr, 0, 1, 1);
             cairo_rectangle(cr, 8, 8, 4, 4);
             cairo_fill(cr);
         }},
        {"dashes",
         [](ZRCanvasRef c) {
             SetColour(c, 1, 1, 1);
             ZRCanvasSetStrokeWidth(2, c);
             // Three on and two off, starting at x = 0: the line is painted from 0 to 3, 5 to 8,
             // 10 to 13 and 15 to 16. At a width of 2 around y = 8 it covers rows 7 and 8.
             ZRCanvasSetDashes(Numbers({3, 2}).Get(), c);
             ZRAutoRef<ZRCanvasPathRef> line;
             ZRCanvasPathMakeWithInstructionsAsString(Text("M0 8 L16 8").Get(), line.Out());
             ZRCanvasStrokePath(line.Get(), c);
         },
         [](cairo_t* cr) {
             const double dashes[] = {3, 2};
             cairo_set_source_rgb(cr, 1, 1, 1);
             cairo_set_line_width(cr, 2);
             cairo_set_dash(cr, dashes, 2, 0);
             cairo_move_to(cr, 0, 8);
             cairo_line_to(cr, 16, 8);
             cairo_stroke(cr);
         }},
        {"half opacity composited once",
         [](ZRCanvasRef c) {
             SetColour(c, 1, 1, 1);
             // The two squares overlap from 4 to 8. Opacity applies to the finished shape, so the
             // overlap must be no brighter than the rest.
             ZRCanvasSetOpacity(0.5f, c);
             ZRCanvasAddPath(RectPath(0, 0, 8, 8).Get(), c);
             ZRCanvasFillPath(RectPath(4, 4, 8, 8).Get(), c);
         },
         [](cairo_t* cr) {
             // The group holds the shape at full strength and is then painted once at half. White
             // at half over black falls between 127 and 128, a case for the tolerance below.
             cairo_push_group(cr);
             cairo_set_source_rgb(cr, 1, 1, 1);
             cairo_rectangle(cr, 0, 0, 8, 8);
             cairo_rectangle(cr, 4, 4, 8, 8);
             cairo_fill(cr);
             cairo_pop_group_to_source(cr);
             cairo_paint_with_alpha(cr, 0.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a fresh canvas, so no state or pixels carry over from the row before.
        ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({kSize});
        // Matches the setting the reference makes on its own context; blended edges would differ
        // by more than the tolerance allows.
        ZRCanvasSetAntialias(false, canvas.Get());
        c.canvas(canvas.Get());
        // An error raised while drawing stops here with its message, before it could show up as a
        // puzzling count of pixels.
        ASSERT_TRUE(NothingPending());
        std::vector<uint32_t> ours = Pixels(canvas.Get()), theirs = Reference(kSize, kSize, c.cairo);
        ASSERT_EQ(ours.size(), theirs.size());
        // Counts pixels, not channels: the loop stops at the first channel that is off by more
        // than one. The shifts 0, 8 and 16 cover blue, green and red; alpha is left out because
        // the reference forces it to FF.
        size_t differ = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            // Cairo and the layer may round a half-covered channel apart by one.
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(ours[i] >> shift & 0xFF) - int(theirs[i] >> shift & 0xFF)) > 1) {
                    ++differ;
                    break;
                }
        }
        EXPECT_EQ(differ, 0u);
    }
}

TEST(Canvas, GradientPaintsFillAlongTheirTransform)
{
    ZRAutoRef<ZRCanvasColorRef> red, blue;
    ZRCanvasColorMakeRGBA(1, 0, 0, 1, red.Out());
    ZRCanvasColorMakeRGBA(0, 0, 1, 1, blue.Out());
    ZRAutoRef<ZRCanvasGradientStopRef> start, end;
    // The stops give the ramp its ends: red at offset 0 and blue at offset 1, in the order they
    // are listed.
    ZRCanvasGradientStopMake(0, red.Get(), start.Out());
    ZRCanvasGradientStopMake(1, blue.Get(), end.Out());
    // A bare reference, since setting the end point below may replace the gradient. It is released
    // once, after the fill that uses it.
    ZRCanvasGradientRef gradient = nullptr;
    ZRCanvasGradientMakeWithRamp(0, Values({start.Get(), end.Get()}).Get(), &gradient);
    ZRAutoRef<ZRCanvasPointRef> to;
    ZRCanvasPointMake(32, 0, to.Out());
    // Puts the end of the ramp at x = 32, the canvas's full width. The start is not set, and the
    // reference takes it to be the origin.
    ZRCanvasGradientSetTo(to.Get(), &gradient);
    ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({32, 1});
    ZRCanvasSetPaint(gradient, canvas.Get());
    ZRCanvasFillPath(RectPath(0, 0, 32, 1).Get(), canvas.Get());
    ZRValueRelease(gradient);
    ASSERT_TRUE(NothingPending());
    std::vector<uint32_t> ours = Pixels(canvas.Get());
    std::vector<uint32_t> theirs = Reference(32, 1, [](cairo_t* cr) {
        cairo_pattern_t* linear = cairo_pattern_create_linear(0, 0, 32, 0);
        cairo_pattern_add_color_stop_rgb(linear, 0, 1, 0, 0);
        cairo_pattern_add_color_stop_rgb(linear, 1, 0, 0, 1);
        cairo_set_source(cr, linear);
        cairo_paint(cr);
        // The context took its own reference when the pattern became its source, so this gives up
        // the one from the creation.
        cairo_pattern_destroy(linear);
    });
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        // Each channel may be off by 2, because the two ramps may round differently. The colour is
        // taken about the pixel's centre: the first pixel is 0.5 / 32 of the way, or about 4 of
        // 255 in blue.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int(ours[i] >> shift & 0xFF), int(theirs[i] >> shift & 0xFF), 2);
    }
}

TEST(Canvas, StippledSolidPaintsFillEveryOtherPixel)
{
    ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({4});
    SetColour(canvas.Get(), 1, 1, 1);
    // Fills the upper two rows before the flag is set. They show that the paint is solid by
    // default and should be left alone by the later change.
    ZRCanvasFillPath(RectPath(0, 0, 4, 2).Get(), canvas.Get());
    // Set after the paint was applied: the flag alone must bring the paint back to the context.
    ZRCanvasSetStippled(true, canvas.Get());
    ZRCanvasFillPath(RectPath(0, 2, 4, 2).Get(), canvas.Get());
    ASSERT_TRUE(NothingPending());
    std::vector<uint32_t> pixels = Pixels(canvas.Get());
    // The first 8 pixels are the two solid rows and the other 8 the stippled ones. Every solid
    // pixel is white, and half of the rest, 4 of 8, are.
    size_t solid = 0, stippled = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        (i < 8 ? solid : stippled) += pixels[i] == 0xFFFFFFFFu ? 1 : 0;
    EXPECT_EQ(solid, 8u);
    EXPECT_EQ(stippled, 4u);
}

TEST(Canvas, RestoreAtTheBottomDoesNothingAndTenSavesComeBack)
{
    ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({4});
    // Nothing was saved and no layer is open. Both calls must leave the canvas as it is and raise
    // no error.
    ZRCanvasRestoreState(canvas.Get());
    ZRCanvasEndLayer(canvas.Get());
    EXPECT_TRUE(NothingPending());
    // The width that has to come back. Ten nested saves each set another, from 10 to 19, so a
    // restore that went wrong at any depth would leave one of those.
    ZRCanvasSetStrokeWidth(3, canvas.Get());
    for (int i = 0; i < 10; ++i) {
        ZRCanvasSaveState(canvas.Get());
        ZRCanvasSetStrokeWidth(float(10 + i), canvas.Get());
    }
    for (int i = 0; i < 10; ++i)
        ZRCanvasRestoreState(canvas.Get());
    float width = 0;
    ZRCanvasGetStrokeWidth(canvas.Get(), &width);
    EXPECT_EQ(width, 3);
    // There were eleven restores for ten saves, and the underlying context must still report
    // itself valid after the extra one.
    EXPECT_TRUE(ZRGContextIsValid(ZRCanvasGetContext(canvas.Get())));
}

TEST(Canvas, EffectOnlyLayersLeaveTheirOwnDrawingOut)
{
    ZRCanvasEffectRef shadow = nullptr;
    ZRCanvasEffectMake(kZRCanvasEffectTypeOuterShadow, &shadow);
    // At angle 0 the shadow falls to the right by the distance of 20, and a size of 0 keeps its
    // edges sharp. A square from x = 2 to 8 thus has its shadow from 22 to 28.
    ZRCanvasEffectSetAngle(0, &shadow);
    ZRCanvasEffectSetDistance(20, &shadow);
    ZRCanvasEffectSetSize(0, &shadow);
    ZRAutoRef<ZRCanvasColorRef> red;
    ZRCanvasColorMakeRGBA(1, 0, 0, 1, red.Out());
    ZRCanvasEffectSetColor(red.Get(), &shadow);
    ASSERT_TRUE(NothingPending());
    struct Case {
        void (*begin)(ZRCanvasEffectRef, ZRCanvasRef);
        uint32_t atShape;
    };
    // The same drawing with both kinds of layer. The plain one shows the white square along with
    // its shadow; the effect only one leaves black where the square was drawn.
    const Case cases[] = {
        {ZRCanvasBeginLayerWithEffect, 0xFFFFFFFFu},
        {ZRCanvasBeginEffectOnlyLayerWithEffect, 0xFF000000u},
    };
    for (const Case& c : cases) {
        ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({40, 10});
        ZRCanvasSetAntialias(false, canvas.Get());
        c.begin(shadow, canvas.Get());
        SetColour(canvas.Get(), 1, 1, 1);
        ZRCanvasFillPath(RectPath(2, 2, 6, 6).Get(), canvas.Get());
        // The canvas is read after the layer has ended, since the layer's content and its effect
        // are put on the canvas by then.
        ZRCanvasEndLayer(canvas.Get());
        ASSERT_TRUE(NothingPending());
        std::vector<uint32_t> pixels = Pixels(canvas.Get());
        // All three pixels are on row 4 of a canvas 40 wide: x = 4 is inside the square, x = 24 is
        // the same spot moved by 20 into the shadow, and x = 34 is beyond both.
        EXPECT_EQ(pixels[4 * 40 + 4], c.atShape);
        EXPECT_EQ(pixels[4 * 40 + 24], 0xFFFF0000u);
        EXPECT_EQ(pixels[4 * 40 + 34], 0xFF000000u);
    }
    // The effect is shared by both rows, so it is released after the loop and not within it.
    ZRValueRelease(shadow);
}

TEST(Canvas, AlignedTextStartsItsBaselineAtTheTopPlusTheAscent)
{
    ZRAutoRef<ZRStringRef> text = Text("Hi");
    ZRAutoRef<ZRCanvasRef> aligned = NewCanvas({40, 30}), placed = NewCanvas({40, 30});
    SetColour(aligned.Get(), 1, 1, 1);
    SetColour(placed.Get(), 1, 1, 1);
    int32_t topLeft = 0;
    // Each axis takes -1 for its near side, and left with top gives alignment 0. The variable
    // starts at 0 too, so the drawing below is the stronger check.
    ZRCanvasAlignmentEvaluate(-1, -1, &topLeft);
    EXPECT_EQ(topLeft, 0);
    ZRCanvasFillTextAligned(text.Get(), topLeft, Rect(3, 4, 30, 20).Get(), aligned.Get());
    ZRAutoRef<ZRCanvasFontRef> font;
    ZRCanvasGetFont(placed.Get(), font.Out());
    float ascent = ZRFontGetAscent(ZRCanvasFontGetFont(font.Get()));
    ZRAutoRef<ZRCanvasPointRef> at;
    // The aligned text puts its baseline at the rectangle's top plus the whole part of the ascent.
    // With an ascent of 11.6 and a top of 4 that is y = 15, and leaving out the truncation would
    // shift the glyphs.
    ZRCanvasPointMake(3, 4 + std::trunc(ascent), at.Out());
    ZRCanvasFillText(text.Get(), at.Get(), placed.Get());
    ASSERT_TRUE(NothingPending());
    std::vector<uint32_t> a = Pixels(aligned.Get()), b = Pixels(placed.Get());
    EXPECT_EQ(a, b);
    // Two blank canvases would also be equal, so something must have been drawn.
    EXPECT_NE(a, std::vector<uint32_t>(a.size(), 0xFF000000u));

    // The rectangle is returned and not written through an output, and the caller has to release
    // it. Empty text measures zero wide but keeps the line's full height.
    ZRCanvasRectangleRef bounds = ZRCanvasMeasureText(Text("").Get(), placed.Get());
    ASSERT_NE(bounds, nullptr);
    ZRGRectangle r = ZRCanvasRectangleGetGRectangle(bounds);
    EXPECT_EQ(r.size.width, 0);
    EXPECT_EQ(r.origin.y, -ascent);
    EXPECT_EQ(r.size.height, ascent + ZRFontGetDescent(ZRCanvasFontGetFont(font.Get())));
    ZRValueRelease(bounds);
}

TEST(Canvas, ThisCanvasExistsOnlyWhileAPaintNests)
{
    ZRAutoRef<ZRCanvasRef> none;
    // Nothing is installed at this point, so the call must raise the error and not make up a
    // canvas.
    ZRCanvasThisCanvas(none.Out());
    Caught caught = Catch();
    EXPECT_EQ(caught.type, kZRGenericErrorTypeInfo);
    EXPECT_EQ(caught.message, "no current canvas");

    ZRGContextRef outer = nullptr, inner = nullptr;
    ASSERT_TRUE(ZRGContextCreate(4, 4, true, &outer));
    ASSERT_TRUE(ZRGContextCreate(2, 2, true, &inner));
    ZRCanvasRef beforeOuter = nullptr, beforeInner = nullptr;
    // Stores the canvas that was current before, null at this level. Each push keeps its own
    // predecessor, and the pops below hand them back in the reverse order.
    ZRCanvasPushThisCanvas(outer, &beforeOuter);
    ZRAutoRef<ZRCanvasRef> outerCanvas;
    ZRCanvasThisCanvas(outerCanvas.Out());
    ZRCanvasPushThisCanvas(inner, &beforeInner);
    ZRAutoRef<ZRCanvasRef> innerCanvas;
    ZRCanvasThisCanvas(innerCanvas.Out());
    EXPECT_EQ(ZRCanvasGetContext(innerCanvas.Get()), inner);
    ZRCanvasPopThisCanvas(beforeInner);
    ZRAutoRef<ZRCanvasRef> again;
    ZRCanvasThisCanvas(again.Out());
    // The same canvas value as before the inner push, not a new one over the same context, so
    // whatever state module code left on it is still there.
    EXPECT_EQ(again.Get(), outerCanvas.Get());
    ZRCanvasPopThisCanvas(beforeOuter);
    EXPECT_EQ(beforeOuter, nullptr);
    EXPECT_TRUE(NothingPending());
    ZRGContextRelease(inner);
    ZRGContextRelease(outer);
}

// A widget's paint draws on pixels that are the paint's own (a snapshot's go once it is taken): the
// canvas module code kept from it goes on over an empty surface, never over the pixels.
TEST(Canvas, ThisCanvasKeptPastItsPaintDrawsOnNothing)
{
    // Allocated apart so that it can be freed in the middle of the test while the canvas is still
    // held. Sixteen words are 4 x 4 pixels, and the 16 passed below is the bytes in one row.
    auto* pixels = new std::vector<uint32_t>(16, 0);
    ZRGContextRef painted = nullptr;
    ASSERT_TRUE(ZRGContextCreateWithPixels(4, 4, 16, pixels->data(), true, &painted));
    ZRCanvasRef before = nullptr;
    ZRCanvasPushThisCanvas(painted, &before);
    ZRAutoRef<ZRCanvasRef> kept;
    // Takes a reference that outlives the pop, as module code does when it keeps the canvas in a
    // variable.
    ZRCanvasThisCanvas(kept.Out());
    // The order matters: the canvas stops being current first, then the context is released, and
    // the pixels go last, after everything that was drawing on them.
    ZRCanvasPopThisCanvas(before);
    ZRGContextRelease(painted);
    delete pixels;

    SetColour(kept.Get(), 1, 0, 0);
    // Would write into freed memory if the canvas still pointed at the old pixels.
    ZRCanvasFillPath(RectPath(0, 0, 4, 4).Get(), kept.Get());
    // Both start at 1, so the zeros below must have been written by the getters.
    uint32_t width = 1, height = 1;
    ZRCanvasGetPixelWidthOfCanvas(kept.Get(), &width);
    ZRCanvasGetPixelHeightOfCanvas(kept.Get(), &height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    EXPECT_TRUE(Pixels(kept.Get()).empty());
    EXPECT_TRUE(NothingPending());
}

}  // namespace

TEST(Canvas, EffectSizesBeyondTheEngineRangeDrawAsItsEnds)
{
    // Draws a white square with a red shadow at the given effect size and answers all the pixels,
    // so two sizes can be compared by what they look like.
    auto draw = [](float size, float scale) {
        ZRCanvasEffectRef shadow = nullptr;
        ZRCanvasEffectMake(kZRCanvasEffectTypeOuterShadow, &shadow);
        ZRCanvasEffectSetAngle(0, &shadow);
        // Lengths are divided by the scale, so the square runs from 20 to 80 and its shadow is 20
        // away in device pixels at any scale. The effect's size is not divided, so just the blur
        // grows with the scale.
        ZRCanvasEffectSetDistance(20 / scale, &shadow);
        ZRCanvasEffectSetSize(size, &shadow);
        ZRAutoRef<ZRCanvasColorRef> red;
        ZRCanvasColorMakeRGBA(1, 0, 0, 1, red.Out());
        ZRCanvasEffectSetColor(red.Get(), &shadow);
        ZRAutoRef<ZRCanvasRef> canvas = NewCanvas({200, 100});
        ZRCanvasScale(canvas.Get(), scale, scale);
        ZRCanvasBeginLayerWithEffect(shadow, canvas.Get());
        SetColour(canvas.Get(), 1, 1, 1);
        ZRCanvasFillPath(RectPath(20 / scale, 20 / scale, 60 / scale, 60 / scale).Get(), canvas.Get());
        ZRCanvasEndLayer(canvas.Get());
        // The layer has ended, so the effect is no longer needed for drawing.
        ZRValueRelease(shadow);
        EXPECT_TRUE(NothingPending());
        return Pixels(canvas.Get());
    };
    struct Case {
        float size, drawnAs, scale;
    };
    // Sizes above the range draw as 255 and those below as 0, infinities included. NaN is neither
    // above nor below anything, and it has to draw as 0.
    const Case cases[] = {
        {1e5f, 255, 1}, {INFINITY, 255, 1}, {-1e5f, 0, 1}, {-INFINITY, 0, 1}, {NAN, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " scale " << c.scale);
        // Both pictures use the same scale, so the sizes are the one thing that could make them
        // differ.
        EXPECT_EQ(draw(c.size, c.scale), draw(c.drawnAs, c.scale));
    }
    // Scaled up, the largest size still blurs no further than a thousand-odd device pixels.
    EXPECT_EQ(draw(255, 1000), draw(2, 1000));
}
