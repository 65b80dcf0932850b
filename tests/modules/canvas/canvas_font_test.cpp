// Font values: separately made values over one engine font, style bits kept by the setters, and
// the layout bounds measured from the baseline.
#include <gtest/gtest.h>

#include "canvas/canvas_font.h"
#include "canvas_fixture.h"
#include "foundation/value.h"
#include "runtime/font.h"

namespace {

TEST(CanvasFont, ValuesMadeApartDifferOverOneEngineFont)
{
    ZRAutoRef<ZRCanvasFontRef> a, b;
    // The temporary string lives to the end of the full expression, so the pointer from Get stays
    // good for the whole call.
    ZRCanvasFontMake(Text("DejaVu Sans").Get(), a.Out());
    ZRCanvasFontMake(Text("DejaVu Sans").Get(), b.Out());
    ASSERT_TRUE(NothingPending());
    // Two values made from the same name are neither the same reference nor equal, yet both answer
    // the same engine font pointer. Equality here does not look at name, size or style.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_EQ(ZRCanvasFontGetFont(a.Get()), ZRCanvasFontGetFont(b.Get()));
    ZRAutoRef<ZRStringRef> name;
    ZRCanvasFontGetName(b.Get(), name.Out());
    uint32_t size = 0;
    ZRCanvasFontGetSize(b.Get(), &size);
    EXPECT_EQ(TextOf(name.Get()), "DejaVu Sans");
    // No size was given when the font was made, so this is the default of 12.
    EXPECT_EQ(size, 12u);
}

TEST(CanvasFont, StyleSettersKeepTheOtherBits)
{
    struct Case {
        bool bold, italic;
        void (*set)(bool, ZRCanvasFontRef*);
        bool value;
        bool boldAfter, italicAfter;
    };
    // Each row gives the starting bits, one setter with its value, and both bits afterwards. The
    // second row clears italic on a bold italic font and expects bold to stay; the third clears
    // the last bit that was set.
    const Case cases[] = {
        {false, true, ZRCanvasFontSetBold, true, true, true},
        {true, true, ZRCanvasFontSetItalic, false, true, false},
        {true, false, ZRCanvasFontSetBold, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bold << c.italic << " set " << c.value);
        // Held as a bare reference because the setters take its address and may put another value
        // there. Whatever it holds at the end is released once below.
        ZRCanvasFontRef font = nullptr;
        ZRCanvasFontMakeWithSize(Text("DejaVu Serif").Get(), c.bold, c.italic, 20, &font);
        c.set(c.value, &font);
        ASSERT_TRUE(NothingPending());
        // Both start as the opposite of what is expected, so a getter that wrote nothing would
        // fail the comparison.
        bool bold = !c.boldAfter, italic = !c.italicAfter;
        uint32_t size = 0;
        ZRCanvasFontGetBold(font, &bold);
        ZRCanvasFontGetItalic(font, &italic);
        ZRCanvasFontGetSize(font, &size);
        EXPECT_EQ(bold, c.boldAfter);
        EXPECT_EQ(italic, c.italicAfter);
        EXPECT_EQ(size, 20u);
        ZRValueRelease(font);
    }
}

TEST(CanvasFont, LayoutBoundsRunFromTheAscentToTheDescent)
{
    ZRAutoRef<ZRCanvasFontRef> font;
    ZRCanvasFontMakeWithSize(Text("DejaVu Sans").Get(), false, false, 24, font.Out());
    ZRFont* engine = ZRCanvasFontGetFont(font.Get());
    float ascent = ZRFontGetAscent(engine), descent = ZRFontGetDescent(engine);
    // A positive ascent is needed for the checks below to mean something: with zero, a box
    // starting at the baseline would pass as well.
    ASSERT_GT(ascent, 0);
    struct Case {
        const char* text;
        bool empty;
    };
    const Case cases[] = {{"", true}, {"Wide text", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRCanvasRectangleRef> bounds;
        ZRCanvasFontMeasureTextTypographicBounds(Text(c.text).Get(), font.Get(), bounds.Out());
        ZRGRectangle r = ZRCanvasRectangleGetGRectangle(bounds.Get());
        EXPECT_EQ(r.origin.x, 0);
        // The origin is on the baseline and y grows downwards. With an ascent of 22 and a descent
        // of 6, the box would start at -22 and be 28 high.
        EXPECT_EQ(r.origin.y, -ascent);
        EXPECT_EQ(r.size.height, ascent + descent);
        // Empty text still has the full line height; its width alone is zero.
        EXPECT_EQ(r.size.width == 0, c.empty);
    }
    ZRAutoRef<ZRCanvasRectangleRef> ink;
    ZRCanvasFontMeasureTextImageBounds(Text("x").Get(), font.Get(), ink.Out());
    ZRGRectangle r = ZRCanvasRectangleGetGRectangle(ink.Get());
    // The image bounds follow the glyph's own shape. An "x" stands on the baseline, so its top is
    // above it and y is negative.
    EXPECT_LT(r.origin.y, 0);
    EXPECT_GT(r.size.width, 0);
    EXPECT_TRUE(NothingPending());
}

}  // namespace
